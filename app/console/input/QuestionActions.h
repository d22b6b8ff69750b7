#pragma once

#include <memory>
#include <string>

namespace kit {
class ButtonPrompt;
}

namespace console {

class ConsoleActions;

// The alert or menu on top, which takes all input until it is answered.
class QuestionActions {
public:
    explicit QuestionActions(ConsoleActions& actions);

    // The alert, else the menu, shown; null when none is.
    std::shared_ptr<kit::ButtonPrompt> shown() const;
    // Presses its button `button` (from 1).
    std::string pressButton(int button);
    // Enter or Esc: the only button of an alert that has one and no field
    // (an error's OK), else the button that keeps what is there (its cancel
    // button, else one that says no).
    std::string keep();
    // The title of the button keep() presses, or "" when there is none.
    std::string keepingTitle() const;
    // Whether it is an alert with fields of its own (a password prompt).
    bool hasFields() const;

private:
    int keepingButton(const kit::ButtonPrompt& prompt) const;
    bool hasOnlyButton(const kit::ButtonPrompt& prompt) const;

    ConsoleActions& actions_;
};

}
