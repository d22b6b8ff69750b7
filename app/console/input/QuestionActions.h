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

    // A chooser: a sheet without buttons that holds controls of its own (a
    // wheel with its Done and Cancel). Its controls are its fields: Tab
    // marks them, Enter presses the one marked, else its Done.
    bool isChooser() const;
    // Enter on a chooser: the control marked, else its Done.
    std::string accept();
    // What accept() presses, for the line of keys.
    std::string acceptingTitle() const;
    // Left or Right on a chooser: the next or previous choice of the one
    // marked, else of its first choice (its wheel).
    std::string step(int direction);
    // A digit on a chooser: its field `field` (from 1) marked, and pressed
    // when it is a button.
    std::string pickField(int field);

private:
    int keepingButton(const kit::ButtonPrompt& prompt) const;
    // The index of the sheet's own control titled `title` in the frame's
    // controls, or -1.
    int ownControl(const std::string& title) const;
    bool hasOnlyButton(const kit::ButtonPrompt& prompt) const;

    ConsoleActions& actions_;
};

}
