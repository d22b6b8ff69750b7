#include "console/input/QuestionActions.h"

#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"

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
    auto alert = std::dynamic_pointer_cast<kit::AlertView>(shown());
    return alert && alert->alertViewStyle() != kit::AlertView::Style::Default;
}

bool QuestionActions::hasOnlyButton(const kit::ButtonPrompt& prompt) const
{
    return dynamic_cast<const kit::AlertView*>(&prompt) && prompt.numberOfButtons() == 1 && !hasFields();
}

int QuestionActions::keepingButton(const kit::ButtonPrompt& prompt) const
{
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

std::string QuestionActions::keepingTitle() const
{
    auto prompt = shown();
    const int keep = prompt ? keepingButton(*prompt) : -1;
    return keep >= 0 ? prompt->buttonTitleAtIndex(keep) : std::string();
}

std::string QuestionActions::pressButton(int button)
{
    auto prompt = shown();
    if (!prompt)
        return "no question here";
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
    if (keep < 0)
        return "press one of its buttons by number";
    const bool only = hasOnlyButton(*prompt);
    if (!prompt->pressButton(keep))
        return "the question stays";
    return only ? std::string() : "kept: nothing was thrown away";
}

}
