#include "console/input/ConsoleActions.h"

#include "console/presenter/Presenter.h"
#include "console/input/TextInput.h"
#include "console/text/TextLine.h"

#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Touch.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "core/LKWebController.h"
#include "rows/PostTableItemCell.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace console {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The buttons shown in a view, each of them pressable.
void collectButtons(const kit::View& view, std::vector<std::shared_ptr<kit::Button>>& out)
{
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden())
            continue;
        if (auto button = std::dynamic_pointer_cast<kit::Button>(sub)) {
            // Pictures (avatars, thumbnails) are buttons without a title:
            // they are no button of the row to press by its name.
            if (button->isEnabled() && !button->currentTitle().empty())
                out.push_back(std::move(button));
            continue;
        }
        collectButtons(*sub, out);
    }
}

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
    // Titles padded with blanks ("     OK     ") are typed without them.
    const std::string w = lower(wanted);
    for (int i = 0; i < count; ++i)
        if (lower(std::string(kit::trim(titleAt(i)))) == w)
            return i;
    return -1;
}

bool isPageTurn(const std::string& title)
{
    return title == kit::localized("Next Page") || title == kit::localized("Previous Page");
}

bool isLoadMore(const std::optional<std::string>& title)
{
    if (!title)
        return false;
    for (const char* more : { "Load More Threads", "Load More Posts", "Load More Forums", "Load More Articles" })
        if (*title == kit::localized(more))
            return true;
    return false;
}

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
    constexpr int kSteps = 12;
    for (int y = 1; y < kSteps; ++y) {
        for (int x = kSteps - 1; x > 0; --x) {
            const kit::Point p { bounds.width * x / kSteps, bounds.height * y / kSteps };
            if (!label.tappableNodeAt(p))
                return p;
        }
    }
    return std::nullopt;
}

// A bar button, or the buttons of a bar of several (the composer's "+"
// and Send).
std::vector<std::shared_ptr<kit::BarButtonItem>> barItems(const std::shared_ptr<kit::BarButtonItem>& item)
{
    std::vector<std::shared_ptr<kit::BarButtonItem>> items { item };
    if (auto bar = std::dynamic_pointer_cast<kit::Toolbar>(item->customView()); bar && item->displayTitle().empty()) {
        items.clear();
        for (const auto& inner : bar->items())
            if (inner && !inner->isSpace())
                items.push_back(inner);
    }
    return items;
}

bool isEditable(const kit::View& view)
{
    return dynamic_cast<const kit::TextField*>(&view) || dynamic_cast<const kit::TextView*>(&view)
        || dynamic_cast<const kit::SearchBar*>(&view);
}


}

ConsoleActions::ConsoleActions(Presenter& presenter)
    : presenter_(presenter)
{
}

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
    if (frame.rowCount() == 0)
        return "no list here";
    const int at = std::max(frame.cursor, 1);
    return moveCursorTo(std::clamp(at + delta, 1, frame.rowCount()));
}

std::string ConsoleActions::moveCursorTo(int row)
{
    const auto& frame = presenter_.frame();
    auto t = table();
    if (!t || frame.rowCount() == 0)
        return "no list here";
    const auto indexPath = frame.indexPathOfRow(row);
    if (!indexPath)
        return "no row " + std::to_string(row) + " (rows 1 to " + std::to_string(frame.rowCount()) + ")";
    presenter_.cursors().setCursor(t, *indexPath);
    if (t->isValid(*indexPath))
        t->scrollToRowAtIndexPath(*indexPath, kit::TableViewScrollPosition::None, false);
    return {};
}

std::string ConsoleActions::rowToActOn(std::optional<int> row, std::shared_ptr<kit::TableView>& t, kit::IndexPath& indexPath)
{
    if (auto why = blocked(); !why.empty())
        return why;
    const auto& frame = presenter_.frame();
    t = table();
    if (!t || frame.rowCount() == 0)
        return "no list here";
    const int n = row ? *row : std::max(frame.cursor, 1);
    if (auto why = moveCursorTo(n); !why.empty())
        return why;
    indexPath = *frame.indexPathOfRow(n);
    if (!t->isValid(indexPath))
        return "the list changed; look again";
    return {};
}

std::string ConsoleActions::openRow(std::optional<int> row)
{
    std::shared_ptr<kit::TableView> t;
    kit::IndexPath indexPath;
    if (auto why = rowToActOn(row, t, indexPath); !why.empty())
        return why;
    auto object = t->objectAtIndexPath(indexPath);
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object))
        control = item->control();
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(control))
        return text->tap() ? std::string() : "the field does not take input";
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(control))
        return toggle->toggle() ? std::string() : "the switch is off limits";
    // A row that selecting does nothing for ("Load More", a form's button)
    // is opened by pressing the button it holds.
    std::vector<std::shared_ptr<kit::Button>> buttons;
    if (auto button = std::dynamic_pointer_cast<kit::Button>(control)) {
        buttons.push_back(button);
    } else {
        auto cell = t->cellForRowAtIndexPath(indexPath);
        if (!cell && object)
            cell = presenter_.cells().cellFor(*t, indexPath, object);
        if (cell && cell->selectionStyle() == kit::TableViewCellSelectionStyle::None)
            collectButtons(*cell, buttons);
    }
    if (buttons.size() == 1) {
        if (!buttons.front()->sendAction())
            return buttons.front()->currentTitle() + " does not respond now";
        toFirstRowIfTurning(*buttons.front());
        return {};
    }
    if (buttons.size() > 1) {
        // The first is marked: Enter presses it, Tab goes on to the next.
        presenter_.setFocus(buttons.front());
        return "[" + buttons.front()->currentTitle() + "] marked: Enter presses it, Tab marks [" + buttons[1]->currentTitle() + "]";
    }
    t->tapRowAtIndexPath(indexPath);
    return {};
}

std::string ConsoleActions::back()
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto& window = presenter_.window();
    if (auto popover = window.topPopover()) {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(popover->contentViewController());
        if (nav && nav->showsBackButton() && nav->popViewController(true))
            return {};
        popover->tapOutside();
        return {};
    }
    auto nav = window.visibleNavigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    // A screen may put a Back button of its own where the back button goes.
    if (auto screen = inputScreen()) {
        const auto& left = screen->navigationItem().leftBarButtonItem();
        if (left && left->displayTitle() == kit::localized("Back"))
            return left->sendAction() ? std::string() : "Back does not respond now";
    }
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
    if (auto n = number(tab))
        index = *n - 1;
    else
        index = findTitle(static_cast<int>(tabs.size()), tab, [&](int i) { return tabs[static_cast<std::size_t>(i)]->title; });
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return "no tab " + tab;
    auto bar = std::dynamic_pointer_cast<kit::TabBarController>(tabs[static_cast<std::size_t>(index)]->target.lock());
    const int before = bar ? bar->selectedIndex() : -1;
    if (!bar || !bar->tapTab(tabs[static_cast<std::size_t>(index)]->index))
        return "the tab " + tab + " cannot be chosen";
    // What was marked (a text left with Esc) is on the tab left: the keys
    // here must not offer to go back to it.
    if (bar->selectedIndex() != before)
        presenter_.setFocus({});
    return {};
}

std::string ConsoleActions::press(const std::string& button)
{
    const auto& frame = presenter_.frame();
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
        // A sheet's own controls ("Done" above its wheel) are pressed below.
        const bool own = index < 0 && !number(button)
            && findTitle(static_cast<int>(frame.controls.size()), button,
                   [&](int i) { return frame.controls[static_cast<std::size_t>(i)].title; })
                >= 0;
        if (!own) {
            if (index < 0 || !sheet->pressButton(index))
                return "the menu has no button " + button;
            return {};
        }
    }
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
        if (auto b = std::dynamic_pointer_cast<kit::Button>(target); b && b->sendAction()) {
            done = true;
            toFirstRowIfTurning(*b);
        }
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
        if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(target); strip && strip->tapTab(control.index)) {
            done = true;
            toFirstRowIfTurning(*strip);
        }
        break;
    case FrameControl::Kind::Tab:
        if (auto bar = std::dynamic_pointer_cast<kit::TabBarController>(target))
            done = bar->tapTab(control.index);
        break;
    }
    return done ? std::string() : button + " does not respond now";
}

ConsoleActions::BarButton ConsoleActions::barButton(bool left)
{
    if (auto why = blocked(); !why.empty())
        return { nullptr, why };
    auto screen = inputScreen();
    if (!screen)
        return { nullptr, "no screen" };
    const auto& item = left ? screen->navigationItem().leftBarButtonItem() : screen->navigationItem().rightBarButtonItem();
    if (!item)
        return { nullptr, left ? "no left bar button here" : "no right bar button here" };
    return { item, {} };
}

std::string ConsoleActions::pressBarButton(bool left)
{
    auto [item, why] = barButton(left);
    if (!item)
        return why;
    return item->sendAction() ? std::string() : item->displayTitle() + " does not respond now";
}

std::string ConsoleActions::pressBarButtonByKey(bool left)
{
    auto [item, why] = barButton(left);
    if (!item)
        return why;
    // A bar of several buttons (the composer's "+" and Send) offers those
    // that are neither sending nor cancelling.
    const auto items = barItems(item);
    std::string kept;
    for (const auto& candidate : items) {
        const std::string title = candidate->displayTitle();
        if (title == kit::localized("Send") || title == kit::localized("Post"))
            kept = "s sends: " + std::string(left ? "[" : "]") + " never does";
        else if (title == kit::localized("Cancel"))
            kept = "Esc cancels: " + std::string(left ? "[" : "]") + " never does";
        else
            return candidate->sendAction() ? std::string() : title + " does not respond now";
    }
    return kept;
}

std::string ConsoleActions::field(int field, const std::optional<std::string>& value)
{
    const auto& fields = presenter_.frame().fields;
    if (field < 1 || field > static_cast<int>(fields.size()))
        return fields.empty() ? "no fields here" : "no field " + std::to_string(field) + " (fields 1 to " + std::to_string(fields.size()) + ")";
    auto view = fields[static_cast<std::size_t>(field - 1)].lock();
    if (!view)
        return "the field is gone; look again";
    // A field or a text of lines takes the keyboard, and the value over
    // what it held.
    auto typeInto = [&](auto& input, const char* notTaking, const char* refusing) -> std::string {
        if (!input.isFirstResponder() && !input.tap())
            return notTaking;
        if (value && !TextInput::of(view)->replaceAll(*value))
            return refusing;
        if (value)
            presenter_.noteTyped(view);
        return {};
    };
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(view))
        return typeInto(*text, "the field does not take input", "the field refused the text");
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(view))
        return typeInto(*editor, "the text does not take input", "the text refused the input");
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(view)) {
        if (!bar->isFirstResponder() && !bar->tap())
            return "the search field does not take input";
        if (value && !bar->setTextByUser(*value))
            return "the search field refused the text";
        return {};
    }
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(view)) {
        if (value && ((lower(*value) == "on") == toggle->isOn()))
            return {};
        return toggle->toggle() ? std::string() : "the switch is off limits";
    }
    // A button drawn as a field (a launcher tile) is pressed.
    if (auto button = std::dynamic_pointer_cast<kit::Button>(view))
        return button->sendAction() ? std::string() : button->currentTitle() + " does not respond now";
    if (!value)
        return "say what to choose: field " + std::to_string(field) + " TITLE";
    if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(view)) {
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
        int index = findTitle(static_cast<int>(items.size()), *value, [&](int i) { return items[static_cast<std::size_t>(i)]->title(); });
        // A page strip is chosen by its page's number, its first tab being "Page 1".
        if (index < 0)
            index = findTitle(static_cast<int>(items.size()), *value, [&](int i) {
                const std::string& title = items[static_cast<std::size_t>(i)]->title();
                return title.substr(title.find_last_of(' ') == std::string::npos ? 0 : title.find_last_of(' ') + 1);
            });
        if (index < 0)
            return "no tab " + *value;
        if (!strip->tapTab(index))
            return "the tab " + *value + " cannot be chosen";
        toFirstRowIfTurning(*strip);
        return {};
    }
    if (auto picker = std::dynamic_pointer_cast<kit::PickerView>(view)) {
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
    if (isEditing() && !canType())
        return blocked();
    noteTyped();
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
    auto input = TextInput::of(kit::View::firstResponder());
    if (!input)
        return "no field has the keyboard";
    noteTyped();
    return input->eraseBackward() ? std::string() : "nothing to erase";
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
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(responder))
        return bar->pressSearch() ? std::string() : "the search did not start";
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(responder)) {
        noteTyped();
        return editor->type("\n") ? std::string() : "the text refused the line break";
    }
    return "no field has the keyboard";
}

std::string ConsoleActions::leaveField()
{
    if (isEditing() && !canType())
        return blocked();
    auto responder = kit::View::firstResponder();
    if (!responder)
        return "no field has the keyboard";
    return responder->resignFirstResponder() ? std::string() : "the field keeps the keyboard";
}

std::string ConsoleActions::send()
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto screen = inputScreen();
    if (auto composer = std::dynamic_pointer_cast<kit::MessageController>(screen))
        return composer->send() ? std::string() : "nothing to send yet: fill in every field and the text";
    if (auto editor = std::dynamic_pointer_cast<kit::PostController>(screen)) {
        editor->post();
        return {};
    }
    if (screen) {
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

namespace {

std::shared_ptr<kit::ImagePickerController> pickerOf(const std::shared_ptr<kit::ViewController>& screen)
{
    if (!screen)
        return nullptr;
    if (auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(screen))
        return picker;
    return std::dynamic_pointer_cast<kit::ImagePickerController>(screen->navigationController());
}

}

bool ConsoleActions::isPickingPicture() const
{
    return blocked().empty() && pickerOf(inputScreen()) != nullptr;
}

std::string ConsoleActions::pickPicture(const std::string& path)
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto picker = pickerOf(inputScreen());
    if (!picker)
        return "no picture picker here (attach a picture first)";
    std::string expanded = path;
    if (expanded == "~" || expanded.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        expanded = std::string(home ? home : "") + expanded.substr(1);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(expanded, ec))
        return "no picture file " + path;
    if (::access(expanded.c_str(), R_OK) != 0)
        return "cannot read " + path;
    // Only the bytes say what a file is: JPEG, PNG and GIF decode, nothing else does.
    auto picture = kit::Image::fromFile(expanded);
    if (!picture)
        return path + " is not a JPEG, PNG or GIF picture";
    // The forum gets the picture under its file's name, as a library pick does.
    return picker->pick(*picture, std::nullopt, std::filesystem::path(expanded).filename().string()) ? std::string()
                                                                                                  : "the picker takes no picture now";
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

std::string ConsoleActions::deleteRow(std::optional<int> row)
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
    auto object = t->objectAtIndexPath(indexPath);
    // As a swipe only shows the Delete button: the second press deletes.
    if (object && swipedTable == t && swipedObject == object)
        return t->userDeletesRow(indexPath) ? std::string() : "that row cannot be deleted";
    std::string what = "row " + std::to_string(presenter_.frame().numberOfRow(indexPath));
    if (auto item = std::dynamic_pointer_cast<kit::TableItem>(object)) {
        std::string text(kit::trim(item->displayText()));
        if (auto nl = text.find('\n'); nl != std::string::npos)
            text.erase(nl);
        if (!text.empty())
            what = "\"" + TextLine(text).slice(0, 24).plain() + (TextLine::columns(text) > 24 ? "...\"" : "\"");
    }
    swipedTable_ = t;
    swipedObject_ = object;
    return "delete " + what + "? Once more deletes it; anything else keeps it";
}

void ConsoleActions::forgetPending()
{
    swipedTable_.reset();
    swipedObject_.reset();
}

std::string ConsoleActions::tapPostBody(std::optional<int> row)
{
    std::shared_ptr<kit::TableView> t;
    kit::IndexPath indexPath;
    if (auto why = rowToActOn(row, t, indexPath); !why.empty())
        return why;
    t->scrollToRowAtIndexPath(indexPath, kit::TableViewScrollPosition::None, false);
    auto post = std::dynamic_pointer_cast<cq::PostTableItemCell>(t->cellForRowAtIndexPath(indexPath));
    auto body = post ? post->postBodyLabel() : nullptr;
    if (!body || body->isHidden())
        return "no post in that row";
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

std::string ConsoleActions::turnPage(int direction)
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto t = table();
    // Without a list's pager, a screen's own Previous and Next (the photo
    // browser's) turn it.
    const std::string step = kit::localized(direction > 0 ? "Next" : "Previous");
    const bool stepper = showsStep(step);
    if (!t || !hasPages()) {
        if (stepper)
            return press(step);
        if (t && hasLoadMore())
            return direction > 0 ? loadMore() : "this list grows at its end: n loads more of it";
        return t ? "no pages here: the list shows all it has" : "no list with pages here";
    }
    const std::string wanted = kit::localized(direction > 0 ? "Next Page" : "Previous Page");
    // The pager is the last such row; a list may show it at its top too.
    for (int s = t->numberOfSections() - 1; s >= 0; --s) {
        for (int r = t->numberOfRowsInSection(s) - 1; r >= 0; --r) {
            const kit::IndexPath p { s, r };
            auto object = t->objectAtIndexPath(p);
            auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(object);
            if (!item)
                continue;
            const std::optional<std::string>* titles[] = { &item->lButtonText(), &item->cButtonText(), &item->rButtonText() };
            for (int side = 0; side < 3; ++side) {
                if (!*titles[side] || **titles[side] != wanted)
                    continue;
                auto cell = t->cellForRowAtIndexPath(p);
                if (!cell)
                    cell = presenter_.cells().cellFor(*t, p, object);
                auto pager = std::dynamic_pointer_cast<cq::ButtonTableItemCell>(cell);
                const std::shared_ptr<kit::Button> button = !pager ? nullptr
                    : side == 0                                   ? pager->leftButton()
                    : side == 1                                   ? pager->centerButton()
                                                                  : pager->rightButton();
                if (!button || !button->sendAction())
                    return wanted + " does not respond now";
                toFirstRowIfTurning(*button);
                return {};
            }
        }
    }
    return direction > 0 ? "no next page" : "no previous page";
}

std::string ConsoleActions::loadMore()
{
    auto t = table();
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
                cell = presenter_.cells().cellFor(*t, p, object);
            auto row = std::dynamic_pointer_cast<cq::ButtonTableItemCell>(cell);
            auto button = row ? row->centerButton() : nullptr;
            // The cursor goes to the row, where the first new one comes:
            // what was loaded shows, not the top of the list again.
            presenter_.cursors().setCursor(t, p);
            if (!button || !button->sendAction())
                return *item->cButtonText() + " does not respond now";
            return {};
        }
    }
    return "nothing more to load";
}

bool ConsoleActions::showsStep(const std::string& title) const
{
    const auto& controls = presenter_.frame().controls;
    return std::any_of(controls.begin(), controls.end(), [&](const FrameControl& c) {
        return c.title == title && (c.kind == FrameControl::Kind::Button || c.kind == FrameControl::Kind::BarButton);
    });
}

bool ConsoleActions::hasSteps() const
{
    return blocked().empty() && (showsStep(kit::localized("Next")) || showsStep(kit::localized("Previous")));
}

bool ConsoleActions::hasLoadMore() const
{
    auto t = table();
    if (!t)
        return false;
    for (int s = t->numberOfSections() - 1; s >= 0; --s) {
        const int rows = t->numberOfRowsInSection(s);
        for (int r = rows - 1; r >= std::max(0, rows - 3); --r)
            if (auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(t->objectAtIndexPath({ s, r })); item && isLoadMore(item->cButtonText()))
                return true;
    }
    return false;
}

bool ConsoleActions::hasPages() const
{
    auto t = table();
    if (!t)
        return false;
    // The pager sits among the last rows (an ad may follow it), or first.
    for (int s = 0; s < t->numberOfSections(); ++s) {
        const int rows = t->numberOfRowsInSection(s);
        for (int r = 0; r < rows; ++r) {
            if (r == 3 && rows > 6)
                r = rows - 3;
            auto item = std::dynamic_pointer_cast<cq::ButtonTableItem>(t->objectAtIndexPath({ s, r }));
            if (item && ((item->lButtonText() && isPageTurn(*item->lButtonText())) || (item->rButtonText() && isPageTurn(*item->rButtonText()))))
                return true;
        }
    }
    return false;
}

void ConsoleActions::toFirstRowIfTurning(const kit::Object& control)
{
    bool turning = dynamic_cast<const kit::TabStrip*>(&control) != nullptr;
    if (auto button = dynamic_cast<const kit::Button*>(&control))
        turning = isPageTurn(button->currentTitle());
    auto t = table();
    if (!turning || !t)
        return;
    // The stored row is brought to the nearest real one when the page comes.
    presenter_.cursors().setCursor(t, kit::IndexPath { 0, 0 });
    pageTurned_ = true;
}

bool ConsoleActions::showsWebPage() const
{
    return blocked().empty() && std::dynamic_pointer_cast<cq::LKWebController>(inputScreen()) != nullptr;
}

std::string ConsoleActions::openPageInBrowser()
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto page = std::dynamic_pointer_cast<cq::LKWebController>(inputScreen());
    if (!page)
        return "no web page here";
    const std::string url = page->URL();
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return "this page has no web address to hand on";
    const auto& action = page->actionButton();
    if (!action || !action->sendAction() || !page->actionSheet())
        return "the page's menu does not open now";
    // The button by its part in the sheet, which the page knows: a new title
    // for it changes nothing here.
    if (!page->actionSheet()->pressButton(page->openInBrowserButtonIndex()))
        return "the page cannot be handed on now";
    return {};
}

std::string ConsoleActions::openURL(const std::string& url)
{
    if (auto why = blocked(); !why.empty())
        return why;
    auto navigator = kit::Navigator::global();
    if (navigator->open(url))
        return {};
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
    if (!target.follow && target.url.empty())
        return "link " + std::to_string(link) + " is above the screen: move up to it";
    if (target.follow) {
        // A copy: the tap may lead to a new frame.
        const auto follow = target.follow;
        return follow(presenter_.frame().table.lock());
    }
    if (auto page = target.webView.lock())
        return page->tapLink(target.url) ? std::string() : "the page did not follow the link";
    return kit::Navigator::global()->openFromContent(target.url) ? std::string() : "the link " + target.url + " does not open here";
}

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

bool ConsoleActions::closeTop(std::string& result)
{
    result.clear();
    forgetPending();
    const auto& frame = presenter_.frame();
    if (!frame.alert.expired() || !frame.sheet.expired()) {
        result = cancel();
        return true;
    }
    auto& window = presenter_.window();
    if (auto popover = window.topPopover()) {
        popover->tapOutside();
        return true;
    }
    if (window.modalViewControllers().empty()) {
        result = "nothing to close here";
        return false;
    }
    // A form on top closes as its Cancel button would close it.
    if (auto screen = inputScreen()) {
        for (const auto& item : { screen->navigationItem().leftBarButtonItem(), screen->navigationItem().rightBarButtonItem() }) {
            if (item && item->displayTitle() == kit::localized("Cancel")) {
                if (!item->sendAction())
                    result = item->displayTitle() + " does not respond now";
                return true;
            }
        }
    }
    window.modalViewControllers().back()->dismissModalViewController(true);
    return true;
}

bool ConsoleActions::closingDropsText() const
{
    if (!blocked().empty() || presenter_.window().topPopover())
        return false;
    auto editor = std::dynamic_pointer_cast<kit::PostController>(inputScreen());
    if (!editor || kit::trim(editor->text()).empty())
        return false;
    for (const auto& input : presenter_.typedInputs())
        if (input == editor->textView())
            return true;
    return false;
}

bool ConsoleActions::leaveScreen(std::string& result)
{
    if (closeTop(result))
        return true;
    result = back();
    return result.empty();
}

std::string ConsoleActions::focusField(int field)
{
    const auto& fields = presenter_.frame().fields;
    if (field < 1 || field > static_cast<int>(fields.size()))
        return fields.empty() ? "no fields here" : "no field " + std::to_string(field) + " (fields 1 to " + std::to_string(fields.size()) + ")";
    auto view = fields[static_cast<std::size_t>(field - 1)].lock();
    if (!view)
        return "the field is gone; look again";
    // The mark stays on a text input once the keyboard leaves it: e writes
    // it in the editor, Enter types into it again.
    presenter_.setFocus(view);
    // The cursor goes to the field's row: it shows, and so do the rows
    // after it (a long list draws those near the cursor), with the fields
    // the next Tab goes to.
    cursorToRowOf(*view);
    if (isEditable(*view))
        return this->field(field);
    // Other controls are only marked: Tab never changes one.
    if (auto current = kit::View::firstResponder(); current && isEditable(*current) && !current->resignFirstResponder())
        return "the field keeps the keyboard";
    return {};
}

int ConsoleActions::fieldFurtherDown()
{
    auto t = table();
    if (!t)
        return 0;
    std::vector<std::shared_ptr<kit::View>> known;
    for (const auto& field : presenter_.frame().fields)
        if (auto view = field.lock())
            known.push_back(std::move(view));
    const auto cursor = presenter_.cursors().cursorFor(*t);
    for (;;) {
        const auto& frame = presenter_.frame();
        int last = 0;
        for (const auto& row : frame.rows)
            last = std::max(last, row.number);
        const auto below = last > 0 ? frame.indexPathOfRow(last + 1) : std::nullopt;
        if (!below)
            break;
        presenter_.cursors().setCursor(t, *below);
        const auto& drawn = presenter_.render();
        for (std::size_t i = 0; i < drawn.fields.size(); ++i) {
            auto view = drawn.fields[i].lock();
            if (view && std::find(known.begin(), known.end(), view) == known.end())
                return static_cast<int>(i) + 1;
        }
    }
    // None: the cursor stays where it was.
    if (cursor)
        presenter_.cursors().setCursor(t, *cursor);
    presenter_.render();
    return 0;
}

void ConsoleActions::cursorToRowOf(const kit::View& view)
{
    auto t = table();
    if (!t)
        return;
    std::optional<kit::IndexPath> at;
    for (auto v = view.superview(); v && !at; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<kit::TableViewCell>(v))
            at = t->indexPathForCell(*cell);
    for (const auto& row : presenter_.frame().rows) {
        if (at)
            break;
        auto item = std::dynamic_pointer_cast<kit::TableControlItem>(t->objectAtIndexPath(row.indexPath));
        if (item && item->control().get() == &view)
            at = row.indexPath;
    }
    if (!at || !t->isValid(*at))
        return;
    presenter_.cursors().setCursor(t, *at);
    t->scrollToRowAtIndexPath(*at, kit::TableViewScrollPosition::None, false);
}

std::vector<std::shared_ptr<kit::Object>> ConsoleActions::tabStops() const
{
    const auto& frame = presenter_.frame();
    std::vector<std::shared_ptr<kit::Object>> stops;
    for (const auto& field : frame.fields)
        if (auto view = field.lock())
            stops.push_back(std::move(view));
    for (const auto& control : frame.controls) {
        auto target = control.target.lock();
        bool on = false;
        if (auto button = std::dynamic_pointer_cast<kit::Button>(target); control.kind == FrameControl::Kind::Button && button)
            on = button->isEnabled();
        else if (auto item = std::dynamic_pointer_cast<kit::BarButtonItem>(target); control.kind == FrameControl::Kind::BarButton && item)
            on = item->isEnabled();
        if (on && std::find(stops.begin(), stops.end(), target) == stops.end())
            stops.push_back(std::move(target));
    }
    return stops;
}

std::string ConsoleActions::focusNextField(int direction)
{
    const auto stops = tabStops();
    if (stops.empty())
        return "no fields here";
    const int count = static_cast<int>(stops.size());
    std::shared_ptr<kit::Object> current = presenter_.focusedObject();
    if (auto typing = kit::View::firstResponder(); typing && isEditable(*typing))
        current = typing;
    int at = direction > 0 ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (current && stops[static_cast<std::size_t>(i)] == current)
            at = i;
    const int nextAt = ((at + direction) % count + count) % count;
    // Past the last field drawn, a long list may hold more further down
    // (it draws only the rows near the cursor): they come before the buttons.
    const int drawnFields = static_cast<int>(presenter_.frame().fields.size());
    if (direction > 0 && (nextAt <= at || nextAt >= drawnFields))
        if (const int further = fieldFurtherDown(); further > 0)
            return focusField(further);
    const auto& next = stops[static_cast<std::size_t>(nextAt)];
    const auto& fields = presenter_.frame().fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].lock() == next)
            return focusField(static_cast<int>(i) + 1);
    // A button is only marked; the field being typed in lets go of the keyboard.
    presenter_.setFocus(next);
    if (auto typing = kit::View::firstResponder(); typing && isEditable(*typing) && !typing->resignFirstResponder())
        return "the field keeps the keyboard";
    return {};
}

std::string ConsoleActions::focusNextTextField(int direction)
{
    std::vector<std::shared_ptr<kit::View>> inputs;
    for (const auto& field : presenter_.frame().fields)
        if (auto view = field.lock(); view && isEditable(*view) && view->canBecomeFirstResponder())
            inputs.push_back(std::move(view));
    auto typing = kit::View::firstResponder();
    const auto at = std::find(inputs.begin(), inputs.end(), typing);
    if (inputs.empty() || (inputs.size() == 1 && at != inputs.end()))
        return "the only text here: Esc leaves it";
    const int count = static_cast<int>(inputs.size());
    const int from = at == inputs.end() ? (direction > 0 ? -1 : count) : static_cast<int>(at - inputs.begin());
    const auto& next = inputs[static_cast<std::size_t>(((from + direction) % count + count) % count)];
    const auto& fields = presenter_.frame().fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].lock() == next)
            return focusField(static_cast<int>(i) + 1);
    return "the text input is gone; look again";
}

bool ConsoleActions::activateFocus(std::string& result)
{
    result.clear();
    auto marked = presenter_.focusedObject();
    const auto stops = tabStops();
    if (!marked || std::find(stops.begin(), stops.end(), marked) == stops.end())
        return false;
    if (auto item = std::dynamic_pointer_cast<kit::BarButtonItem>(marked)) {
        if (!item->sendAction())
            result = item->displayTitle() + " does not respond now";
        return true;
    }
    auto view = std::dynamic_pointer_cast<kit::View>(marked);
    if (!view)
        return false;
    if (isEditable(*view)) {
        if (!view->isFirstResponder() && !view->becomeFirstResponder())
            result = "the field does not take input";
    } else if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(view)) {
        if (!toggle->toggle())
            result = "the switch is off limits";
    } else if (stepChoice(1, result)) {
        return true;
    } else if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) {
        if (!button->sendAction())
            result = button->currentTitle() + " does not respond now";
        else
            toFirstRowIfTurning(*button);
    } else {
        return false;
    }
    return true;
}

bool ConsoleActions::stepChoice(int direction, std::string& result)
{
    result.clear();
    auto marked = presenter_.focusedObject();
    const auto stops = tabStops();
    if (!marked || std::find(stops.begin(), stops.end(), marked) == stops.end())
        return false;
    auto view = std::dynamic_pointer_cast<kit::View>(marked);
    auto step = [direction](int index, int n) {
        if (index < 0)
            return direction > 0 ? 0 : n - 1;
        return ((index + direction) % n + n) % n;
    };
    if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(view)) {
        const int n = segments->numberOfSegments();
        if (n > 0 && !segments->tapSegment(step(segments->selectedSegmentIndex(), n)))
            result = "that choice is off limits";
    } else if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(view)) {
        const int n = static_cast<int>(strip->items().size());
        if (n > 0 && !strip->tapTab(step(strip->selectedTabIndex(), n)))
            result = "that tab cannot be chosen";
        else
            toFirstRowIfTurning(*strip);
    } else if (auto picker = std::dynamic_pointer_cast<kit::PickerView>(view)) {
        const int n = picker->numberOfComponents() > 0 ? picker->numberOfRowsInComponent(0) : 0;
        if (n > 0 && !picker->spinTo(step(picker->selectedRowInComponent(0), n), 0))
            result = "that choice is off limits";
    } else {
        return false;
    }
    return true;
}

bool ConsoleActions::isSecureField(int field) const
{
    std::shared_ptr<kit::View> view;
    if (field == 0) {
        view = kit::View::firstResponder();
    } else {
        const auto& fields = presenter_.frame().fields;
        if (field >= 1 && field <= static_cast<int>(fields.size()))
            view = fields[static_cast<std::size_t>(field - 1)].lock();
    }
    auto text = std::dynamic_pointer_cast<kit::TextField>(view);
    return text && text->isSecure();
}

std::string ConsoleActions::showingTabWithPath(int tab) const
{
    for (const auto& c : presenter_.frame().controls) {
        if (c.kind != FrameControl::Kind::Tab || c.index != tab - 1)
            continue;
        auto bar = std::dynamic_pointer_cast<kit::TabBarController>(c.target.lock());
        if (!bar || bar->selectedIndex() != c.index)
            return {};
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(bar->selectedViewController());
        return nav && nav->viewControllers().size() > 1 ? c.title : std::string();
    }
    return {};
}

std::vector<ConsoleActions::BarKey> ConsoleActions::barKeys() const
{
    std::vector<BarKey> out;
    auto screen = inputScreen();
    if (!screen || !blocked().empty())
        return out;
    for (bool left : { true, false }) {
        const auto& item = left ? screen->navigationItem().leftBarButtonItem() : screen->navigationItem().rightBarButtonItem();
        if (!item || item->isSpace())
            continue;
        for (const auto& one : barItems(item)) {
            BarKey key { one->displayTitle(), BarKey::Role::Other, left };
            if (key.title == kit::localized("Send") || key.title == kit::localized("Post") || key.title == kit::localized("Done"))
                key.role = BarKey::Role::Send;
            else if (key.title == kit::localized("Cancel"))
                key.role = BarKey::Role::Cancel;
            if (!key.title.empty())
                out.push_back(std::move(key));
        }
    }
    return out;
}

namespace {

// The screen whose view holds `view`, among those the window holds, or null.
std::shared_ptr<kit::ViewController> screenHolding(const std::shared_ptr<kit::ViewController>& vc, const kit::View& view)
{
    if (!vc)
        return nullptr;
    std::vector<std::shared_ptr<kit::ViewController>> inner;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(vc))
        inner = nav->viewControllers();
    else if (auto tabs = std::dynamic_pointer_cast<kit::TabBarController>(vc))
        inner = tabs->viewControllers();
    else
        inner = vc->visibleChildren();
    for (const auto& child : inner)
        if (auto found = screenHolding(child, view))
            return found;
    if (vc->isViewLoaded() && (vc->view().get() == &view || view.isDescendantOf(vc->view().get())))
        return vc;
    return nullptr;
}

}

std::string ConsoleActions::unsentText() const
{
    auto& window = presenter_.window();
    for (const auto& view : presenter_.typedInputs()) {
        auto input = TextInput::of(view);
        if (!input || input->isSecure() || kit::trim(input->text()).empty())
            continue;
        std::shared_ptr<kit::ViewController> screen;
        for (const auto& modal : window.modalViewControllers())
            if (!screen)
                screen = screenHolding(modal, *view);
        if (!screen)
            screen = screenHolding(window.rootViewController(), *view);
        if (auto popover = window.topPopover(); !screen && popover)
            screen = screenHolding(popover->contentViewController(), *view);
        // A message's header fields count; other one-line fields (a name to
        // sign in with, words to search for) are no writing to lose.
        if (!screen || (!input->isMultiline() && !std::dynamic_pointer_cast<kit::MessageController>(screen)))
            continue;
        std::string title = screen->navigationItem().title().empty() ? screen->title() : screen->navigationItem().title();
        if (title.empty() && std::dynamic_pointer_cast<kit::PostController>(screen))
            title = kit::localized("Caption");
        return title.empty() ? "the text you typed" : "the text of \"" + title + "\"";
    }
    return {};
}

void ConsoleActions::noteTyped()
{
    auto responder = kit::View::firstResponder();
    if (responder && isEditable(*responder))
        presenter_.noteTyped(responder);
}

bool ConsoleActions::isOnFirstScreen() const
{
    auto& window = presenter_.window();
    const auto& frame = presenter_.frame();
    if (!frame.alert.expired() || !frame.sheet.expired() || window.topPopover() || !window.modalViewControllers().empty())
        return false;
    auto nav = window.visibleNavigationController();
    return !nav || nav->viewControllers().size() <= 1;
}

std::shared_ptr<kit::View> ConsoleActions::fieldView(int field) const
{
    const auto& fields = presenter_.frame().fields;
    if (field < 1 || field > static_cast<int>(fields.size()))
        return nullptr;
    return fields[static_cast<std::size_t>(field - 1)].lock();
}

std::shared_ptr<kit::View> ConsoleActions::rowField() const
{
    const auto& frame = presenter_.frame();
    auto t = table();
    const auto indexPath = frame.indexPathOfRow(frame.cursor);
    if (!t || !indexPath || !t->isValid(*indexPath))
        return nullptr;
    auto object = t->objectAtIndexPath(*indexPath);
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object))
        control = item->control();
    return TextInput::of(control) ? control : nullptr;
}

std::string ConsoleActions::editField(const std::shared_ptr<kit::View>& field, const EditorRun& runEditor)
{
    auto input = TextInput::of(field);
    if (!input)
        return "only text can be written in the editor";
    if (input->isSecure())
        return "a password is not written out to an editor";
    if (isEditing() && !canType())
        return blocked();
    // The editor's file ends in one line break more than the text, which
    // comes off again: a text keeps its own breaks, even a quote's blank
    // lines before the reply.
    auto result = runEditor(input->text());
    if (!result.text)
        return result.error;
    std::string text = std::move(*result.text);
    if (!input->isMultiline()) {
        for (auto& c : text)
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
    }
    if (!input->replaceAll(text))
        return "the field refused the text";
    presenter_.noteTyped(field);
    // Back to moving about: the text is written.
    if (field->isFirstResponder())
        field->resignFirstResponder();
    return {};
}

}
