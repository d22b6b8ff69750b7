/*
 * Carries out the list and page keys on the screen the presenter shows: moving the cursor, opening
 * rows, deleting, refreshing, turning pages, loading more and following numbered links. Each
 * action returns an empty string on success, or a message for the status line. Row numbers are
 * 1-based, taken from the presenter's frame and mapped to index paths of the table from
 * ConsoleActions. A delete is two-step: the first call remembers the table and object as weak
 * pointers, and a second call on the same object deletes it. afterPress records page turns and
 * Load More presses, which isLoadingMore and the cursor handling read later.
 */
#include "console/input/ListActions.h"

#include "console/input/ConsoleActions.h"
#include "console/pictures/FetchedPictures.h"
#include "console/presenter/Presenter.h"
#include "console/text/TextLine.h"

#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Touch.h"
#include "kit/ui/WebView.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "rows/PostTableItemCell.h"

#include <algorithm>

namespace console {

namespace {

// The buttons shown in a view, each of them pressable.
void collectButtons(const kit::View& view, std::vector<std::shared_ptr<kit::Button>>& out)
{
    // A depth-first walk in subview order. Hidden views are skipped along with everything below
    // them, so the first collected button is the first visible one in that order.
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden())
            continue;
        if (auto button = std::dynamic_pointer_cast<kit::Button>(sub)) {
            // Pictures (avatars, thumbnails) are buttons without a title:
            // they are no button of the row to press by its name.
            if (button->isEnabled() && !button->currentTitle().empty())
                out.push_back(std::move(button));
            // A button's own subviews are not searched, so a title label inside it is never
            // counted as a second button.
            continue;
        }
        collectButtons(*sub, out);
    }
}

bool isPageTurn(const std::string& title)
{
    // Titles compare against the localized strings, so the check holds in the interface's language
    // and not only in English.
    return title == kit::localized("Next Page") || title == kit::localized("Previous Page");
}

bool isLoadMore(const std::optional<std::string>& title)
{
    if (!title)
        return false;
    // An absent title (nullopt) is never Load More. Otherwise it must equal one of the localized
    // Load More titles exactly.
    for (const char* more : { "Load More Threads", "Load More Posts", "Load More Forums", "Load More Articles" })
        if (*title == kit::localized(more))
            return true;
    return false;
}

// No data source means no deletion. With a delegate, its editing style for the row decides alone.
// Only without a delegate does the data source's canEdit decide.
bool canDelete(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto source = table.dataSource();
    if (!source)
        return false;
    if (auto d = table.delegate())
        return d->editingStyleForRowAtIndexPath(table, indexPath) == kit::TableViewCellEditingStyle::Delete;
    return source->canEditRowAtIndexPath(table, indexPath);
}

// A spot of a styled text that is no link, button or picture, in the
// label's coordinates: a touch there is the text's own.
std::optional<kit::Point> plainSpot(const kit::StyledTextLabel& label)
{
    const kit::Rect bounds = label.bounds();
    if (bounds.width <= 0 || bounds.height <= 0)
        return std::nullopt;
    // Probes an 11 by 11 grid at twelfths of the bounds. It goes row by row from the top, and in
    // each row from the right edge leftward, skipping the borders, and returns the first point
    // that hits no tappable node.
    constexpr int kSteps = 12;
    for (int y = 1; y < kSteps; ++y) {
        for (int x = kSteps - 1; x > 0; --x) {
            // For bounds 120 by 60, the first probe is (110, 5), then (100, 5), and so on
            // leftward.
            const kit::Point p { bounds.width * x / kSteps, bounds.height * y / kSteps };
            if (!label.tappableNodeAt(p))
                return p;
        }
    }
    return std::nullopt;
}

// The total over all sections. afterPress stores it, and isLoadingMore compares against it to tell
// that new rows arrived.
int rowsOf(const kit::TableView& table)
{
    int rows = 0;
    for (int s = 0; s < table.numberOfSections(); ++s)
        rows += table.numberOfRowsInSection(s);
    return rows;
}

}

ListActions::ListActions(ConsoleActions& actions)
    : actions_(actions)
{
}

// A cursor below 1 (none set) counts as row 1, and the target is clamped to the list. With no
// cursor, delta +1 goes to row 2. Delta -5 from row 3 stops at row 1.
std::string ListActions::moveCursor(int delta)
{
    const auto& frame = actions_.presenter().frame();
    if (frame.rowCount() == 0)
        return "no list here";
    const int at = std::max(frame.cursor, 1);
    return moveCursorTo(std::clamp(at + delta, 1, frame.rowCount()));
}

// Fails if there is no table or the frame has no rows, or if the number has no index path in the
// frame.
std::string ListActions::moveCursorTo(int row)
{
    const auto& frame = actions_.presenter().frame();
    auto t = actions_.table();
    if (!t || frame.rowCount() == 0)
        return "no list here";
    const auto indexPath = frame.indexPathOfRow(row);
    if (!indexPath)
        return "no row " + std::to_string(row) + " (rows 1 to " + std::to_string(frame.rowCount()) + ")";
    // The cursor is stored even when the index path is no longer valid in the table. Only the
    // scroll, without animation, is skipped then.
    actions_.presenter().cursors().setCursor(t, *indexPath);
    if (t->isValid(*indexPath))
        t->scrollToRowAtIndexPath(*indexPath, kit::TableViewScrollPosition::None, false);
    return {};
}

// Fills `t` and `indexPath` only on success; on a non-empty result they must not be read. The
// cursor moves to the row first, so a row acted on by number is also where the cursor ends up.
std::string ListActions::rowToActOn(std::optional<int> row, std::shared_ptr<kit::TableView>& t, kit::IndexPath& indexPath)
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    const auto& frame = actions_.presenter().frame();
    t = actions_.table();
    if (!t || frame.rowCount() == 0)
        return "no list here";
    const int n = row ? *row : std::max(frame.cursor, 1);
    if (auto why = moveCursorTo(n); !why.empty())
        return why;
    // Dereferencing is sound here because moveCursorTo has just succeeded for the same n, which
    // requires the frame to map n.
    indexPath = *frame.indexPathOfRow(n);
    // The frame maps row numbers to index paths, and the table may have changed since it was
    // built. A stale path is refused instead of acting on the wrong row.
    if (!t->isValid(indexPath))
        return "the list changed; look again";
    return {};
}

// Picks the first way of opening that fits: a text field takes focus, a switch flips, a row's lone
// button is pressed, several buttons mark the first, and anything else is a plain tap on the row.
std::string ListActions::openRow(std::optional<int> row)
{
    std::shared_ptr<kit::TableView> t;
    kit::IndexPath indexPath;
    if (auto why = rowToActOn(row, t, indexPath); !why.empty())
        return why;
    auto object = t->objectAtIndexPath(indexPath);
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    // A control item wraps its control, and the control replaces the object as the thing to act
    // on.
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object))
        control = item->control();
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(control))
        return text->tap() ? std::string() : "the field does not take input";
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(control))
        return toggle->toggle() ? std::string() : "the switch is off limits";
    // A row that selecting does nothing for ("Load More", a form's button)
    // is opened by pressing the button it holds.
    std::vector<std::shared_ptr<kit::Button>> buttons;
    // A cell with selection style None does nothing when selected, so only then are its buttons
    // searched. The cell comes from the table, or is built by the presenter's cell cache when the
    // table has none for that row.
    if (auto button = std::dynamic_pointer_cast<kit::Button>(control)) {
        buttons.push_back(button);
    } else {
        auto cell = t->cellForRowAtIndexPath(indexPath);
        if (!cell && object)
            cell = actions_.presenter().cells().cellFor(*t, indexPath, object);
        if (cell && cell->selectionStyle() == kit::TableViewCellSelectionStyle::None)
            collectButtons(*cell, buttons);
    }
    if (buttons.size() == 1) {
        if (!buttons.front()->sendAction())
            return buttons.front()->currentTitle() + " does not respond now";
        afterPress(*buttons.front());
        return {};
    }
    if (buttons.size() > 1) {
        // The first is marked: Enter presses it, Tab goes on to the next.
        actions_.presenter().setFocus(buttons.front());
        return "[" + buttons.front()->currentTitle() + "] marked: Enter presses it, Tab marks [" + buttons[1]->currentTitle() + "]";
    }
    // No buttons were found, or the cell selects: the row is tapped as a touch would tap it.
    t->tapRowAtIndexPath(indexPath);
    return {};
}

// A failed page's retry notice comes before the table: it is asked to retry instead of pulling the
// list.
std::string ListActions::refresh()
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    // A page that did not come: asked for again as a pull would.
    if (auto notice = actions_.presenter().frame().retry.lock()) {
        notice->retry();
        return {};
    }
    // The pull keeps the horizontal offset and drags the top to -70 without animation. Failed
    // pictures are queued again first, so they reload along with the list.
    auto t = actions_.table();
    if (!t)
        return "no list to refresh here";
    // The pictures that failed come again with the list.
    FetchedPictures::shared().retryFailed();
    // A pull past the point where the list reloads, then letting go.
    t->dragTo({ t->contentOffset().x, -70 }, false);
    return {};
}

// The pending swipe is read first and then cleared before any check. A failure, or a d on another
// row, therefore always drops the pending delete, and only two d presses in a row on the same
// object delete it.
std::string ListActions::deleteRow(std::optional<int> row)
{
    std::shared_ptr<kit::TableView> t;
    kit::IndexPath indexPath;
    auto swipedTable = swipedTable_.lock();
    auto swipedObject = swipedObject_.lock();
    forgetPending();
    if (auto why = rowToActOn(row, t, indexPath); !why.empty())
        return why;
    if (!canDelete(*t, indexPath))
        return "that row cannot be deleted";
    // The second d is matched by the object's identity and the table's, not by index. If the list
    // reloads with new objects, the row asks again instead of deleting.
    auto object = t->objectAtIndexPath(indexPath);
    // As a swipe only shows the Delete button: the second press deletes.
    if (object && swipedTable == t && swipedObject == object)
        return t->userDeletesRow(indexPath) ? std::string() : "that row cannot be deleted";
    // The row is described by its number, or by the first line of its trimmed display text, cut to
    // 24 columns.
    std::string what = "row " + std::to_string(actions_.presenter().frame().numberOfRow(indexPath));
    if (auto item = std::dynamic_pointer_cast<kit::TableItem>(object)) {
        std::string text(kit::trim(item->displayText()));
        if (auto nl = text.find('\n'); nl != std::string::npos)
            text.erase(nl);
        if (!text.empty())
            what = "\"" + TextLine(text).slice(0, 24).plain() + (TextLine::columns(text) > 24 ? "...\"" : "\"");
    }
    // Kept as weak pointers, so a pending delete never keeps a table or a row's object alive.
    swipedTable_ = t;
    swipedObject_ = object;
    return "delete " + what + "? Once more deletes it; anything else keeps it";
}

void ListActions::forgetPending()
{
    swipedTable_.reset();
    swipedObject_.reset();
}

// Taps the post's body where it has plain text, so the tap acts on the post and not on a link,
// button or picture inside it.
std::string ListActions::tapPostBody(std::optional<int> row)
{
    std::shared_ptr<kit::TableView> t;
    kit::IndexPath indexPath;
    if (auto why = rowToActOn(row, t, indexPath); !why.empty())
        return why;
    // The row is scrolled into view before its cell is read from the table.
    t->scrollToRowAtIndexPath(indexPath, kit::TableViewScrollPosition::None, false);
    auto post = std::dynamic_pointer_cast<cq::PostTableItemCell>(t->cellForRowAtIndexPath(indexPath));
    auto body = post ? post->postBodyLabel() : nullptr;
    if (!body || body->isHidden())
        return "no post in that row";
    // Both the body's origin in the table's coordinates and a plain spot inside it are needed; the
    // touch lands at their sum, in table coordinates.
    const auto origin = body->convertPoint({}, *t);
    const auto spot = plainSpot(*body);
    if (!origin || !spot)
        return "the post has no text to tap: follow its links by number";
    kit::Touch touch;
    touch.location = { origin->x + spot->x, origin->y + spot->y };
    touch.view = body;
    t->tap(touch);
    return {};
}

// A positive direction is Next and any other is Previous. A list's own pager comes first; a
// screen's Next and Previous buttons serve only when the list has no pager.
std::string ListActions::turnPage(int direction)
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    auto t = actions_.table();
    // Without a list's pager, a screen's own Previous and Next (the photo
    // browser's) turn it.
    const std::string step = kit::localized(direction > 0 ? "Next" : "Previous");
    const bool stepper = showsStep(step);
    // With no pager, the steps are tried in order: the screen's Next/Previous button, a Load More
    // row (n only), a load already under way, and finally a message on why nothing turns.
    if (!t || !hasPages()) {
        if (stepper)
            return actions_.screen().press(step);
        if (t && hasLoadMore())
            return direction > 0 ? loadMore() : "this list grows at its end: n loads more of it";
        if (t && isLoadingMore(*t))
            return direction > 0 ? "loading more..." : "this list grows at its end: more is loading";
        return t ? "no pages here: the list shows all it has" : "no list with pages here";
    }
    const std::string wanted = kit::localized(direction > 0 ? "Next Page" : "Previous Page");
    // The pager is the last such row; a list may show it at its top too.
    for (int s = t->numberOfSections() - 1; s >= 0; --s) {
        // Scans from the last section and the last row upward, so the bottom pager is pressed even
        // when a list shows one at its top too. Each pager row's left, center and right titles are
        // compared with the localized wanted title.
        for (int r = t->numberOfRowsInSection(s) - 1; r >= 0; --r) {
            const kit::IndexPath p { s, r };
            auto object = t->objectAtIndexPath(p);
            auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(object);
            if (!item)
                continue;
            // Pointers to the three optional titles, indexed by side: 0 left, 1 center, 2 right,
            // the same order as the cell's buttons below.
            const std::optional<std::string>* titles[] = { &item->lButtonText(), &item->cButtonText(), &item->rButtonText() };
            for (int side = 0; side < 3; ++side) {
                if (!*titles[side] || **titles[side] != wanted)
                    continue;
                auto cell = t->cellForRowAtIndexPath(p);
                if (!cell)
                    cell = actions_.presenter().cells().cellFor(*t, p, object);
                auto pager = std::dynamic_pointer_cast<cq::ButtonTableItemCell>(cell);
                // The button on the same side as the matching title. There is none when the cell
                // is not a button-row cell.
                const std::shared_ptr<kit::Button> button = !pager ? nullptr
                    : side == 0                                   ? pager->leftButton()
                    : side == 1                                   ? pager->centerButton()
                                                                  : pager->rightButton();
                // The first title that matches decides: if its button cannot act, the scan stops
                // with a message and looks for no other pager.
                if (!button || !button->sendAction())
                    return wanted + " does not respond now";
                afterPress(*button);
                return {};
            }
        }
    }
    return direction > 0 ? "no next page" : "no previous page";
}

// Expects a table: turnPage calls it only after checking `t`. Scans from the end for the center
// button titled Load More.
std::string ListActions::loadMore()
{
    auto t = actions_.table();
    // The row is among the last ones (an ad may follow it).
    for (int s = t->numberOfSections() - 1; s >= 0; --s) {
        for (int r = t->numberOfRowsInSection(s) - 1; r >= 0; --r) {
            const kit::IndexPath p { s, r };
            auto object = t->objectAtIndexPath(p);
            auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(object);
            if (!item || !isLoadMore(item->cButtonText()))
                continue;
            auto cell = t->cellForRowAtIndexPath(p);
            if (!cell)
                cell = actions_.presenter().cells().cellFor(*t, p, object);
            auto row = std::dynamic_pointer_cast<cq::ButtonTableItemCell>(cell);
            auto button = row ? row->centerButton() : nullptr;
            // The cursor goes to the row, where the first new one comes:
            // what was loaded shows, not the top of the list again.
            actions_.presenter().cursors().setCursor(t, p);
            // The cursor has already moved to the Load More row, so it stays there even when the
            // press fails.
            if (!button || !button->sendAction())
                return *item->cButtonText() + " does not respond now";
            afterPress(*button);
            return {};
        }
    }
    return "nothing more to load";
}

// A step counts only as a button or a bar button in the frame's controls with exactly that title.
bool ListActions::showsStep(const std::string& title) const
{
    const auto& controls = actions_.presenter().frame().controls;
    return std::any_of(controls.begin(), controls.end(), [&](const FrameControl& c) {
        return c.title == title && (c.kind == FrameControl::Kind::Button || c.kind == FrameControl::Kind::BarButton);
    });
}

bool ListActions::hasSteps() const
{
    return actions_.blocked().empty() && (showsStep(kit::localized("Next")) || showsStep(kit::localized("Previous")));
}

// Looks only at the last three rows of each section.
bool ListActions::hasLoadMore() const
{
    auto t = actions_.table();
    if (!t)
        return false;
    for (int s = t->numberOfSections() - 1; s >= 0; --s) {
        const int rows = t->numberOfRowsInSection(s);
        // With 10 rows, rows 9, 8 and 7 are checked. With 2 rows, rows 1 and 0 are checked, since
        // the bound is max(0, rows - 3).
        for (int r = rows - 1; r >= std::max(0, rows - 3); --r)
            if (auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(t->objectAtIndexPath({ s, r })); item && isLoadMore(item->cButtonText()))
                return true;
    }
    return false;
}

// Checks the first three and the last three rows of each section, looking only at the left and
// right titles, since a pager puts its page turns on its sides.
bool ListActions::hasPages() const
{
    auto t = actions_.table();
    if (!t)
        return false;
    // The pager sits among the last rows (an ad may follow it), or first.
    for (int s = 0; s < t->numberOfSections(); ++s) {
        const int rows = t->numberOfRowsInSection(s);
        for (int r = 0; r < rows; ++r) {
            // With 10 rows, rows 0, 1 and 2 are checked, then the loop jumps from 3 to 7 and
            // checks 7, 8 and 9. With 6 rows or fewer, every row is checked.
            if (r == 3 && rows > 6)
                r = rows - 3;
            auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(t->objectAtIndexPath({ s, r }));
            if (item && ((item->lButtonText() && isPageTurn(*item->lButtonText())) || (item->rButtonText() && isPageTurn(*item->rButtonText()))))
                return true;
        }
    }
    return false;
}

// Called after a press has been sent. It remembers a Load More press with the table and its row
// count, and for a page turn it resets the cursor and sets pageTurned_.
void ListActions::afterPress(const kit::Object& control)
{
    // A tab strip always counts as turning. For a button, its title decides, and this overrides
    // the tab-strip answer.
    bool turning = dynamic_cast<const kit::TabStrip*>(&control) != nullptr;
    auto button = dynamic_cast<const kit::Button*>(&control);
    if (button)
        turning = isPageTurn(button->currentTitle());
    auto t = actions_.table();
    // isLoadingMore later treats the table as waiting while its row count has not grown past this
    // recorded count.
    if (t && button && isLoadMore(button->currentTitle())) {
        moreAskedOf_ = t;
        rowsWhenAsked_ = rowsOf(*t);
    }
    // After a turn, the cursor goes to the first index path of the table, and pageTurned_ records
    // that a page was turned.
    if (!turning || !t)
        return;
    // The stored row is brought to the nearest real one when the page comes.
    actions_.presenter().cursors().setCursor(t, kit::IndexPath { 0, 0 });
    pageTurned_ = true;
}

// True only for the table that was last asked for more, while its rows have not grown, no Load
// More row shows again, and the input screen is a table screen that still shows its loading view.
bool ListActions::isLoadingMore(const kit::TableView& table) const
{
    if (moreAskedOf_.lock().get() != &table || rowsOf(table) > rowsWhenAsked_ || hasLoadMore())
        return false;
    // The screen still shows that it waits for the forum.
    auto screen = std::dynamic_pointer_cast<kit::TableViewController>(actions_.inputScreen());
    return screen && screen->loadingView() != nullptr;
}


// Links are numbered from 1 in the frame's list. A link runs its own follow action, or is tapped
// in its web view, or is opened by address through the navigator, in that order.
std::string ListActions::followLink(int link)
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    const auto& links = actions_.presenter().frame().links;
    // With 3 links, link 5 gives "no link 5 (links 1 to 3)". With no links at all, the message
    // says there are none.
    if (link < 1 || link > static_cast<int>(links.size()))
        return links.empty() ? "no links here" : "no link " + std::to_string(link) + " (links 1 to " + std::to_string(links.size()) + ")";
    const auto& target = links[static_cast<std::size_t>(link - 1)];
    // A link with neither an action nor an address cannot be followed from here; the message
    // points the user up to where it is.
    if (!target.follow && target.url.empty())
        return "link " + std::to_string(link) + " is above the screen: move up to it";
    if (target.follow) {
        // A copy: the tap may lead to a new frame.
        const auto follow = target.follow;
        return follow(actions_.presenter().frame().table.lock());
    }
    // A link in a web page is tapped inside the page only while that web view still exists.
    if (auto page = target.webView.lock())
        return page->tapLink(target.url) ? std::string() : "the page did not follow the link";
    // A link to a screen shown once per address goes back to it: what is
    // above it goes, and typed text there is asked about first.
    auto shown = std::dynamic_pointer_cast<kit::ViewController>(kit::Navigator::global()->objectForURL(target.url));
    // The address is captured by value because the guard may run the callback later, after the
    // frame holding `target` has changed. The screens above the one already shown for that address
    // are left first, and the guard asks about typed text before doing so.
    return actions_.guard().leave(actions_.guard().screensAbove(shown), [url = target.url] {
        return kit::Navigator::global()->openFromContent(url) ? std::string() : "the link " + url + " does not open here";
    });
}

}
