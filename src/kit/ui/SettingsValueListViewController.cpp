#include "kit/ui/SettingsValueListViewController.h"

#include "kit/base/Localization.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SettingsViewController.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"

#include <algorithm>

namespace kit {

namespace {

// The choices a specifier offers: as many as both lists have.
std::size_t choiceCount(const Value& specifier)
{
    return std::min(specifier["Titles"].size(), specifier["Values"].size());
}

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
    setDataSource(TableListDataSource::make(std::move(rows)));
}

bool SettingsValueListViewController::sameValue(const Value& a, const Value& b)
{
    // A number stored by an older version may come back as text or as a
    // real; it is still the same choice.
    if (a == b) {
        return true;
    }
    if (a.isNumber() && b.isNumber()) {
        return a.doubleValue() == b.doubleValue();
    }
    return !a.isNil() && !b.isNil() && a.stringValue() == b.stringValue();
}

std::optional<std::string> SettingsValueListViewController::titleForValue(const Value& specifier, const Value& value)
{
    for (std::size_t i = 0; i < choiceCount(specifier); ++i) {
        if (sameValue(specifier["Values"][i], value)) {
            return localized(specifier["Titles"][i].stringValue());
        }
    }
    return std::nullopt;
}

int SettingsValueListViewController::selectedIndex() const
{
    auto owner = owner_.lock();
    if (!owner) {
        return -1;
    }
    const Value stored = owner->valueForKey(specifier_["Key"].stringValue());
    for (std::size_t i = 0; i < choiceCount(specifier_); ++i) {
        if (sameValue(specifier_["Values"][i], stored)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SettingsValueListViewController::didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath)
{
    TableViewController::didSelectObject(object, indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= choiceCount(specifier_)) {
        return;
    }
    // The page goes away below; the owner outlives the call.
    const auto keep = shared_from_this();
    if (auto owner = owner_.lock()) {
        owner->setValueForKey(specifier_["Key"].stringValue(), specifier_["Values"][row]);
    }
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

}
