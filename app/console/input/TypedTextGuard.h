#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class View;
class ViewController;
}

namespace console {

class Presenter;

// The one rule for leaving a screen that holds text the user typed (a
// composer and what is pushed inside it, a message, a form's fields, a
// caption): every way out that takes such a screen away asks first, naming
// the text, and only its Yes goes on; No, Esc or any other end of the
// question keeps the text. A screen's own Cancel question (the composer's)
// is that question, so its Cancel needs no second one.
class TypedTextGuard {
public:
    explicit TypedTextGuard(Presenter& presenter);
    ~TypedTextGuard();
    TypedTextGuard(const TypedTextGuard&) = delete;
    TypedTextGuard& operator=(const TypedTextGuard&) = delete;

    // One text the user typed and has not sent.
    struct Held {
        // The screen's title, or what it is ("Caption").
        std::string screen;
        // The field's name where a screen has several ("Subject"), else "".
        std::string field;
        std::string text;
    };
    // The typed texts that these screens, and the screens inside them, hold.
    std::vector<Held> heldBy(const std::vector<std::shared_ptr<kit::ViewController>>& screens) const;
    // Every typed text on a screen of the window, the alerts' fields left out.
    std::vector<Held> heldAnywhere() const;
    // The texts said as the question names them: "the text of "Reply"".
    static std::string describe(const std::vector<Held>& held);

    // Runs `leave` at once when `going` holds no typed text; else asks,
    // and runs it only on Yes. Answers what `leave` answered, or the
    // question.
    std::string leave(const std::vector<std::shared_ptr<kit::ViewController>>& going, const std::function<std::string()>& leave);

    // The screens a pop to `screen` takes away: those above it in the stack
    // that shows it (none when it is not shown).
    std::vector<std::shared_ptr<kit::ViewController>> screensAbove(const std::shared_ptr<kit::ViewController>& screen) const;

private:
    class Question;

    Presenter& presenter_;
    std::shared_ptr<Question> question_;
};

}
