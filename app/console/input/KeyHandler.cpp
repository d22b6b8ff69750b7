#include "console/input/KeyHandler.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/CommandTable.h"
#include "console/input/ConsoleActions.h"
#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"
#include "console/text/Lines.h"

#include "kit/base/Text.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/View.h"

#include <algorithm>
#include <utility>

namespace console {

namespace {

using Code = Key::Code;

std::string utf8(char32_t cp)
{
    std::string out;
    kit::appendUtf8(out, cp);
    return out;
}

// Keys that type or edit: typed fast behind text, they are for the text.
bool editsText(const Key& key)
{
    if (key.isPrintable())
        return true;
    switch (key.code) {
    case Code::Backspace:
    case Code::Delete:
    case Code::Left:
    case Code::Right:
    case Code::Up:
    case Code::Down:
    case Code::Home:
    case Code::End:
    case Code::Enter:
        return true;
    case Code::Char:
        return key.isControl('A') || key.isControl('E') || key.isControl('B') || key.isControl('F') || key.isControl('D')
            || key.isControl('U') || key.isControl('K') || key.isControl('W');
    default:
        return false;
    }
}

// What the terminal reads as Alt with a character when Esc and the key
// came at once.
bool typesBehindEsc(const Key& key)
{
    Key plain = key;
    plain.alt = false;
    return key.alt && plain.isPrintable();
}

// A key that each match of a row takes, to find whether another row of the
// mode takes it first.
Key sample(const KeyTable::Match& match)
{
    switch (match.kind) {
    case KeyTable::Match::Kind::Exact:
        return match.key;
    case KeyTable::Match::Kind::Printable:
        return Key::character('x');
    case KeyTable::Match::Kind::Digit:
        return Key::character('1');
    case KeyTable::Match::Kind::Tab:
        return Key::function(1);
    }
    return match.key;
}

// The model in a few lines, for the help (the README says the same).
constexpr const char* kModel[] = {
    "While a text has the keyboard, every key that types is text, and so is a paste, whatever its length and whether or not the "
    "terminal marks it. Esc leaves the text; keys typed on fast behind it go back into it.",
    "Elsewhere keys are commands, by the place in front of you: a list, a page, a field marked with Tab, a question (an alert, a "
    "menu, or one in the status line). The line of keys names the place and offers only what it does now.",
    "What cannot be taken back (a second d deletes, an answer to a question, Esc closing a form) acts only on a key "
    "pressed on its own, after a pause. Sending takes two: s on its own asks, and y on its own sends once you pause; any key "
    "typed on instead, or right behind the y, goes back into the text, the s and y with it. Text typed or pasted while a question covers it waits, and goes into it once it "
    "is answered.",
    "Esc read at once with the key behind it (what a terminal sends for Alt with that key) is Esc typed fast and then that key, "
    "everywhere: in a text, the text just left with Esc or on the command line the key is typed; elsewhere it does its own "
    "job, never as a key on its own. "
    "Alt-1 to Alt-0 pressed on their own, never amid typing, choose tabs.",
    "Keys typed fast behind a key that opened something (a row, a button, Enter sending a search) are left out: they were meant "
    "for what was there before. Keys typed before the first screen is ready wait for it. What the terminal answers programs "
    "that asked it something is never a key.",
    "Every question, menu and chooser is answered by the keys its line names, and Esc leaves it.",
};

}

KeyHandler::KeyHandler(Presenter& presenter, ConsoleActions& actions, CommandInterpreter& interpreter, Hooks hooks, Options options)
    : session_(presenter, actions, interpreter, std::move(hooks), std::move(options))
    , typing_(session_)
    , moving_(session_)
    , list_(session_)
    , page_(session_)
    , field_(session_)
    , question_(session_)
    , help_(session_)
    , commandLine_(session_)
{
}

std::string KeyHandler::message() const
{
    const auto& messages = session_.status().messages();
    return messages.empty() ? std::string() : messages.back();
}

KeyMode KeyHandler::mode() const
{
    const auto& actions = session_.actions();
    if (session_.isHelpOpen())
        return KeyMode::Help;
    if (session_.isOnCommandLine())
        return KeyMode::CommandLine;
    if (session_.question() != KeySession::Question::None)
        return KeyMode::Question;
    if (actions.canType())
        return KeyMode::Typing;
    if (actions.questions().shown())
        return KeyMode::Question;
    if (actions.fields().marked())
        return KeyMode::Field;
    // A page that did not come has no rows, and r asks for it again.
    const auto& frame = session_.presenter().frame();
    return frame.rowCount() > 0 || !frame.retry.expired() ? KeyMode::List : KeyMode::Page;
}

ModeKeys& KeyHandler::keysOf(KeyTable::Group group)
{
    return const_cast<ModeKeys&>(static_cast<const KeyHandler*>(this)->keysOf(group));
}

const ModeKeys& KeyHandler::keysOf(KeyTable::Group group) const
{
    switch (group) {
    case KeyTable::Group::Typing:
        return typing_;
    case KeyTable::Group::Moving:
        return moving_;
    case KeyTable::Group::List:
        return list_;
    case KeyTable::Group::Page:
        return page_;
    case KeyTable::Group::Field:
        return field_;
    case KeyTable::Group::Question:
        return question_;
    case KeyTable::Group::Help:
        return help_;
    case KeyTable::Group::CommandLine:
        return commandLine_;
    }
    return moving_;
}

// Bursts

bool KeyHandler::settleSend(double now)
{
    if (session_.question() != KeySession::Question::SendNow || now - lastKeyAt_ < kPause)
        return false;
    session_.setNow(now);
    session_.dropQuestion();
    session_.say(session_.actions().screen().send());
    return true;
}

double KeyHandler::sendDueIn(double now) const
{
    if (session_.question() != KeySession::Question::SendNow)
        return -1;
    return std::max(0.0, lastKeyAt_ + kPause - now);
}

void KeyHandler::handle(const std::vector<Key>& keys, double now, bool startsBurst, bool goesOn)
{
    if (keys.empty())
        return;
    // A y that waited out its pause sends before these keys are read.
    settleSend(now);
    if (!waiting_.empty() || (session_.options().waitForFirstScreen && !firstScreenReady(now))) {
        // What a person types while the program starts waits; a paste of
        // thousands of keys there would only run as commands on the list.
        std::size_t held = 0;
        for (const auto& share : waiting_)
            held += share.keys.size();
        const std::size_t room = held < kMostWaiting ? kMostWaiting - held : 0;
        if (keys.size() > room)
            waitedAway_ += static_cast<int>(keys.size() - room);
        if (room > 0)
            waiting_.push_back({ std::vector<Key>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(std::min(room, keys.size()))), now,
                startsBurst, goesOn });
        return;
    }
    handleShare(keys, now, startsBurst, goesOn);
}

bool KeyHandler::releaseWaiting(double now)
{
    if (waiting_.empty() || !firstScreenReady(now))
        return false;
    // At the times they were typed, so pauses and bursts keep their meaning.
    auto shares = std::move(waiting_);
    waiting_.clear();
    for (const auto& share : shares)
        handleShare(share.keys, share.at, share.startsBurst, share.goesOn);
    if (const int away = std::exchange(waitedAway_, 0); away > 0)
        session_.say(std::to_string(away) + " keys typed while the program started were left out: type them again");
    return true;
}

bool KeyHandler::firstScreenReady(double now)
{
    if (firstScreenReady_)
        return true;
    auto& presenter = session_.presenter();
    if (!presenter.window().rootViewController())
        return false;
    if (firstRootAt_ < 0)
        firstRootAt_ = now;
    presenter.renderIfNeeded();
    const auto& frame = presenter.frame();
    const bool question = !frame.alert.expired() || !frame.sheet.expired();
    // A box without a question over the screen is its progress (signing in),
    // and a list still loading has nothing yet to act on but its search.
    auto table = std::dynamic_pointer_cast<kit::TableViewController>(session_.actions().inputScreen());
    const bool busy = (!frame.boxes.empty() || (table && table->loadingView())) && !question;
    const bool actionable = question || frame.rowCount() > 0 || !frame.links.empty() || !frame.fields.empty();
    firstScreenReady_ = (!busy && actionable) || now - firstRootAt_ >= kFirstScreenWait;
    return firstScreenReady_;
}

void KeyHandler::handleShare(const std::vector<Key>& keys, double now, bool startsBurst, bool goesOn)
{
    session_.setNow(now);
    session_.presenter().renderIfNeeded();
    // A key on its own: after a pause, and nothing else with it.
    const bool alone = keys.size() == 1 && startsBurst && !goesOn && now - lastKeyAt_ >= kPause;
    if (startsBurst)
        burstHasText_ = false;
    // A paste whose end mark never came is over once keys come after a pause.
    if (pasting_ && startsBurst && now - lastKeyAt_ >= kPasteGap)
        endPaste();
    lastKeyAt_ = now;
    const int leftOutBefore = leftOut_;
    for (std::size_t i = 0; i < keys.size(); ++i)
        handleKey(keys[i], alone, i + 1 < keys.size() || goesOn);
    flushTyped();
    replayHeld();
    followKeyboard();
    if (leftOut_ > leftOutBefore && !goesOn) {
        const std::string keysLeft = leftOut_ == 1 ? "1 key" : std::to_string(leftOut_) + " keys";
        if (leftOutWhy_.empty())
            session_.say(keysLeft + " typed right behind what opened this " + (leftOut_ == 1 ? "was" : "were")
                + " left out: " + (leftOut_ == 1 ? "press it again on its own" : "type them again"));
        else
            session_.say(keysLeft + " left out while the question waits: answer with a key on its own. " + leftOutWhy_);
    }
}

void KeyHandler::followKeyboard()
{
    session_.presenter().renderIfNeeded();
    session_.actions().fields().followKeyboard();
    session_.presenter().renderIfNeeded();
}

std::shared_ptr<kit::View> KeyHandler::typingTarget() const
{
    auto text = typingTarget_.lock();
    if (!text || !session_.actions().blocked().empty())
        return nullptr;
    const auto& fields = session_.presenter().frame().fields;
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.lock() == text; }) ? text : nullptr;
}

void KeyHandler::noteTyping()
{
    if (auto responder = kit::View::firstResponder(); responder && ConsoleActions::isTextInput(*responder))
        typingTarget_ = responder;
    typingAt_ = session_.now();
}

void KeyHandler::handleKey(const Key& key, bool alone, bool more)
{
    auto& actions = session_.actions();
    auto& presenter = session_.presenter();
    presenter.renderIfNeeded();
    if (key.code == Code::PasteStart || key.code == Code::PasteEnd) {
        flushTyped();
        if (key.code == Code::PasteEnd)
            endPaste();
        pasting_ = key.code == Code::PasteStart;
        return;
    }
    if (pasting_) {
        pasted(key);
        return;
    }
    if (key.isControl('L')) {
        flushTyped();
        if (session_.hooks().repaint)
            session_.hooks().repaint();
        return;
    }
    // Wherever the screen put the keyboard, the mark and the cursor go too.
    actions.fields().followKeyboard();
    const KeyMode mode = this->mode();
    const double now = session_.now();
    // The command line is typed into as a text is.
    const bool amidTyping = mode == KeyMode::CommandLine ? now - commandTypedAt_ < kPause
                                                         : !typingTarget_.expired() && now - typingAt_ < kPause;
    const KeyEvent event { key, alone, amidTyping };
    const bool moving = mode == KeyMode::List || mode == KeyMode::Page || mode == KeyMode::Field;

    // While its text is being sent a composer takes no typing: the forum
    // gets what was there at Send, so a key that would type (or run as a
    // command amid typing) is left out, and that is said.
    if ((moving || mode == KeyMode::Typing) && editsText(key) && actions.screen().isSending()) {
        flushTyped();
        ++leftWhileSending_;
        session_.say(std::string("the text is being sent and takes no typing until the forum answers: ")
            + (leftWhileSending_ == 1 ? "1 key" : std::to_string(leftWhileSending_) + " keys") + " left out (Esc asks to cancel)");
        return;
    }
    leftWhileSending_ = 0;

    // What is text, decided here, once.
    if (mode == KeyMode::CommandLine) {
        commandTypedAt_ = now;
        // Typing on keeps what the Ctrl-C asked about.
        if (session_.question() == KeySession::Question::Quit) {
            session_.dropQuestion();
            session_.say({});
        }
        // Nothing on the line answers to Alt: Esc read with the key behind
        // it, even after a pause, is that key typed fast behind an Esc.
        if (key.isPrintable() || typesBehindEsc(key)) {
            session_.commandLine() += utf8(key.ch);
            burstHasText_ = true;
            return;
        }
        // A line break with more behind it was pasted: the rest stays on
        // the line, to be read before Enter runs it.
        if (more && burstHasText_ && (key.code == Code::Enter || key.code == Code::Tab)) {
            session_.commandLine() += ' ';
            return;
        }
    }
    if (mode == KeyMode::Typing) {
        // Esc and a key that types, read at once amid typing, are Esc typed
        // fast behind the text and the key: that goes back into the text.
        // Alt with a digit on its own, out of typing, chooses a tab.
        if (key.isPrintable() || (typesBehindEsc(key) && !(key.tab() > 0 && alone && !amidTyping))) {
            typed_ += utf8(key.ch);
            burstHasText_ = true;
            noteTyping();
            return;
        }
        // A line break with more keys right behind it was pasted with the
        // text around it (a field of one line takes a blank), and so was a
        // tab in a text of lines; in a form, Tab goes on to the next field.
        if (more && burstHasText_ && (key.code == Code::Enter || key.code == Code::Tab)) {
            auto input = TextInput::of(kit::View::firstResponder());
            const bool lines = input && input->isMultiline();
            if (key.code == Code::Enter || lines) {
                typed_ += !lines ? " " : key.code == Code::Enter ? "\n" : "\t";
                noteTyping();
                return;
            }
        }
    }
    // Typed on fast behind text: for the text, which takes the keyboard back
    // (Esc typed again read with the next key included). Esc read with a
    // letter is a letter typed fast behind Esc, whenever it comes: the
    // text left with Esc takes it back.
    const bool escAndLetter = typesBehindEsc(key) && key.tab() == 0;
    if (moving && ((amidTyping && (editsText(key) || typesBehindEsc(key))) || escAndLetter)) {
        auto text = typingTarget();
        if (auto marked = std::dynamic_pointer_cast<kit::View>(actions.fields().marked()); !text && escAndLetter && TextInput::of(marked))
            text = marked;
        if (text) {
            flushTyped();
            actions.text().takeKeyboard(text);
            presenter.renderIfNeeded();
            if (actions.canType()) {
                handleKey(key, alone, more);
                return;
            }
        }
    }
    // Esc read at once with a key behind it (Alt with that key) elsewhere:
    // Esc and the key typed fast behind it, so the key does its own job,
    // never as one on its own; Alt with a digit is a tab key.
    if (escAndLetter) {
        Key plain = key;
        plain.alt = false;
        handleKey(plain, false, more);
        return;
    }
    // Typed while an alert covers the text: it waits for the answer.
    const bool alert = mode == KeyMode::Question && session_.question() == KeySession::Question::None;
    // A line break or tab with more keys right behind it was pasted with
    // the text around it: it waits as part of the paste.
    const bool pastedBreak = alert && more && burstHasText_ && (key.code == Code::Enter || key.code == Code::Tab);
    if (alert && (editsText(key) || pastedBreak)) {
        const KeyTable::Row* answer = KeyTable::find(mode, key);
        // A chooser's arrows turn its wheel at any pace.
        const bool answers = !pastedBreak
            && (actions.questions().isChooser() ? answer && (alone || !answer->alone) : alone && answer && answer->alone);
        if (!answers && hold(key, pastedBreak)) {
            burstHasText_ = burstHasText_ || key.isPrintable();
            return;
        }
    }
    flushTyped();

    // Keys typed ahead of what a key opened were meant for what was there.
    if (session_.justOpened() && mode != KeyMode::Help && mode != KeyMode::CommandLine) {
        ++leftOut_;
        leftOutWhy_.clear();
        // The rest of a word typed on is left out too, however long.
        session_.noteOpened();
        return;
    }
    // A key that counts: the keys left out before it are told no more.
    leftOut_ = 0;
    // A number being typed takes its digits, Enter and corrections.
    if (moving && !session_.number().empty() && !key.isDigit()) {
        if (key.code == Code::Enter) {
            session_.openNumber();
            return;
        }
        if (key.code == Code::Backspace) {
            session_.eraseDigit();
            return;
        }
        session_.clearNumber();
        session_.say({});
        if (key.code == Code::Escape)
            return;
    }

    const KeyTable::Row* row = KeyTable::find(mode, key);
    const bool statusQuestion = mode == KeyMode::Question && !alert;
    if (!row || (row->alone && !alone)) {
        if (statusQuestion) {
            if (backToWriting(key, more))
                return;
            // No answer: the question goes, and the key does its own job.
            session_.dropQuestion();
            session_.say({});
            handleKey(key, alone, more);
            return;
        }
        if (alert) {
            ++leftOut_;
            leftOutWhy_ = session_.actions().questions().keepingTitle().empty() ? "Its number presses a button."
                                                                               : "Its number presses a button; Enter or Esc: "
                    + session_.actions().questions().keepingTitle() + ".";
            return;
        }
        if (row) {
            session_.say(row->command == KeyCommand::Send ? "s came amid other keys: nothing was sent (s on its own sends)"
                                                          : key.name() + (amidTyping ? " came amid typing" : " came amid other keys")
                    + " and was left out: on its own it acts");
            if (amidTyping)
                typingAt_ = now;
        }
        return;
    }
    if (!runCommand(*row, event)) {
        if (statusQuestion) {
            if (backToWriting(key, more))
                return;
            session_.dropQuestion();
            session_.say({});
            handleKey(key, alone, more);
        }
        return;
    }
    if (row->command != KeyCommand::Delete)
        actions.lists().forgetPending();
    // Whether typing goes on: in the text, or behind a stray Esc or Tab.
    if (mode == KeyMode::Typing) {
        if (actions.canType() || row->command == KeyCommand::LeaveText || row->command == KeyCommand::TypingTab)
            noteTyping();
        else
            typingTarget_.reset();
    } else if (moving) {
        const bool stray = key.code == Code::Escape || key.code == Code::Tab || key.code == Code::BackTab || key.tab() > 0;
        // s only asks: the text it may go back to stays.
        if (amidTyping && stray)
            typingAt_ = now;
        else if (row->command != KeyCommand::Send)
            typingTarget_.reset();
    }
    if (actions.lists().takePageTurn())
        session_.viewport().toTop(presenter.frame());
}

bool KeyHandler::runCommand(const KeyTable::Row& row, const KeyEvent& event)
{
    return keysOf(row.group).run(row.command, event);
}

// Text

bool KeyHandler::backToWriting(const Key& key, bool more)
{
    const auto question = session_.question();
    if (question == KeySession::Question::SendNow && !(editsText(key) || typesBehindEsc(key))) {
        // Any key right behind the y: it was not an answer on its own.
        session_.dropQuestion();
        session_.say("not sent: a key came right behind y; s, then y, each on its own, sends");
        return true;
    }
    if ((question != KeySession::Question::Send && question != KeySession::Question::SendNow) || !(editsText(key) || typesBehindEsc(key)))
        return false;
    auto& actions = session_.actions();
    auto text = std::dynamic_pointer_cast<kit::View>(actions.fields().marked());
    if (!TextInput::of(text))
        text = typingTarget();
    if (!text)
        return false;
    session_.dropQuestion();
    session_.say({});
    actions.text().takeKeyboard(text);
    session_.presenter().renderIfNeeded();
    if (!actions.canType())
        return false;
    // The s that asked (and the y that answered) began a word.
    typed_ += question == KeySession::Question::SendNow ? "sy" : "s";
    burstHasText_ = true;
    noteTyping();
    handleKey(key, false, more);
    return true;
}

bool KeyHandler::hold(const Key& key, bool pasted)
{
    // The text under the alert: the one typed into, else the one marked.
    if (held_.empty()) {
        auto text = typingTarget_.lock();
        if (!text && TextInput::of(session_.presenter().focus()))
            text = session_.presenter().focus();
        if (!text)
            return false;
        heldFor_ = text;
    }
    held_.push_back({ key, pasted });
    typingAt_ = session_.now();
    return true;
}

void KeyHandler::flushTyped()
{
    if (typed_.empty())
        return;
    auto& actions = session_.actions();
    actions.lists().forgetPending();
    session_.say(actions.text().type(typed_));
    typed_.clear();
}

void KeyHandler::replayHeld()
{
    if (held_.empty())
        return;
    session_.presenter().renderIfNeeded();
    if (mode() == KeyMode::Question)
        return;
    auto& actions = session_.actions();
    auto keys = std::move(held_);
    held_.clear();
    auto text = heldFor_.lock();
    typingTarget_ = text;
    if (!text || !typingTarget()) {
        session_.say("the keys typed during the question went with the text");
        return;
    }
    actions.text().takeKeyboard(text);
    session_.presenter().renderIfNeeded();
    if (!actions.canType())
        return;
    for (const Held& held : keys) {
        // A paste goes in as one piece of text, its line breaks and tabs
        // with it, as it would have gone without the question.
        if (held.pasted) {
            pasteInto(held.key);
            continue;
        }
        // Line breaks that end a paste go with it in a field of one line.
        pastedBlank_ = false;
        if (held.key.isPrintable()) {
            typed_ += utf8(held.key.ch);
            continue;
        }
        flushTyped();
        if (const auto* row = KeyTable::find(KeyMode::Typing, held.key))
            typing_.run(row->command, KeyEvent { held.key, false, true });
    }
    if (!pasting_)
        pastedBlank_ = false;
    flushTyped();
    noteTyping();
}

void KeyHandler::pasted(const Key& key)
{
    auto& actions = session_.actions();
    const bool lineBreak = key.code == Code::Enter || key.code == Code::Tab;
    if (!key.isPrintable() && !lineBreak)
        return;
    if (session_.question() != KeySession::Question::None)
        session_.dropQuestion();
    const KeyMode mode = this->mode();
    if (mode == KeyMode::Help) {
        ++pastedAway_;
        return;
    }
    if (mode == KeyMode::CommandLine) {
        commandTypedAt_ = session_.now();
        session_.commandLine() += key.isPrintable() ? utf8(key.ch) : " ";
        return;
    }
    if (mode == KeyMode::Question) {
        if (!hold(key, true))
            ++pastedAway_;
        return;
    }
    if (!actions.canType()) {
        // Into the text marked (left with Esc), else the one typed into last.
        auto text = std::dynamic_pointer_cast<kit::View>(actions.fields().marked());
        if (!TextInput::of(text))
            text = typingTarget();
        if (text) {
            flushTyped();
            actions.text().takeKeyboard(text);
            session_.presenter().renderIfNeeded();
        }
    }
    if (!actions.canType()) {
        ++pastedAway_;
        return;
    }
    pasteInto(key);
}

void KeyHandler::pasteInto(const Key& key)
{
    noteTyping();
    if (key.isPrintable()) {
        if (std::exchange(pastedBlank_, false))
            typed_ += ' ';
        typed_ += utf8(key.ch);
        return;
    }
    // A field of one line takes a blank for line breaks and tabs between
    // words, and nothing for those that end the paste (a password copied
    // with its line).
    auto input = TextInput::of(kit::View::firstResponder());
    if (!input || !input->isMultiline())
        pastedBlank_ = true;
    else
        typed_ += key.code == Code::Enter ? "\n" : "\t";
}

void KeyHandler::endPaste()
{
    flushTyped();
    pasting_ = false;
    pastedBlank_ = false;
    if (std::exchange(pastedAway_, 0) > 0)
        session_.say("The paste was left out: pasted text goes only into a text field (Tab to one first); none of it ran as keys.");
}

// Ctrl-C

void KeyHandler::interrupt(double now)
{
    session_.setNow(now);
    const bool alone = now - lastKeyAt_ >= kPause;
    lastKeyAt_ = now;
    flushTyped();
    // The command line is typed into as a text is.
    const bool onLine = session_.isOnCommandLine() && now - commandTypedAt_ < kPause;
    const bool amidTyping = onLine || (!typingTarget_.expired() && now - typingAt_ < kPause);
    if (session_.question() == KeySession::Question::Quit) {
        if (alone) {
            session_.dropQuestion();
            session_.say({});
            if (session_.hooks().quit)
                session_.hooks().quit();
            return;
        }
        session_.say(session_.questionText());
        return;
    }
    session_.closeHelp();
    // Typing on goes on the line it was meant for; a line with a command
    // typed stays open whatever the question's answer.
    if (!onLine && session_.commandLine().empty())
        session_.closeCommandLine();
    if (amidTyping)
        (onLine ? commandTypedAt_ : typingAt_) = now;
    session_.requestQuit(amidTyping);
}

// The key line and the help

std::string KeyHandler::keyLine(int columns) const
{
    const KeyMode mode = this->mode();
    std::vector<ModeKeys::Label> labels;
    for (const auto group : KeyTable::groupsOf(mode)) {
        for (const auto& row : KeyTable::rows()) {
            if (row.group != group)
                continue;
            // A key another row of the mode takes first is not this row's here.
            if (std::none_of(row.keys.begin(), row.keys.end(), [&](const auto& m) { return KeyTable::find(mode, sample(m)) == &row; }))
                continue;
            for (auto& label : keysOf(group).labels(row))
                if (std::none_of(labels.begin(), labels.end(), [&](const auto& l) { return l.text == label.text; }))
                    labels.push_back(std::move(label));
        }
    }
    if (mode == KeyMode::Question && !held_.empty())
        labels.push_back({ std::to_string(held_.size()) + " keys typed wait for the answer", 3 });
    // The command line covers the status line: a quit question asked over
    // it shows here, first.
    if (mode == KeyMode::CommandLine && session_.question() == KeySession::Question::Quit) {
        labels.insert(labels.begin(), { { KeyTable::keysOf(KeyCommand::TypingQuit) + " again quits, throwing the text away", -1 },
                                          { "typing on keeps it", -1 } });
    }
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
    // As many as fit, the most useful first; the way to the help shows
    // wherever ? is a command.
    const bool moving = mode == KeyMode::List || mode == KeyMode::Page || mode == KeyMode::Field;
    const std::string help = moving ? "? help" : "";
    std::string line;
    for (const auto& label : labels) {
        const std::string next = line.empty() ? label.text : line + "  " + label.text;
        if (TextLine::columns(help.empty() ? next : next + "  " + help) >= columns)
            break;
        line = next;
    }
    if (help.empty())
        return line;
    return line.empty() ? help : line + "  " + help;
}

std::vector<TextLine> KeyHandler::helpLines(const std::string& note, const std::string& logPath, int width)
{
    std::vector<TextLine> out;
    out.emplace_back("Keys and commands", TextAttr::strong());
    out.emplace_back(HelpKeys::scrollKeys(", ") + " scroll; " + KeyTable::keysOf(KeyCommand::CloseHelp, 0, ", ") + " close this help.",
        TextAttr::faint());
    out.emplace_back();
    // The note (the sample forum's accounts) and the log's place wrap: cut,
    // they would hide the very password or path the reader came for.
    auto paragraph = [&](const std::string& text) {
        if (width > 0)
            for (auto& line : lines::wrapped(text, width))
                out.push_back(std::move(line));
        else
            out.emplace_back(text);
        out.emplace_back();
    };
    if (!note.empty())
        paragraph(note);
    if (!logPath.empty())
        paragraph("The log of this run: " + logPath);
    for (const char* line : kModel)
        paragraph(line);
    const int column = 28;
    bool first = true;
    KeyTable::Group shown {};
    for (const auto& row : KeyTable::rows()) {
        if (*row.names == '\0')
            continue;
        if (first || row.group != shown) {
            if (!first)
                out.emplace_back();
            out.emplace_back(KeyTable::titleOf(row.group), TextAttr::strong());
            shown = row.group;
            first = false;
        }
        TextLine line("  ");
        line.append(row.names);
        const int at = std::max(line.width() + 1, column);
        // Wrapped beside the keys where the screen is narrow.
        auto does = width > at + 20 ? lines::wrapped(row.does, width - at) : std::vector<TextLine> { TextLine(row.does) };
        for (std::size_t i = 0; i < does.size(); ++i) {
            if (i > 0)
                line = TextLine();
            line.overlay(i == 0 ? at : column, does[i]);
            out.push_back(line);
        }
    }
    out.emplace_back();
    const std::string commands = CommandTable::help(width);
    std::size_t start = 0;
    first = true;
    while (start < commands.size()) {
        std::size_t end = commands.find('\n', start);
        if (end == std::string::npos)
            end = commands.size();
        out.emplace_back(commands.substr(start, end - start), first ? TextAttr::strong() : TextAttr {});
        first = false;
        start = end + 1;
    }
    return out;
}

}
