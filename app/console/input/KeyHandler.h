#pragma once

#include "console/input/BodyViewport.h"
#include "console/input/StatusLine.h"
#include "console/text/TextLine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Object;
class View;
class ViewController;
}

namespace console {

class CommandInterpreter;
class ConsoleActions;
class Presenter;

// What the keys of the full screen do, whoever reads them from the
// terminal. There are two ways of using the keyboard, and the key line
// always says which one is on:
//
// - Typing, while a text input has the keyboard: every printable key is
//   text, whatever it does elsewhere, and so is a paste of any length. Esc
//   leaves the text (as in vi and mutt); Tab goes on to the screen's next
//   text input and never onto a button. Everything else is a key that
//   nobody types into a text by accident.
// - Moving about, everywhere else: letters are commands, a number opens the
//   row (or, without rows, the link) that shows it, F1 to F10 and Alt with
//   a digit choose tabs.
//
// What the terminal marks as pasted is text only: it goes into the text
// that has the keyboard (or the prompt, or a text left with Esc, which takes
// the keyboard again); anywhere else it is left out, never run as keys.
//
// Questions that would throw typed text away (the composer's "Are you sure
// you want to cancel?", a caption's changes, quitting) take no key typed
// before they came up, nor one that came in the same burst: such keys are
// dropped. Only a key on its own, after a pause, answers; Enter and Esc
// keep the text.
class KeyHandler {
public:
    struct Key {
        // PasteStart and PasteEnd: the marks a terminal in bracketed-paste
        // mode puts round what was pasted.
        enum class Code { Char, Enter, Tab, BackTab, Escape, Backspace, Delete, Up, Down, Left, Right, PageUp, PageDown, Home, End, Function, PasteStart, PasteEnd };
        Code code = Code::Char;
        // Char: the character; below 0x20 a control key (Ctrl-X is 0x18).
        char32_t ch = 0;
        // Function: F1 is 1.
        int number = 0;

        static Key character(char32_t c) { return { Code::Char, c, 0 }; }
        static Key control(char letter) { return { Code::Char, static_cast<char32_t>(letter & 0x1F), 0 }; }
        static Key of(Code code) { return { code, 0, 0 }; }
        static Key function(int n) { return { Code::Function, 0, n }; }
        // The keys a terminal sends for this UTF-8 text: line breaks as
        // Enter, tabs as Tab, ESC as Escape.
        static std::vector<Key> typed(std::string_view text);

        bool isPrintable() const { return code == Code::Char && ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0); }
        bool isChar(char32_t c) const { return code == Code::Char && ch == c; }
        bool isDigit() const { return code == Code::Char && ch >= '0' && ch <= '9'; }
    };

    enum class Mode { Normal, Prompt, Help };

    struct Hooks {
        std::function<void()> quit;
        // Writes the text input in the user's editor; answers what went wrong.
        std::function<std::string(const std::shared_ptr<kit::View>&)> edit;
        // Ctrl-L: the whole terminal drawn again.
        std::function<void()> repaint;
    };

    struct Options {
        // For the help screen.
        std::string note;
        std::string logPath;
        // Lines the help screen scrolls in, and their width.
        int height = 22;
        int width = 80;
    };

    KeyHandler(Presenter& presenter, ConsoleActions& actions, CommandInterpreter& interpreter, Hooks hooks, Options options);

    // Keys that arrived together (what the terminal had to read at once: a
    // paste, keys typed faster than the screen changed) at `now`, seconds
    // on the main loop's clock.
    void handle(const std::vector<Key>& burst, double now);
    // Ctrl-C: quits at once, unless text typed is not sent yet; then it
    // asks first, and a second Ctrl-C after a pause quits.
    void interrupt(double now);

    Mode mode() const { return mode_; }
    const std::string& prompt() const { return prompt_; }
    // The last message, or nothing.
    std::string message() const { return status_.messages().empty() ? std::string() : status_.messages().back(); }
    // A key's result, in place of what the status said; one line, the
    // first of a longer text.
    void setMessage(std::string message) { status_.set(std::move(message)); }
    // News that came on its own, beside what the status says.
    void addMessage(std::string message) { status_.add(std::move(message)); }
    const StatusLine& status() const { return status_; }
    int helpTop() const { return helpTop_; }
    void setHelpTop(int top) { helpTop_ = top; }
    void setSize(int columns, int lines)
    {
        options_.width = columns;
        options_.height = lines;
    }
    BodyViewport& viewport() { return viewport_; }
    // Whether a question waits for its answer.
    bool isAsking() const;

    // The line of keys for what is on the screen now, at most `columns`
    // wide, the most useful first.
    std::string keyLine(int columns) const;

    struct KeyHelp {
        const char* keys;
        const char* does;
    };
    struct KeyGroup {
        const char* title;
        std::vector<KeyHelp> keys;
    };
    // Every key, for the help screen and the README.
    static const std::vector<KeyGroup>& keys();
    // The help screen: the note and the log's place, every key, every
    // command; what a key does wraps in `width` columns (0: never).
    static std::vector<TextLine> helpLines(const std::string& note, const std::string& logPath, int width = 0);

    // A key answers a question only this long after the key before it.
    static constexpr double kPause = 0.4;
    // A paste whose end mark has not come after this long is over.
    static constexpr double kPasteGap = 1.0;

private:
    enum class Question { None, Quit, DropCaption, ShowingTab };

    void handleKey(const Key& key);
    // A key from between the paste marks; answers whether it was taken.
    bool handlePasted(const Key& key);
    void endPaste();
    void handleNormal(const Key& key);
    void handleTyping(const Key& key);
    void handlePrompt(const Key& key);
    void handleHelp(const Key& key);
    void answer(const Key& key);
    void answerOverlay(const Key& key);
    void runCommand(const std::string& line);
    void openHelp();
    void typeText();
    void step(std::string (BodyViewport::*move)(const Frame&));

    void typeDigit(char32_t digit);
    void openNumber();
    // F1 to F10 and Alt with a digit.
    void chooseTab(int tab);
    void requestQuit();
    void ask(Question question, std::string text);

    // Whether the alert or menu up is a question over typed text.
    bool overlayDropsText() const;
    // Notes an alert or menu new since the last look, and in which burst
    // it came up.
    void noteOverlay();
    std::shared_ptr<kit::ViewController> screenUnderOverlay();
    void keyboardAfterOverlay(const std::shared_ptr<kit::ViewController>& screen);

    Presenter& presenter_;
    ConsoleActions& actions_;
    CommandInterpreter& interpreter_;
    Hooks hooks_;
    Options options_;
    BodyViewport viewport_;
    Mode mode_ = Mode::Normal;
    std::string prompt_;
    StatusLine status_;
    int helpTop_ = 0;
    // Text of the burst being read, typed in one go.
    std::string typed_;
    // The digits of a number being typed.
    std::string number_;

    // Bursts are counted; the last one came at lastKeyAt_.
    long burst_ = 0;
    double lastKeyAt_ = -1e9;
    // The alert or menu last seen, and the burst that brought it up.
    std::weak_ptr<kit::Object> overlay_;
    long overlayBurst_ = -1;
    // Whether the key being handled may send, and whether the key before
    // it was Esc.
    bool sendable_ = true;
    // The key being handled came on its own, after a pause.
    bool deliberate_ = true;
    bool afterEscape_ = false;
    // The last key was an Enter that pressed a marked control.
    bool enterPressedMark_ = false;
    // The last key opened a number's row or link: its last digit, or Enter.
    bool numberOpened_ = false;
    // Between the paste marks (a paste may come in several bursts), and how
    // many of its characters found no text to go into.
    bool pasting_ = false;
    int pastedAway_ = 0;
    // A blank owed to a line break pasted into a field of one line.
    bool pastedBlank_ = false;
    Question question_ = Question::None;
    long questionBurst_ = -1;
    std::string questionText_;
    int questionTab_ = 0;
};

}
