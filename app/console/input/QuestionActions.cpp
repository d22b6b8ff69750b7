/*
 * Answers the question in front, an alert or an action sheet: it works out which button keeps
 * things as they were, which control accepts, and how to move among the question's fields. shown()
 * prefers the frame's alert over its sheet, and the other methods start either from that prompt or
 * from the frame's fields and controls, through ConsoleActions' fields and screen helpers. The
 * title methods give text for the key line. keep, accept, step, pickField and pressButton carry
 * out the keys and return text for the status line.
 */
#include "console/input/QuestionActions.h"

#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/PickerView.h"

namespace console {

QuestionActions::QuestionActions(ConsoleActions& actions)
    : actions_(actions)
{
}

std::shared_ptr<kit::ButtonPrompt> QuestionActions::shown() const
{
    const auto& frame = actions_.frame();
    if (auto alert = frame.alert.lock())
        return alert;
    return frame.sheet.lock();
}

bool QuestionActions::hasFields() const
{
    // Only an alert with a non-default style counts as having fields; a sheet never does.
    auto alert = std::dynamic_pointer_cast<kit::AlertView>(shown());
    return alert && alert->alertViewStyle() != kit::AlertView::Style::Default;
}

bool QuestionActions::hasOnlyButton(const kit::ButtonPrompt& prompt) const
{
    // A lone button on an alert with no fields counts as keeping, since pressing it loses nothing.
    return dynamic_cast<const kit::AlertView*>(&prompt) && prompt.numberOfButtons() == 1 && !hasFields();
}

int QuestionActions::keepingButton(const kit::ButtonPrompt& prompt) const
{
    // The order is: a lone alert button, then the prompt's cancel index, then a button titled with
    // the localized "No" or "Cancel"; -1 when none of these exists. For example, buttons "Delete"
    // and "Cancel" with no cancel index give 1.
    if (hasOnlyButton(prompt))
        return 0;
    if (prompt.cancelButtonIndex() >= 0)
        return prompt.cancelButtonIndex();
    for (const char* keep : { "No", "Cancel" }) {
        const int index = prompt.indexOfButtonWithTitle(kit::localized(keep));
        if (index >= 0)
            return index;
    }
    return -1;
}

int QuestionActions::ownControl(const std::string& title) const
{
    const auto& controls = actions_.frame().controls;
    // Index of the frame control titled `title`, or a negative value that callers treat as absent.
    return ConsoleActions::findTitle(static_cast<int>(controls.size()), title, [&](int i) { return controls[static_cast<std::size_t>(i)].title; });
}

std::string QuestionActions::keepingTitle() const
{
    auto prompt = shown();
    if (!prompt)
        return {};
    const int keep = keepingButton(*prompt);
    if (keep >= 0)
        return prompt->buttonTitleAtIndex(keep);
    // Without a button that keeps, a sheet is left by its own Cancel, else
    // as a tap beside it leaves it.
    if (std::dynamic_pointer_cast<kit::ActionSheet>(prompt)) {
        if (const int cancel = ownControl(kit::localized("Cancel")); cancel >= 0)
            return actions_.frame().controls[static_cast<std::size_t>(cancel)].title;
        return "close";
    }
    return {};
}

bool QuestionActions::isChooser() const
{
    auto prompt = shown();
    // A sheet with no buttons but with fields, for example one holding a wheel.
    return std::dynamic_pointer_cast<kit::ActionSheet>(prompt) && prompt->numberOfButtons() == 0 && !actions_.frame().fields.empty();
}

std::string QuestionActions::acceptingTitle() const
{
    if (auto marked = actions_.fields().marked()) {
        // A wheel marked turns; its Done takes the choice.
        if (!std::dynamic_pointer_cast<kit::PickerView>(marked)) {
            const auto title = actions_.fields().titleOf(marked);
            return title.empty() ? "press it" : title;
        }
    }
    const int done = ownControl(kit::localized("Done"));
    return done >= 0 ? actions_.frame().controls[static_cast<std::size_t>(done)].title : std::string();
}

std::string QuestionActions::accept()
{
    std::string result;
    auto marked = actions_.fields().marked();
    // A marked field other than a wheel is activated first; a marked wheel falls through to Done,
    // as acceptingTitle assumes.
    if (marked && !std::dynamic_pointer_cast<kit::PickerView>(marked) && actions_.fields().activateFocus(result))
        return result;
    if (ownControl(kit::localized("Done")) >= 0)
        return actions_.screen().press(kit::localized("Done"));
    return "Tab to one of its controls, then Enter";
}

std::string QuestionActions::step(int direction)
{
    std::string result;
    // Steps the focused choice if there is one; otherwise focuses the first wheel and steps that.
    // Field numbers count from 1, hence i + 1.
    if (actions_.fields().stepChoice(direction, result))
        return result;
    const auto& fields = actions_.frame().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (std::dynamic_pointer_cast<kit::PickerView>(fields[i].lock())) {
            actions_.fields().focusField(static_cast<int>(i) + 1);
            actions_.fields().stepChoice(direction, result);
            return result;
        }
    }
    return "nothing here to choose from: Tab to a control";
}

std::string QuestionActions::pickField(int field)
{
    auto view = actions_.fields().fieldView(field);
    if (!view)
        return "no field " + std::to_string(field) + " (fields 1 to " + std::to_string(actions_.frame().fields.size()) + ")";
    std::string result = actions_.fields().focusField(field);
    // A non-empty result from focusing is returned as it is. A wheel is only focused, so that
    // later steps turn it; any other field is also activated.
    if (!result.empty() || std::dynamic_pointer_cast<kit::PickerView>(view))
        return result;
    actions_.fields().activateFocus(result);
    return result;
}

std::string QuestionActions::pressButton(int button)
{
    auto prompt = shown();
    if (!prompt)
        return "no question here";
    // Buttons count from 1 up to numberOfButtons and are pressed through the screen by their
    // number as text.
    if (button < 1 || button > prompt->numberOfButtons())
        return "no button " + std::to_string(button) + " (buttons 1 to " + std::to_string(prompt->numberOfButtons()) + ")";
    return actions_.screen().press(std::to_string(button));
}

std::string QuestionActions::keep()
{
    auto prompt = shown();
    if (!prompt)
        return "no question here";
    const int keep = keepingButton(*prompt);
    // With no keeping button, an alert must be answered by number, while a sheet is left by its
    // own Cancel control, or else dismissed with no message.
    if (keep < 0) {
        if (!std::dynamic_pointer_cast<kit::ActionSheet>(prompt))
            return "press one of its buttons by number";
        if (ownControl(kit::localized("Cancel")) >= 0)
            return actions_.screen().press(kit::localized("Cancel"));
        prompt->dismiss();
        return {};
    }
    const bool only = hasOnlyButton(*prompt);
    // A false result leaves the question shown. A lone button's press says nothing, since it only
    // closes the alert.
    if (!prompt->pressButton(keep))
        return "the question stays";
    return only ? std::string() : "kept: nothing was thrown away";
}

}
