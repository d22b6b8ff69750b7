#pragma once

#include "console/input/CommandLineKeys.h"
#include "console/input/FieldKeys.h"
#include "console/input/HelpKeys.h"
#include "console/input/Key.h"
#include "console/input/KeySession.h"
#include "console/input/KeyTable.h"
#include "console/input/ListKeys.h"
#include "console/input/MovingKeys.h"
#include "console/input/PageKeys.h"
#include "console/input/QuestionKeys.h"
#include "console/input/TypingKeys.h"
#include "console/text/TextLine.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class View;
}

namespace console {

class CommandInterpreter;
class ConsoleActions;
class Presenter;

// The keyboard of the full screen, whoever reads it from the terminal: one
// key model, stated in KeyTable. The keyboard is in one mode at a time, by
// the place in front of the user (a text with the keyboard, a list, a page,
// a marked field, a question, the help, the command line), and each mode
// has its keys. This class decides, in one place and once for every key, a
// pasted one too, whether it is text or a command:
//
// - Text: every key that types while a text has the keyboard; what the
//   terminal marks as pasted (into the text with the keyboard, the one
//   marked, or the one typed into last; else left out); and keys that type
//   or edit, typed fast behind text (a stray Esc amid typing does not turn
//   the rest of the words into commands: the text takes them back). Text
//   typed while an alert covers it waits, and goes into it once the alert
//   is answered.
// - Commands: everything else, by the mode's rows of the key table.
//
// Irreversible commands (send, the second d, the answer to a question)
// act only on a key on its own: after a pause, with nothing else. Keys
// typed fast behind a key that opened something were meant for what was
// there before: they are left out.
class KeyHandler {
public:
    using Hooks = KeySession::Hooks;
    using Options = KeySession::Options;

    KeyHandler(Presenter& presenter, ConsoleActions& actions, CommandInterpreter& interpreter, Hooks hooks, Options options);

    // Keys that arrived together (what the terminal had to read at once: a
    // paste, keys typed faster than the screen changed) at `now`, seconds
    // on the main loop's clock. A burst may come in several shares:
    // `startsBurst` false goes on with the share before, `goesOn` says more
    // of it follows.
    void handle(const std::vector<Key>& keys, double now, bool startsBurst = true, bool goesOn = false);
    // Keys typed before the first screen was ready go to it once it is (a
    // pass of the loop after it drew); true when some went.
    bool releaseWaiting(double now);
    bool hasWaiting() const { return !waiting_.empty(); }
    // y answered "Send it?": it sends once a pause (kPause) has shown that
    // nothing was typed right behind it; a key within the pause keeps the
    // text instead. True when it sent, or the send is settled otherwise.
    bool settleSend(double now);
    // Seconds until a y waiting for its pause sends, or a negative number
    // when none waits.
    double sendDueIn(double now) const;
    // Ctrl-C: quits at once, unless text typed is not sent yet, or it came
    // amid typing; then it asks first, and a second Ctrl-C on its own quits.
    void interrupt(double now);

    // The mode the next key is read in.
    KeyMode mode() const;
    const std::string& prompt() const { return session_.commandLine(); }
    // The last message, or nothing.
    std::string message() const;
    // A key's result, in place of what the status said; one line, the
    // first of a longer text.
    void setMessage(std::string message) { session_.say(std::move(message)); }
    // News that came on its own, beside what the status says.
    void addMessage(std::string message) { session_.status().add(std::move(message)); }
    const StatusLine& status() const { return session_.status(); }
    int helpTop() const { return session_.helpTop(); }
    void setHelpTop(int top) { session_.setHelpTop(top); }
    void setSize(int columns, int lines)
    {
        session_.options().width = columns;
        session_.options().height = lines;
    }
    BodyViewport& viewport() { return session_.viewport(); }
    // The mark and the list's cursor go where the screen put the keyboard
    // (a form that gives a field the keyboard by itself): one thing.
    void followKeyboard();
    // Whether a question waits for its answer.

    // The line of keys for what is on the screen in front now, at most
    // `columns` wide, the most useful first: made from the key table's rows
    // of the mode, as the screen offers them.
    std::string keyLine(int columns) const;

    // The help screen: the note and the log's place, the key model, every
    // key of the key table, every command; what a key does wraps in
    // `width` columns (0: never).
    static std::vector<TextLine> helpLines(const std::string& note, const std::string& logPath, int width = 0);

    static constexpr double kPause = KeySession::kPause;
    // A first screen that shows nothing to act on (an empty list), or a
    // progress that does not end, is ready this long after it came.
    static constexpr double kFirstScreenWait = 5.0;
    // At most this many keys wait for it.
    static constexpr std::size_t kMostWaiting = 256;
    // A paste whose end mark has not come after this long is over.
    static constexpr double kPasteGap = 1.0;

private:
    void handleShare(const std::vector<Key>& keys, double now, bool startsBurst, bool goesOn);
    // Whether the first screen has something to act on, and no progress
    // over it; once true, always.
    bool firstScreenReady(double now);
    void handleKey(const Key& key, bool alone, bool more);
    // Keys between the paste marks.
    void pasted(const Key& key);
    // A pasted key into the text that has the keyboard.
    void pasteInto(const Key& key);
    void endPaste();
    // The text typed so far goes into the text with the keyboard.
    void flushTyped();
    // Keys typed while an alert covers their text wait for its answer
    // (`pasted`: as part of a paste); false when no text is under it.
    bool hold(const Key& key, bool pasted = false);
    // Then they go into it.
    void replayHeld();
    // A key that does not answer the question s asked: the text left takes
    // the keyboard back, and the s and the key go into it.
    bool backToWriting(const Key& key, bool more);
    // The text typing goes back to: the one typed into last, shown and
    // not covered.
    std::shared_ptr<kit::View> typingTarget() const;
    void noteTyping();
    bool runCommand(const KeyTable::Row& row, const KeyEvent& event);
    ModeKeys& keysOf(KeyTable::Group group);
    const ModeKeys& keysOf(KeyTable::Group group) const;

    KeySession session_;
    TypingKeys typing_;
    MovingKeys moving_;
    ListKeys list_;
    PageKeys page_;
    FieldKeys field_;
    QuestionKeys question_;
    HelpKeys help_;
    CommandLineKeys commandLine_;

    double lastKeyAt_ = -1e9;
    // Shares of keys waiting for the first screen, with their times.
    struct Share {
        std::vector<Key> keys;
        double at = 0;
        bool startsBurst = true;
        bool goesOn = false;
    };
    std::vector<Share> waiting_;
    // Keys beyond what may wait, left out.
    int waitedAway_ = 0;
    bool firstScreenReady_ = false;
    double firstRootAt_ = -1;
    // Text of the keys being read, typed in one go.
    std::string typed_;
    // The text last typed into, and when: keys that type, typed fast behind
    // it, go back to it.
    std::weak_ptr<kit::View> typingTarget_;
    double typingAt_ = -1e9;
    // The last key typed on the command line.
    double commandTypedAt_ = -1e9;
    // Keys typed for a text that an alert covers, waiting for its answer.
    struct Held {
        Key key;
        bool pasted = false;
    };
    std::vector<Held> held_;
    std::weak_ptr<kit::View> heldFor_;
    // The burst being read holds text (a line break or tab amid it was
    // pasted with it), and how many of its keys were left out.
    bool burstHasText_ = false;
    int leftOut_ = 0;
    std::string leftOutWhy_;
    // Between the paste marks, and how many of the paste's characters found
    // no text to go into.
    bool pasting_ = false;
    int pastedAway_ = 0;
    // Keys typed while the text in front was being sent.
    int leftWhileSending_ = 0;
    // A blank owed to a line break pasted into a field of one line.
    bool pastedBlank_ = false;
};

}
