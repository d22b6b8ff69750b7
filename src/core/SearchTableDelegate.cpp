/*
 * Routes taps in the search and moderation tables: the row tap and the detail-button tap each
 * check for a SearchDetailTableTextItem and send it to openPicker with the row's URL or its
 * accessory URL, while other rows fall through to the kit's delegate. Each handler reaches its
 * screen through controller() and does nothing once that screen is gone.
 */
#include "core/SearchTableDelegate.h"

#include "core/ResignsTextFields.h"
#include "core/SearchDetailTableTextItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewController.h"

namespace cq {

namespace {

// Opens the picker of a choice row; answers false for other rows.
bool openPicker(kit::TableViewController& screen, const std::shared_ptr<kit::Object>& object, const std::string& url)
{
    auto item = std::dynamic_pointer_cast<SearchDetailTableTextItem>(object);
    if (!item) return false;
    // An empty URL or a screen that declines it opens nothing, yet the answer stays true because
    // the row was a choice row; the picker gets the row's validSelections() as its query.
    if (!url.empty() && screen.shouldOpenURL(url)) kit::Navigator::global()->open(url, item->validSelections(), true);
    return true;
}

}

void SearchTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto screen = controller();
    if (!screen) return;
    auto object = table.objectAtIndexPath(indexPath);
    auto item = std::dynamic_pointer_cast<SearchDetailTableTextItem>(object);
    if (!item) return kit::TableViewControllerDelegate::didSelectRowAtIndexPath(table, indexPath);
    openPicker(*screen, object, item->URL());
    // Only the row tap reports the selection to the screen; the detail button opens the picker
    // without it.
    screen->didSelectObject(object, indexPath);
}

void SearchTableDelegate::accessoryButtonTappedForRowWithIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto screen = controller();
    if (!screen) return;
    auto object = table.objectAtIndexPath(indexPath);
    auto item = std::dynamic_pointer_cast<SearchDetailTableTextItem>(object);
    if (!item) return kit::TableViewControllerDelegate::accessoryButtonTappedForRowWithIndexPath(table, indexPath);
    openPicker(*screen, object, item->accessoryURL());
}

void SearchTableDelegate::touchesEnded(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event)
{
    // The kit's touch handling runs first; only then does a form that is a ResignsTextFields end
    // its text editing.
    kit::TableViewControllerDelegate::touchesEnded(table, touches, event);
    if (auto form = std::dynamic_pointer_cast<ResignsTextFields>(controller())) form->resignTextFields();
}

}
