/*
 * Shows the choices of a multi-value settings specifier as a one-section list and writes the
 * tapped choice back through the owning SettingsViewController. Rows come from the paired "Titles"
 * and "Values" arrays. The tick is worked out each time a cell is drawn: the data source asks the
 * owner for the stored value and matches it against the choices with sameValue. A tap stores the
 * matching value, then pops this page. The owner rebuilds its rows when it appears again.
 */
#include "kit/ui/SettingsValueListViewController.h"

#include "kit/base/Localization.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SettingsViewController.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewCell.h"

#include <algorithm>
#include <functional>

namespace kit {

namespace {

// The choices a specifier offers: as many as both lists have.
std::size_t choiceCount(const Value& specifier)
{
    // Extra entries in the longer array are ignored: 3 titles with 2 values give 2 choices, so
    // every row index is valid in both arrays.
    return std::min(specifier["Titles"].size(), specifier["Values"].size());
}

// The choices, with the stored one ticked.
class ChoiceDataSource : public TableListDataSource {
public:
    // `selected` gives the row to tick, or -1. It is called for each cell, so the tick follows the
    // stored value rather than a copy taken here.
    ChoiceDataSource(std::vector<std::shared_ptr<Object>> items, std::function<int()> selected)
        : TableListDataSource(std::move(items))
        , selected_(std::move(selected))
    {
    }

    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        auto cell = TableListDataSource::cellForRowAtIndexPath(table, indexPath);
        // A null cell from the base is passed through untouched.
        if (cell)
            cell->setAccessoryType(indexPath.row == selected_() ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
        return cell;
    }

    int selected() const { return selected_(); }

private:
    std::function<int()> selected_;
};

}

SettingsValueListViewController::SettingsValueListViewController(Value specifier, std::weak_ptr<SettingsViewController> owner)
    : TableViewController(TableViewStyle::Grouped)
    , specifier_(std::move(specifier))
    , owner_(std::move(owner))
{
    setTitle(localized(specifier_["Title"].stringValue()));
    std::vector<std::shared_ptr<Object>> rows;
    for (std::size_t i = 0; i < choiceCount(specifier_); ++i) {
        rows.push_back(TableTextItem::make(localized(specifier_["Titles"][i].stringValue())));
    }
    // The owner is known from the start; the row asks it when it is drawn.
    setDataSource(std::make_shared<ChoiceDataSource>(std::move(rows), [settings = owner_, choices = specifier_] {
        // The lambda holds copies of the weak owner and of the specifier, not this, so it reads
        // nothing from the controller. With the owner gone it yields -1 and no row is ticked.
        auto page = settings.lock();
        if (!page)
            return -1;
        const Value stored = page->valueForKey(choices["Key"].stringValue());
        // The first equal choice wins, so duplicate values tick only the earlier row.
        for (std::size_t i = 0; i < choiceCount(choices); ++i)
            if (sameValue(choices["Values"][i], stored))
                return static_cast<int>(i);
        return -1;
    }));
}

bool SettingsValueListViewController::sameValue(const Value& a, const Value& b)
{
    // A number stored by an older version may come back as text or as a
    // real; it is still the same choice.
    if (a == b) {
        return true;
    }
    // Example: 2 stored as an integer and 2.0 in the list both report isNumber and compare as 2.0
    // == 2.0.
    if (a.isNumber() && b.isNumber()) {
        return a.doubleValue() == b.doubleValue();
    }
    // Any other pair of non-nil values is matched by text, so a number and a string match when
    // their stringValue texts agree. Nil matches only through the == test above.
    return !a.isNil() && !b.isNil() && a.stringValue() == b.stringValue();
}

std::optional<std::string> SettingsValueListViewController::titleForValue(const Value& specifier, const Value& value)
{
    // Returns the localized title of the first matching choice, so the settings row caption and
    // the tick on this page agree on the stored choice.
    for (std::size_t i = 0; i < choiceCount(specifier); ++i) {
        if (sameValue(specifier["Values"][i], value)) {
            return localized(specifier["Titles"][i].stringValue());
        }
    }
    return std::nullopt;
}

int SettingsValueListViewController::selectedIndex() const
{
    auto source = std::dynamic_pointer_cast<ChoiceDataSource>(dataSource());
    // Also -1 when the data source has been replaced by one of another type.
    return source ? source->selected() : -1;
}

void SettingsValueListViewController::didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath)
{
    TableViewController::didSelectObject(object, indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Rows outside the choices store nothing and leave the page open.
    if (indexPath.row < 0 || row >= choiceCount(specifier_)) {
        return;
    }
    // The page goes away below; the owner outlives the call.
    const auto keep = shared_from_this();
    // With the owner gone the choice is dropped, but the page still pops. setValueForKey itself
    // skips a value equal to the stored one.
    if (auto owner = owner_.lock()) {
        owner->setValueForKey(specifier_["Key"].stringValue(), specifier_["Values"][row]);
    }
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

}
