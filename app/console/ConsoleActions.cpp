/*
 * Carries out the console's commands on the kit UI in the Presenter's current frame: moving the
 * row cursor, opening rows, going back, choosing tabs, pressing buttons, filling fields, typing,
 * sending, refreshing and following links. Each command returns an empty string on success, or a
 * message for the user. Most first ask blocked(), which refuses while an alert or action sheet is
 * open. The typing commands act on kit::View::firstResponder(). Numbers from the user count from 1
 * and are looked up in the frame's rows, fields, controls or links.
 */
#include "console/ConsoleActions.h"

#include "console/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace console {

namespace {

// Lower-cases ASCII one byte at a time. It serves the case-blind title match and the reading of
// "on".
std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only a whole decimal string counts. "3" gives 3, but "3a", " 3" and "+3" give nothing, so they
// are matched as titles instead.
std::optional<int> number(std::string_view s)
{
    int n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return n;
}

// The index of the title among `count` titles: exact first, then ignoring case.
template<class TitleAt>
int findTitle(int count, const std::string& wanted, TitleAt titleAt)
{
    for (int i = 0; i < count; ++i)
        if (titleAt(i) == wanted)
            return i;
    // This second pass runs only when no title matched exactly, so an exact match beats an earlier
    // case-blind one. When neither pass matches, the answer is -1.
    const std::string w = lower(wanted);
    for (int i = 0; i < count; ++i)
        if (lower(titleAt(i)) == w)
            return i;
    return -1;
}

// Empties a field the way a user does, one character at a time, so that
// its delegate hears every change.
template<class Input>
bool eraseAll(Input& input)
{
    // The guard allows one deletion more than the text's length, so a field whose text never
    // shrinks cannot keep the loop going. A refused deletion stops it at once.
    for (std::size_t guard = input.text().size() + 1; !input.text().empty() && guard > 0; --guard)
        if (!input.deleteBackward())
            return false;
    return input.text().empty();
}

}

ConsoleActions::ConsoleActions(Presenter& presenter)
    : presenter_(presenter)
{
}

// Editing means the first responder is a text field, a text view or a search bar. Any other
// responder, or none, does not count.
bool ConsoleActions::isEditing()
{
    auto responder = kit::View::firstResponder();
    return std::dynamic_pointer_cast<kit::TextField>(responder) || std::dynamic_pointer_cast<kit::TextView>(responder)
        || std::dynamic_pointer_cast<kit::SearchBar>(responder);
}

bool ConsoleActions::canType() const
{
    auto responder = kit::View::firstResponder();
    if (!responder || !isEditing())
        return false;
    // With no alert or menu open, any editing responder takes text. With one open, only a
    // responder among the frame's fields does.
    if (blocked().empty())
        return true;
    for (const auto& field : presenter_.frame().fields)
        if (field.lock() == responder)
            return true;
    return false;
}

std::shared_ptr<kit::TableView> ConsoleActions::table() const
{
    return presenter_.frame().table.lock();
}

// The screen whose bar buttons and send are used. This is the top popover's content (its top
// controller if it is a navigation controller), or else the window's visible controller.
std::shared_ptr<kit::ViewController> ConsoleActions::inputScreen() const
{
    auto& window = presenter_.window();
    if (auto popover = window.topPopover(); popover && popover->contentViewController()) {
        auto content = popover->contentViewController();
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(content))
            return nav->topViewController();
        return content;
    }
    return window.visibleViewController();
}

std::string ConsoleActions::blocked() const
{
    // The alert is checked before the menu. An empty answer means nothing blocks.
    const auto& frame = presenter_.frame();
    if (!frame.alert.expired())
        return "an alert is open: press one of its buttons";
    if (!frame.sheet.expired())
        return "a menu is open: press one of its buttons";
    return {};
}

std::string ConsoleActions::moveCursor(int delta)
{
    const auto& frame = presenter_.frame();
    if (frame.rows.empty())
        return "no list here";
    // A cursor of -1 counts as row 0. Trace with 5 rows and the cursor at index 3: delta 4 gives
    // clamp(7, 0, 4) = 4, passed on as row 5.
    const int at = frame.cursor < 0 ? 0 : frame.cursor;
    return moveCursorTo(std::clamp(at + delta, 0, static_cast<int>(frame.rows.size()) - 1) + 1);
}

std::string ConsoleActions::moveCursorTo(int row)
{
    const auto& frame = presenter_.frame();
    auto t = table();
    if (!t || frame.rows.empty())
        return "no list here";
    // Rows count from 1 here, so row 0 and rows past the end are refused, with the valid range in
    // the message.
    if (row < 1 || row > static_cast<int>(frame.rows.size()))
        return "no row " + std::to_string(row) + " (rows 1 to " + std::to_string(frame.rows.size()) + ")";
    const auto indexPath = frame.rows[static_cast<std::size_t>(row - 1)].indexPath;
    presenter_.cursors().setCursor(t, indexPath);
    // The cursor is set even for an index path the table no longer has; only the scroll needs a
    // valid one.
    if (t->isValid(indexPath))
        t->scrollToRowAtIndexPath(indexPath, kit::TableViewScrollPosition::None, false);
    return {};
}

std::string ConsoleActions::openRow(std::optional<int> row)
{
    if (auto why = blocked(); !why.empty())
        return why;
    const auto& frame = presenter_.frame();
    auto t = table();
    if (!t || frame.rows.empty())
        return "no list here";
    // Without a row, the cursor's row is opened. With no cursor (-1) that is row 0, which
    // moveCursorTo refuses.
    const int n = row ? *row : frame.cursor + 1;
    if (auto why = moveCursorTo(n); !why.empty())
        return why;
    const auto indexPath = frame.rows[static_cast<std::size_t>(n - 1)].indexPath;
    if (!t->isValid(indexPath))
        return "the list changed; look again";
    auto object = t->objectAtIndexPath(indexPath);
    // A row's object may be a view or a control item. A text field gets focus, a switch is
    // toggled, and anything else gets a row tap.
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object))
        control = item->control();
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(control))
        return text->tap() ? std::string() : "the field does not take input";
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(control))
        return toggle->toggle() ? std::string() : "the switch is off limits";
    t->tapRowAtIndexPath(indexPath);
    return {};
}

std::string ConsoleActions::back()
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto& window = presenter_.window();
    // Inside a popover, a navigation controller that shows a back button is popped. Otherwise the
    // popover is closed as if tapped outside, and the command succeeds either way.
    if (auto popover = window.topPopover()) {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(popover->contentViewController());
        if (nav && nav->showsBackButton() && nav->popViewController(true))
            return {};
        popover->tapOutside();
        return {};
    }
    auto nav = window.visibleNavigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    // There is no back when the top screen hides its back button, even if the navigation
    // controller shows one.
    if (!nav || !nav->showsBackButton() || (top && top->navigationItem().hidesBackButton()))
        return "no back button here";
    if (!nav->popViewController(true))
        return "no back button here";
    return {};
}

std::string ConsoleActions::chooseTab(const std::string& tab)
{
    if (auto why = blocked(); !why.empty())
        return why;
    std::vector<const FrameControl*> tabs;
    for (const auto& c : presenter_.frame().controls)
        if (c.kind == FrameControl::Kind::Tab)
            tabs.push_back(&c);
    if (tabs.empty())
        return "no tab bar here";
    int index = -1;
    // A number is a place, counted from 1, among the frame's tab controls only. Anything else is
    // matched as a title.
    if (auto n = number(tab))
        index = *n - 1;
    else
        index = findTitle(static_cast<int>(tabs.size()), tab, [&](int i) { return tabs[static_cast<std::size_t>(i)]->title; });
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return "no tab " + tab;
    auto bar = std::dynamic_pointer_cast<kit::TabBarController>(tabs[static_cast<std::size_t>(index)]->target.lock());
    // The tab bar taps the control's own index, not its place among the tabs.
    if (!bar || !bar->tapTab(tabs[static_cast<std::size_t>(index)]->index))
        return "the tab " + tab + " cannot be chosen";
    return {};
}

std::string ConsoleActions::press(const std::string& button)
{
    const auto& frame = presenter_.frame();
    // An open alert, and failing that an open menu, takes every press: a number picks its button
    // counting from 1, otherwise a title does. Nothing else can be pressed while one is open.
    if (auto alert = frame.alert.lock()) {
        int index = -1;
        if (auto n = number(button))
            index = *n - 1;
        else
            index = findTitle(alert->numberOfButtons(), button, [&](int i) { return alert->buttonTitleAtIndex(i); });
        if (index < 0 || !alert->pressButton(index))
            return "the alert has no button " + button;
        return {};
    }
    if (auto sheet = frame.sheet.lock()) {
        int index = -1;
        if (auto n = number(button))
            index = *n - 1;
        else
            index = findTitle(sheet->numberOfButtons(), button, [&](int i) { return sheet->buttonTitleAtIndex(i); });
        if (index < 0 || !sheet->pressButton(index))
            return "the menu has no button " + button;
        return {};
    }
    // Frame controls are found by title only, so a number is matched as a title too.
    const auto& controls = frame.controls;
    const int found = findTitle(static_cast<int>(controls.size()), button,
        [&](int i) { return controls[static_cast<std::size_t>(i)].title; });
    if (found < 0)
        return "no button " + button + " here";
    const auto& control = controls[static_cast<std::size_t>(found)];
    auto target = control.target.lock();
    bool done = false;
    switch (control.kind) {
    case FrameControl::Kind::Button:
        if (auto b = std::dynamic_pointer_cast<kit::Button>(target))
            done = b->sendAction();
        break;
    case FrameControl::Kind::BarButton:
        if (auto item = std::dynamic_pointer_cast<kit::BarButtonItem>(target))
            done = item->sendAction();
        break;
    case FrameControl::Kind::Segment:
        if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(target))
            done = segments->tapSegment(control.index);
        break;
    case FrameControl::Kind::StripTab:
        if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(target))
            done = strip->tapTab(control.index);
        break;
    case FrameControl::Kind::Tab:
        if (auto bar = std::dynamic_pointer_cast<kit::TabBarController>(target))
            done = bar->tapTab(control.index);
        break;
    }
    // A target that is gone and an action that reports false give the same message.
    return done ? std::string() : button + " does not respond now";
}

std::string ConsoleActions::pressBarButton(bool left)
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto screen = inputScreen();
    if (!screen)
        return "no screen";
    // The left or right item comes from the input screen's navigation item, so an open popover's
    // screen is used.
    const auto& item = left ? screen->navigationItem().leftBarButtonItem() : screen->navigationItem().rightBarButtonItem();
    if (!item)
        return left ? "no left bar button here" : "no right bar button here";
    return item->sendAction() ? std::string() : item->displayTitle() + " does not respond now";
}

std::string ConsoleActions::field(int field, const std::optional<std::string>& value)
{
    const auto& fields = presenter_.frame().fields;
    // Fields count from 1, in the frame's order.
    if (field < 1 || field > static_cast<int>(fields.size()))
        return fields.empty() ? "no fields here" : "no field " + std::to_string(field) + " (fields 1 to " + std::to_string(fields.size()) + ")";
    auto view = fields[static_cast<std::size_t>(field - 1)].lock();
    if (!view)
        return "the field is gone; look again";
    // A text field or text view without the keyboard is tapped first. With a value, its text is
    // erased one character at a time and then the value is typed, so its delegate sees every edit.
    // Without a value, the field only gets the keyboard.
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(view)) {
        if (!text->isFirstResponder() && !text->tap())
            return "the field does not take input";
        if (value && (!eraseAll(*text) || !text->type(*value)))
            return "the field refused the text";
        return {};
    }
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(view)) {
        if (!editor->isFirstResponder() && !editor->tap())
            return "the text does not take input";
        if (value && (!eraseAll(*editor) || !editor->type(*value)))
            return "the text refused the input";
        return {};
    }
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(view)) {
        if (!bar->isFirstResponder() && !bar->tap())
            return "the search field does not take input";
        // The search bar's text is replaced in one call instead of being erased and typed.
        if (value && !bar->setTextByUser(*value))
            return "the search field refused the text";
        return {};
    }
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(view)) {
        // Any value other than "on", in any case, means off. A switch that already matches is left
        // alone: "OFF" does nothing to an off switch. Without a value the switch is toggled.
        if (value && ((lower(*value) == "on") == toggle->isOn()))
            return {};
        return toggle->toggle() ? std::string() : "the switch is off limits";
    }
    // Every remaining control needs a value to choose.
    if (!value)
        return "say what to choose: field " + std::to_string(field) + " TITLE";
    if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(view)) {
        // Titles are tried before numbers here, so a segment titled "2" wins over the second
        // segment.
        int index = findTitle(segments->numberOfSegments(), *value, [&](int i) { return segments->titleForSegment(i); });
        if (index < 0)
            if (auto n = number(*value))
                index = *n - 1;
        if (index < 0 || index >= segments->numberOfSegments())
            return "no choice " + *value;
        return segments->tapSegment(index) ? std::string() : "the choice " + *value + " is off limits";
    }
    if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(view)) {
        const auto& items = strip->items();
        const int index = findTitle(static_cast<int>(items.size()), *value, [&](int i) { return items[static_cast<std::size_t>(i)]->title(); });
        if (index < 0)
            return "no tab " + *value;
        return strip->tapTab(index) ? std::string() : "the tab " + *value + " cannot be chosen";
    }
    if (auto picker = std::dynamic_pointer_cast<kit::PickerView>(view)) {
        // Components are searched in order, and the first one with a matching row is spun.
        for (int c = 0; c < picker->numberOfComponents(); ++c) {
            const int row = findTitle(picker->numberOfRowsInComponent(c), *value, [&](int r) { return picker->titleForRow(r, c); });
            if (row >= 0)
                return picker->spinTo(row, c) ? std::string() : "the choice " + *value + " is off limits";
        }
        return "no choice " + *value;
    }
    return "field " + std::to_string(field) + " takes no input";
}

std::string ConsoleActions::type(const std::string& text)
{
    // While an alert or menu blocks the focused field, the block's reason is returned. With no
    // field focused, this check passes and the last message explains.
    if (isEditing() && !canType())
        return blocked();
    auto responder = kit::View::firstResponder();
    if (auto field = std::dynamic_pointer_cast<kit::TextField>(responder))
        return field->type(text) ? std::string() : "the field refused the text";
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(responder))
        return editor->type(text) ? std::string() : "the text refused the input";
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(responder))
        return bar->type(text) ? std::string() : "the search field refused the text";
    return "no field has the keyboard (choose one with: field N)";
}

std::string ConsoleActions::erase()
{
    if (isEditing() && !canType())
        return blocked();
    auto responder = kit::View::firstResponder();
    if (auto field = std::dynamic_pointer_cast<kit::TextField>(responder))
        return field->deleteBackward() ? std::string() : "nothing to erase";
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(responder))
        return editor->deleteBackward() ? std::string() : "nothing to erase";
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(responder)) {
        std::string text = bar->text();
        if (text.empty())
            return "nothing to erase";
        // Drops the last UTF-8 character by stepping back over continuation bytes (10xxxxxx). "né"
        // is n, 0xC3, 0xA9: cut starts at 2, steps back to 1 over 0xA9, and leaves "n".
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return bar->setTextByUser(text.substr(0, cut)) ? std::string() : "the search field refused the change";
    }
    return "no field has the keyboard";
}

std::string ConsoleActions::pressReturn()
{
    if (isEditing() && !canType())
        return blocked();
    auto responder = kit::View::firstResponder();
    if (auto field = std::dynamic_pointer_cast<kit::TextField>(responder)) {
        field->pressReturn();
        return {};
    }
    // Return starts a search in a search bar and adds a line break in a text view.
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(responder))
        return bar->pressSearch() ? std::string() : "the search did not start";
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(responder))
        return editor->type("\n") ? std::string() : "the text refused the line break";
    return "no field has the keyboard";
}

std::string ConsoleActions::leaveField()
{
    if (isEditing() && !canType())
        return blocked();
    auto responder = kit::View::firstResponder();
    if (!responder)
        return "no field has the keyboard";
    // The responder may refuse to give up the keyboard.
    return responder->resignFirstResponder() ? std::string() : "the field keeps the keyboard";
}

std::string ConsoleActions::send()
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto screen = inputScreen();
    // A message composer sends only when it reports success. A post editor posts with no result to
    // check.
    if (auto composer = std::dynamic_pointer_cast<kit::MessageController>(screen))
        return composer->send() ? std::string() : "nothing to send yet: fill in every field and the text";
    if (auto editor = std::dynamic_pointer_cast<kit::PostController>(screen)) {
        editor->post();
        return {};
    }
    if (screen) {
        // Next, the right bar button and then the left one is pressed if its title is the
        // localized Send, Post or Done. Failing that, a focused text field gets Return.
        for (const auto& item : { screen->navigationItem().rightBarButtonItem(), screen->navigationItem().leftBarButtonItem() }) {
            if (!item)
                continue;
            const std::string title = item->displayTitle();
            for (const char* send : { "Send", "Post", "Done" })
                if (title == kit::localized(send))
                    return item->sendAction() ? std::string() : title + " does not respond now";
        }
    }
    if (std::dynamic_pointer_cast<kit::TextField>(kit::View::firstResponder()))
        return pressReturn();
    return "nothing to send here";
}

std::string ConsoleActions::refresh()
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto t = table();
    if (!t)
        return "no list to refresh here";
    // A pull past the point where the list reloads, then letting go.
    t->dragTo({ t->contentOffset().x, -70 }, false);
    return {};
}

std::string ConsoleActions::openURL(const std::string& url)
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto navigator = kit::Navigator::global();
    if (navigator->open(url))
        return {};
    // A successful open counts as done, and so does a last open that the navigator presented in
    // any way except refused.
    if (const auto& last = navigator->lastOpen(); last && last->presentation != kit::Navigator::Presentation::Refused)
        return {};
    return "nothing opens " + url;
}

std::string ConsoleActions::followLink(int link)
{
    if (auto why = blocked(); !why.empty())
        return why;
    const auto& links = presenter_.frame().links;
    if (link < 1 || link > static_cast<int>(links.size()))
        return links.empty() ? "no links here" : "no link " + std::to_string(link) + " (links 1 to " + std::to_string(links.size()) + ")";
    const auto& target = links[static_cast<std::size_t>(link - 1)];
    // A link inside a live web view is tapped in its page. Otherwise, or once the page is gone,
    // the navigator opens it as coming from content.
    if (auto page = target.webView.lock())
        return page->tapLink(target.url) ? std::string() : "the page did not follow the link";
    return kit::Navigator::global()->openFromContent(target.url) ? std::string() : "the link " + target.url + " does not open here";
}

// Cancels the innermost thing, in this order: an alert's cancel button, a menu's cancel button or
// plain dismissal, leaving the field, closing the top popover, and last going back. An alert
// without a cancel button stays open.
std::string ConsoleActions::cancel()
{
    const auto& frame = presenter_.frame();
    if (auto alert = frame.alert.lock()) {
        if (alert->cancelButtonIndex() >= 0)
            return alert->pressButton(alert->cancelButtonIndex()) ? std::string() : "the alert stays";
        return "the alert has no cancel button: press one of its buttons";
    }
    if (auto sheet = frame.sheet.lock()) {
        if (sheet->cancelButtonIndex() >= 0)
            return sheet->pressButton(sheet->cancelButtonIndex()) ? std::string() : "the menu stays";
        sheet->dismiss();
        return {};
    }
    if (isEditing())
        return leaveField();
    if (auto popover = presenter_.window().topPopover()) {
        popover->tapOutside();
        return {};
    }
    return back();
}

}
