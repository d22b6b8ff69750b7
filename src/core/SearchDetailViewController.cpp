/*
 * The option picker screen. It is built from a row's query and lists the choices as
 * SearchDetailTableItems with the current one marked. SearchDetailTableDelegate moves the mark as
 * rows are tapped. When the screen goes away, it writes the marked item's position and text back
 * to the row in "field". selectedIndex_ is settled in the constructor. loadView uses it to set the
 * item flags, and viewWillAppear uses it to seed the delegate's oldIndexPath and the visible
 * cell's checkmark. The route is mapped and removed per owner.
 */
#include "core/SearchDetailViewController.h"

#include "core/DataManager.h"
#include "core/SearchDetailTableDataSource.h"
#include "core/SearchDetailTableDelegate.h"
#include "core/SearchDetailTableItem.h"
#include "kit/base/Device.h"

namespace cq {

SearchDetailViewController::SearchDetailViewController(const kit::Value& query)
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , defaultSelection_(query["defaultSelection"].stringValue())
    , field_(query["field"].refAs<SearchDetailTableTextItem>())
{
    setTitle(query["title"].stringValue());
    for (const auto& choice : query["validSelections"].items())
        validSelections_.push_back(choice.stringValue());
    // The row says which entry is its choice, so a text listed twice checks
    // only that entry; a query without it checks the first equal text.
    if (query["selectedIndex"].isNumber()) {
        const int index = query["selectedIndex"].intValue();
        // A number from the query counts only when it fits the list and the text there equals
        // defaultSelection_. With {"A","B","A"} and "A", index 2 selects 2, while index 1 selects
        // nothing and is not replaced by a search.
        if (index >= 0 && index < static_cast<int>(validSelections_.size()) && validSelections_[index] == defaultSelection_)
            selectedIndex_ = index;
    } else {
        // Without a numeric "selectedIndex", the first choice equal to the default text is used.
        for (std::size_t i = 0; i < validSelections_.size(); ++i) {
            if (validSelections_[i] == defaultSelection_) {
                selectedIndex_ = static_cast<int>(i);
                break;
            }
        }
    }
}

std::shared_ptr<SearchDetailViewController> SearchDetailViewController::initWithNavigatorURL(const std::string&, const kit::Value& query)
{
    return std::make_shared<SearchDetailViewController>(query);
}

void SearchDetailViewController::mapRoute(kit::Navigator& navigator, const kit::Object* owner)
{
    navigator.map(
        kRoute,
        [](const std::string& url, const kit::Value& query) { return initWithNavigatorURL(url, query); },
        kit::RouteKind::New, 0, owner);
}

void SearchDetailViewController::removeRoute(kit::Navigator& navigator, const kit::Object* owner)
{
    navigator.remove(kRoute, owner);
}

std::shared_ptr<kit::TableViewDelegate> SearchDetailViewController::createDelegate()
{
    return std::make_shared<SearchDetailTableDelegate>();
}

std::shared_ptr<SearchDetailTableDelegate> SearchDetailViewController::detailDelegate()
{
    return std::dynamic_pointer_cast<SearchDetailTableDelegate>(tableDelegate());
}

void SearchDetailViewController::loadView()
{
    kit::TableViewController::loadView();
    std::vector<std::shared_ptr<kit::Object>> items;
    for (std::size_t i = 0; i < validSelections_.size(); ++i)
        items.push_back(std::make_shared<SearchDetailTableItem>(validSelections_[i], static_cast<int>(i) == selectedIndex_));
    setDataSource(std::make_shared<SearchDetailTableDataSource>(std::move(items)));
}

void SearchDetailViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    if (selectedIndex_ >= 0) {
        const kit::IndexPath checked { 0, selectedIndex_ };
        // Seeding oldIndexPath makes a tap on the already checked row change nothing but the
        // highlight.
        if (auto delegate = detailDelegate()) delegate->setOldIndexPath(checked);
        // This is null for a row that is not on screen; that row's cell gets its checkmark from
        // the item flag when it is set up.
        if (auto cell = tableView()->cellForRowAtIndexPath(checked)) cell->setAccessoryType(kit::TableViewCellAccessory::Checkmark);
    }
}

void SearchDetailViewController::viewWillDisappear(bool animated)
{
    kit::TableViewController::viewWillDisappear(animated);
    auto list = std::dynamic_pointer_cast<SearchDetailTableDataSource>(dataSource());
    auto row = field();
    if (!list || !row) return;
    const auto& items = list->items();
    // The first selected item is written back. When none is selected, the row keeps its previous
    // choice.
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto item = std::dynamic_pointer_cast<SearchDetailTableItem>(items[i]);
        if (item && item->selected()) {
            row->setSelection(static_cast<int>(i), item->text());
            return;
        }
    }
}

bool SearchDetailViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void SearchDetailViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    // The list is reloaded after each rotation.
    reload();
}

}
