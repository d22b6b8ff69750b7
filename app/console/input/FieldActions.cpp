/*
 * Works on the numbered fields of the last frame and on the mark the presenter keeps as its
 * focused object. Field N is frame.fields[N-1], held weakly, so a field can be gone. field acts on
 * one field by its kind: it types a value, flips a switch, presses a button or picks a choice by
 * title or number. focusField moves the mark and the list's cursor to a field, and both Tab moves
 * use it when they land on one. activateFocus and stepChoice then act on whatever is marked.
 */
#include "console/input/FieldActions.h"

#include "console/input/ConsoleActions.h"
#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Text.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

#include <algorithm>
#include <cctype>

namespace console {

namespace {

std::string lowerCase(std::string s)
{
    // Takes its copy by value and lowers it in place. Bytes go through unsigned char because
    // std::tolower takes only values it can hold, or EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isChoice(const kit::Object* object)
{
    // The three kinds whose value is one of several choices, the same kinds stepChoice steps.
    return dynamic_cast<const kit::SegmentedControl*>(object) || dynamic_cast<const kit::TabStrip*>(object)
        || dynamic_cast<const kit::PickerView*>(object);
}

}

FieldActions::FieldActions(ConsoleActions& actions)
    : actions_(actions)
{
}

std::shared_ptr<kit::Object> FieldActions::marked() const
{
    auto mark = actions_.presenter().focusedObject();
    if (!mark)
        return nullptr;
    // The mark counts only while it is one of the frame's tab stops, so a mark left on a control
    // the last frame no longer shows answers null.
    const auto stops = tabStops();
    return std::find(stops.begin(), stops.end(), mark) != stops.end() ? mark : nullptr;
}

bool FieldActions::isChoiceMarked() const
{
    return isChoice(marked().get());
}

void FieldActions::followKeyboard()
{
    // With the keyboard away from any text input, followed_ is cleared. Coming back to the same
    // field later then counts as a new arrival and moves the cursor again.
    auto typing = kit::View::firstResponder();
    if (!typing || !ConsoleActions::isTextInput(*typing)) {
        followed_.reset();
        return;
    }
    // Once for each field the keyboard goes to: the cursor may move on
    // from it while it keeps the keyboard (a long text read line by line).
    if (followed_.lock() == typing)
        return;
    // A text input the frame does not number is not recorded, so the check is made again on the
    // next call.
    const auto& fields = actions_.frame().fields;
    if (std::none_of(fields.begin(), fields.end(), [&](const auto& f) { return f.lock() == typing; }))
        return;
    followed_ = typing;
    actions_.presenter().setFocus(typing);
    cursorToRowOf(*typing);
}

// Field numbers start at 1, as drawn. With three fields, 5 answers null and "no field 5 (fields 1
// to 3)". `why` is written only when null is answered.
std::shared_ptr<kit::View> FieldActions::numbered(int field, std::string& why) const
{
    const auto& fields = actions_.frame().fields;
    if (field < 1 || field > static_cast<int>(fields.size())) {
        why = fields.empty() ? "no fields here" : "no field " + std::to_string(field) + " (fields 1 to " + std::to_string(fields.size()) + ")";
        return nullptr;
    }
    auto view = fields[static_cast<std::size_t>(field - 1)].lock();
    if (!view)
        why = "the field is gone; look again";
    return view;
}

std::string FieldActions::nameOf(const std::shared_ptr<kit::View>& field) const
{
    // A caption written as a label ("To:") is named without its colon: the
    // key line puts one behind the name.
    auto named = [](std::string_view name) { return std::string(kit::trim(kit::trim(name), ":")); };
    if (!field)
        return "the field";
    // What the screen shows as the field's name: the caption of its row in a
    // form, else the label on its line before it. A placeholder says what to
    // type ("Separate recipients with ;"), not what the field is: it names
    // the field only when nothing else does.
    if (auto t = actions_.table()) {
        // Only the frame's rows are searched, so a field in a row that was not drawn falls through
        // to its label and placeholder.
        for (const auto& row : actions_.frame().rows) {
            auto item = std::dynamic_pointer_cast<kit::TableControlItem>(t->objectAtIndexPath(row.indexPath));
            if (item && item->control() == field && !named(item->caption()).empty())
                return named(item->caption());
        }
    }
    if (auto label = labelBefore(*field); !named(label).empty())
        return named(label);
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(field); text && !named(text->placeholder()).empty())
        return named(text->placeholder());
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(field))
        return named(bar->placeholder()).empty() ? "the search field" : named(bar->placeholder());
    return std::dynamic_pointer_cast<kit::TextView>(field) ? "the text" : "the field";
}

// Looks only among the field's siblings: visible labels with text, on its line, whose right edge
// is at most half a point past its left edge. Of those, the one furthest right is taken. With the
// field at x 100, labels at x 0 (width 40) and x 50 (width 45) both qualify, and the one at 50 is
// taken.
std::string FieldActions::labelBefore(const kit::View& field)
{
    auto parent = field.superview();
    if (!parent)
        return {};
    const kit::Rect& f = field.frame();
    const kit::Label* nearest = nullptr;
    for (const auto& sub : parent->subviews()) {
        auto label = dynamic_cast<const kit::Label*>(sub.get());
        if (!label || label->isHidden() || label->text().empty())
            continue;
        const kit::Rect& l = label->frame();
        // On the field's line (their heights overlap) and ending before it starts.
        const bool sameLine = l.y < f.y + f.height && f.y < l.y + l.height;
        if (sameLine && l.x + l.width <= f.x + 0.5 && (!nearest || l.x > nearest->frame().x))
            nearest = label;
    }
    return nearest ? nearest->text() : std::string();
}

std::string FieldActions::titleOf(const std::shared_ptr<kit::Object>& control) const
{
    // The title the frame drew for the control comes first. A button the frame has no title for
    // falls back to its own current title, and anything else to an empty text.
    for (const auto& c : actions_.frame().controls)
        if (c.target.lock() == control && !c.title.empty())
            return c.title;
    auto button = std::dynamic_pointer_cast<kit::Button>(control);
    return button ? button->currentTitle() : std::string();
}

std::string FieldActions::field(int field, const std::optional<std::string>& value)
{
    std::string why;
    auto view = numbered(field, why);
    if (!view)
        return why;
    // A field or a text of lines takes the keyboard, and the value over
    // what it held.
    auto typeInto = [&](auto& input, const char* notTaking, const char* refusing) -> std::string {
        if (!input.isFirstResponder() && !input.tap())
            return notTaking;
        if (value && !TextInput::of(view)->replaceAll(*value))
            return refusing;
        if (value)
            actions_.presenter().noteTyped(view);
        return {};
    };
    if (auto text = std::dynamic_pointer_cast<kit::TextField>(view))
        return typeInto(*text, "the field does not take input", "the field refused the text");
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(view))
        return typeInto(*editor, "the text does not take input", "the text refused the input");
    // The search bar takes the value through setTextByUser and is not reported to the presenter as
    // typed.
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(view)) {
        if (!bar->isFirstResponder() && !bar->tap())
            return "the search field does not take input";
        if (value && !bar->setTextByUser(*value))
            return "the search field refused the text";
        return {};
    }
    if (auto toggle = std::dynamic_pointer_cast<kit::Switch>(view)) {
        // A value sets the switch rather than flipping it: "on" in any case means on, and any
        // other word means off. A switch that is on stays on with "ON" and turns off with "yes".
        // No value flips it.
        if (value && ((lowerCase(*value) == "on") == toggle->isOn()))
            return {};
        return toggle->toggle() ? std::string() : "the switch is off limits";
    }
    // A button drawn as a field (a launcher tile) is pressed.
    if (auto button = std::dynamic_pointer_cast<kit::Button>(view))
        return button->sendAction() ? std::string() : button->currentTitle() + " does not respond now";
    // Every kind below picks one of several choices, so it needs a value to pick by.
    if (!value)
        return "say what to choose: field " + std::to_string(field) + " TITLE";
    if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(view)) {
        // Titles are tried first, then a position counted from 1. With segments Day and Week, "2"
        // picks Week, but a segment titled "2" would win over the position.
        int index = ConsoleActions::findTitle(segments->numberOfSegments(), *value, [&](int i) { return segments->titleForSegment(i); });
        if (index < 0)
            if (auto n = ConsoleActions::number(*value))
                index = *n - 1;
        if (index < 0 || index >= segments->numberOfSegments())
            return "no choice " + *value;
        return segments->tapSegment(index) ? std::string() : "the choice " + *value + " is off limits";
    }
    if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(view)) {
        const auto& items = strip->items();
        int index = ConsoleActions::findTitle(static_cast<int>(items.size()), *value, [&](int i) { return items[static_cast<std::size_t>(i)]->title(); });
        // A page strip is chosen by its page's number, its first tab being "Page 1".
        if (index < 0)
            index = ConsoleActions::findTitle(static_cast<int>(items.size()), *value, [&](int i) {
                const std::string& title = items[static_cast<std::size_t>(i)]->title();
                // Compares the last word of each title: "Page 3" is matched by "3", and a title
                // with no blank is compared whole.
                return title.substr(title.find_last_of(' ') == std::string::npos ? 0 : title.find_last_of(' ') + 1);
            });
        if (index < 0)
            return "no tab " + *value;
        if (!strip->tapTab(index))
            return "the tab " + *value + " cannot be chosen";
        // Runs the list's follow-up for a pressed control, as activateFocus does after a button.
        actions_.lists().afterPress(*strip);
        return {};
    }
    if (auto picker = std::dynamic_pointer_cast<kit::PickerView>(view)) {
        // Components are searched in order, and the first one holding the title is spun. The value
        // cannot name the component.
        for (int c = 0; c < picker->numberOfComponents(); ++c) {
            const int row = ConsoleActions::findTitle(picker->numberOfRowsInComponent(c), *value, [&](int r) { return picker->titleForRow(r, c); });
            if (row >= 0)
                return picker->spinTo(row, c) ? std::string() : "the choice " + *value + " is off limits";
        }
        return "no choice " + *value;
    }
    return "field " + std::to_string(field) + " takes no input";
}

// The mark and the list's cursor move first. A text input then gets the keyboard through field
// with no value, so its text stays as it was. For any other control, a text input still holding
// the keyboard must let go, and one that refuses is reported.
std::string FieldActions::focusField(int field)
{
    std::string why;
    auto view = numbered(field, why);
    if (!view)
        return why;
    // The mark stays on a text input once the keyboard leaves it: e writes
    // it in the editor, Enter types into it again.
    actions_.presenter().setFocus(view);
    // The cursor goes to the field's row: it shows, and so do the rows
    // after it (a long list draws those near the cursor), with the fields
    // the next Tab goes to.
    cursorToRowOf(*view);
    if (ConsoleActions::isTextInput(*view))
        return this->field(field);
    // Other controls are only marked: Tab never changes one.
    if (auto current = kit::View::firstResponder(); current && ConsoleActions::isTextInput(*current) && !current->resignFirstResponder())
        return "the field keeps the keyboard";
    return {};
}

int FieldActions::fieldFurtherDown()
{
    // Moves the list's cursor past the last numbered row and draws again, round after round, until
    // a field shows that the starting frame did not hold. It answers that field's number in the
    // new frame, and the cursor stays where the field was found.
    auto t = actions_.table();
    if (!t)
        return 0;
    // The fields drawn at the start. Any other field drawn later counts as new.
    std::vector<std::shared_ptr<kit::View>> known;
    for (const auto& field : actions_.presenter().frame().fields)
        if (auto view = field.lock())
            known.push_back(std::move(view));
    const auto cursor = actions_.presenter().cursors().cursorFor(*t);
    for (;;) {
        const auto& frame = actions_.presenter().frame();
        int last = 0;
        for (const auto& row : frame.rows)
            last = std::max(last, row.number);
        // A frame with no numbered row, or with no row after its last, ends the search.
        const auto below = last > 0 ? frame.indexPathOfRow(last + 1) : std::nullopt;
        if (!below)
            break;
        actions_.presenter().cursors().setCursor(t, *below);
        const auto& drawn = actions_.presenter().render();
        for (std::size_t i = 0; i < drawn.fields.size(); ++i) {
            auto view = drawn.fields[i].lock();
            if (view && std::find(known.begin(), known.end(), view) == known.end())
                return static_cast<int>(i) + 1;
        }
    }
    // None: the cursor stays where it was.
    if (cursor)
        actions_.presenter().cursors().setCursor(t, *cursor);
    // Drawn again, so the frame matches the cursor as it was.
    actions_.presenter().render();
    return 0;
}

void FieldActions::cursorToRowOf(const kit::View& view)
{
    auto t = actions_.table();
    if (!t)
        return;
    // The row is first found through the cell that holds the view. A control that sits in no cell
    // is found through the item of one of the frame's drawn rows instead.
    std::optional<kit::IndexPath> at;
    for (auto v = view.superview(); v && !at; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<kit::TableViewCell>(v))
            at = t->indexPathForCell(*cell);
    for (const auto& row : actions_.presenter().frame().rows) {
        if (at)
            break;
        auto item = std::dynamic_pointer_cast<kit::TableControlItem>(t->objectAtIndexPath(row.indexPath));
        if (item && item->control().get() == &view)
            at = row.indexPath;
    }
    if (!at || !t->isValid(*at))
        return;
    actions_.presenter().cursors().setCursor(t, *at);
    t->scrollToRowAtIndexPath(*at, kit::TableViewScrollPosition::None, false);
}

std::vector<std::shared_ptr<kit::Object>> FieldActions::tabStops() const
{
    // Live fields come first, in the frame's order, then each enabled button or bar button the
    // frame drew, once, so a button that is already a field is not added again. Other kinds of
    // control and disabled buttons are never stops.
    const auto& frame = actions_.presenter().frame();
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

std::string FieldActions::focusNextField(int direction)
{
    const auto stops = tabStops();
    if (stops.empty())
        return "no fields here";
    const int count = static_cast<int>(stops.size());
    // The text input being typed in outranks the mark when both exist.
    std::shared_ptr<kit::Object> current = actions_.presenter().focusedObject();
    if (auto typing = kit::View::firstResponder(); typing && ConsoleActions::isTextInput(*typing))
        current = typing;
    // From outside the stops, the start sits just before the first (forward) or just after the
    // last (back), so the first step lands on an end.
    int at = direction > 0 ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (current && stops[static_cast<std::size_t>(i)] == current)
            at = i;
    // Wraps both ways: with 4 stops, back from 0 gives ((0 - 1) % 4 + 4) % 4 = 3.
    const int nextAt = ((at + direction) % count + count) % count;
    // Past the last field drawn, a long list may hold more further down
    // (it draws only the rows near the cursor): they come before the buttons.
    const int drawnFields = static_cast<int>(actions_.presenter().frame().fields.size());
    // A forward move that wraps round or leaves the fields for a button first looks further down.
    // With two fields and a button, forward from field 2 gives stop 2, which is not below the 2
    // drawn fields, so fields further down come before the button.
    if (direction > 0 && (nextAt <= at || nextAt >= drawnFields))
        if (const int further = fieldFurtherDown(); further > 0)
            return focusField(further);
    const auto& next = stops[static_cast<std::size_t>(nextAt)];
    // Stops skip gone fields, so a stop's index need not be its field number. The field is looked
    // up again to get the number.
    const auto& fields = actions_.presenter().frame().fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].lock() == next)
            return focusField(static_cast<int>(i) + 1);
    // A button is only marked; the field being typed in lets go of the keyboard.
    actions_.presenter().setFocus(next);
    if (auto typing = kit::View::firstResponder(); typing && ConsoleActions::isTextInput(*typing) && !typing->resignFirstResponder())
        return "the field keeps the keyboard";
    return {};
}

std::string FieldActions::focusNextTextField(int direction)
{
    // Only text inputs that can take the keyboard are stepped through; switches, buttons and
    // choices are passed over.
    std::vector<std::shared_ptr<kit::View>> inputs;
    for (const auto& field : actions_.presenter().frame().fields)
        if (auto view = field.lock(); view && ConsoleActions::isTextInput(*view) && view->canBecomeFirstResponder())
            inputs.push_back(std::move(view));
    auto typing = kit::View::firstResponder();
    const auto at = std::find(inputs.begin(), inputs.end(), typing);
    if (inputs.empty() || (inputs.size() == 1 && at != inputs.end()))
        return "the only text here: Esc leaves it";
    const int count = static_cast<int>(inputs.size());
    // As in focusNextField, from outside the list the first step lands on an end, and the index
    // wraps the same way.
    const int from = at == inputs.end() ? (direction > 0 ? -1 : count) : static_cast<int>(at - inputs.begin());
    const auto& next = inputs[static_cast<std::size_t>(((from + direction) % count + count) % count)];
    const auto& fields = actions_.presenter().frame().fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].lock() == next)
            return focusField(static_cast<int>(i) + 1);
    return "the text input is gone; look again";
}

bool FieldActions::activateFocus(std::string& result)
{
    // Answers true when the mark was handled, with `result` empty when it acted and holding the
    // reason when it did not. It answers false when nothing is marked or the marked control is of
    // a kind it does not handle.
    result.clear();
    auto marked = actions_.presenter().focusedObject();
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
    // Checked in this order: text input, then switch, then a choice control stepped one forward
    // (stepChoice answers false for any other kind), then a button.
    if (ConsoleActions::isTextInput(*view)) {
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
            actions_.lists().afterPress(*button);
    } else {
        return false;
    }
    return true;
}

bool FieldActions::stepChoice(int direction, std::string& result)
{
    result.clear();
    auto marked = actions_.presenter().focusedObject();
    const auto stops = tabStops();
    if (!marked || std::find(stops.begin(), stops.end(), marked) == stops.end())
        return false;
    auto view = std::dynamic_pointer_cast<kit::View>(marked);
    // No selection (-1) starts at the first choice going forward and at the last going back.
    // Otherwise the index wraps: with 3 choices, forward from 2 gives 0.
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
            actions_.lists().afterPress(*strip);
    } else if (auto picker = std::dynamic_pointer_cast<kit::PickerView>(view)) {
        // Only the picker's first component is stepped.
        const int n = picker->numberOfComponents() > 0 ? picker->numberOfRowsInComponent(0) : 0;
        if (n > 0 && !picker->spinTo(step(picker->selectedRowInComponent(0), n), 0))
            result = "that choice is off limits";
    } else {
        return false;
    }
    return true;
}

bool FieldActions::isSecureField(int field) const
{
    std::shared_ptr<kit::View> view;
    // Field 0 asks about whatever has the keyboard now. A number outside the frame's fields, or a
    // gone field, answers false.
    if (field == 0) {
        view = kit::View::firstResponder();
    } else {
        const auto& fields = actions_.presenter().frame().fields;
        if (field >= 1 && field <= static_cast<int>(fields.size()))
            view = fields[static_cast<std::size_t>(field - 1)].lock();
    }
    auto text = std::dynamic_pointer_cast<kit::TextField>(view);
    return text && text->isSecure();
}

std::shared_ptr<kit::View> FieldActions::fieldView(int field) const
{
    // Works like numbered, without a reason: null for a number outside 1 to the count, or for a
    // gone field.
    const auto& fields = actions_.presenter().frame().fields;
    if (field < 1 || field > static_cast<int>(fields.size()))
        return nullptr;
    return fields[static_cast<std::size_t>(field - 1)].lock();
}

std::shared_ptr<kit::View> FieldActions::rowField() const
{
    const auto& frame = actions_.presenter().frame();
    auto t = actions_.table();
    // Takes the row under the frame's cursor. Its object is either a control itself or an item
    // that holds one, and it counts only when TextInput accepts it.
    const auto indexPath = frame.indexPathOfRow(frame.cursor);
    if (!t || !indexPath || !t->isValid(*indexPath))
        return nullptr;
    auto object = t->objectAtIndexPath(*indexPath);
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object))
        control = item->control();
    return TextInput::of(control) ? control : nullptr;
}

}
