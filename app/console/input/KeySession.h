#pragma once

#include "console/input/BodyViewport.h"
#include "console/input/Key.h"
#include "console/input/StatusLine.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class View;
}

namespace console {

class CommandInterpreter;
class ConsoleActions;
class Presenter;

// A key as the key model sees it.
struct KeyEvent {
    Key key;
    // Pressed on its own: after a pause, nothing else with it.
    bool alone = false;
    // Typed fast behind text typed into a text (or behind Esc leaving one).
    bool amidTyping = false;
};

// What the key modes share while the full screen runs: the consoles'
// actions, the status line, the view of the body, and the state that
// outlives a key (the command line, the help, a number being typed, the
// question in the status line), with the services the modes call.
class KeySession {
public:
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
        // Keys typed before the first screen is ready wait for it (the
        // full screen's start), rather than acting on a screen still empty.
        bool waitForFirstScreen = false;
    };

    // The questions the console asks in the status line itself.
    // SendNow: y answered Send; it sends once a pause shows nothing was typed
    // right behind it.
    enum class Question { None, Quit, ShowingTab, Send, SendNow };

    KeySession(Presenter& presenter, ConsoleActions& actions, CommandInterpreter& interpreter, Hooks hooks, Options options);

    Presenter& presenter() { return presenter_; }
    const Presenter& presenter() const { return presenter_; }
    ConsoleActions& actions() { return actions_; }
    const ConsoleActions& actions() const { return actions_; }
    BodyViewport& viewport() { return viewport_; }
    StatusLine& status() { return status_; }
    const StatusLine& status() const { return status_; }
    Options& options() { return options_; }
    const Options& options() const { return options_; }
    const Hooks& hooks() const { return hooks_; }
    // A key's result, in place of what the status said.
    void say(std::string message) { status_.set(std::move(message)); }

    // The time of the key being handled.
    double now() const { return now_; }
    void setNow(double now) { now_ = now; }

    // A key opened something (a row, a link, a pressed button): keys typed
    // fast behind it were meant for what was there before.
    void noteOpened() { openedAt_ = now_; }
    bool justOpened() const { return now_ - openedAt_ < kPause; }

    // The command line under ":", and the text typed into it.
    bool isOnCommandLine() const { return commandLine_; }
    std::string& commandLine() { return line_; }
    const std::string& commandLine() const { return line_; }
    void openCommandLine(std::string start);
    void closeCommandLine() { commandLine_ = false; }
    void runCommand(const std::string& line);

    bool isHelpOpen() const { return help_; }
    void openHelp();
    void closeHelp() { help_ = false; }
    int helpTop() const { return helpTop_; }
    void setHelpTop(int top) { helpTop_ = top; }

    // A row or link number being typed.
    const std::string& number() const { return number_; }
    void clearNumber() { number_.clear(); }
    void typeDigit(char32_t digit);
    void eraseDigit();
    void openNumber();

    Question question() const { return question_; }
    const std::string& questionText() const { return questionText_; }
    int questionTab() const { return questionTab_; }
    void ask(Question question, std::string text, int tab = 0);
    // The question goes unanswered.
    void dropQuestion();

    // Quits, or asks first while text typed is not sent yet (and always
    // amid typing: a Ctrl-C there is as likely a slip).
    void requestQuit(bool amidTyping = false);
    // s on its own: sending is a second step, asked in the status line, so
    // that no typing, at any pace, sends.
    void askToSend();
    // F1 to F10: the tab, or a question when it is the one showing with a
    // path to lose.
    void chooseTab(int tab);
    // Writes the field in the user's editor.
    std::string edit(const std::shared_ptr<kit::View>& field);
    // A move of the body's view, from where the screen shows it now.
    void step(std::string (BodyViewport::*move)(const Frame&));

    // A key answers a question only this long after the key before it.
    static constexpr double kPause = 0.4;

private:
    Presenter& presenter_;
    ConsoleActions& actions_;
    CommandInterpreter& interpreter_;
    Hooks hooks_;
    Options options_;
    BodyViewport viewport_;
    StatusLine status_;
    double now_ = 0;
    double openedAt_ = -1e9;
    bool commandLine_ = false;
    std::string line_;
    bool help_ = false;
    int helpTop_ = 0;
    std::string number_;
    Question question_ = Question::None;
    std::string questionText_;
    int questionTab_ = 0;
};

}
