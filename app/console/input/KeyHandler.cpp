#include "console/input/KeyHandler.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/text/Lines.h"
#include "console/presenter/Presenter.h"
#include "console/input/TextInput.h"

#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <cstdlib>

namespace console {

namespace {

using Code = KeyHandler::Key::Code;

std::string utf8(char32_t cp)
{
    std::string out;
    kit::appendUtf8(out, cp);
    return out;
}

bool isControl(const KeyHandler::Key& key, char letter)
{
    return key.isChar(static_cast<char32_t>(letter & 0x1F));
}

// The tab a key chooses: F1 to F10, else 0.
int tabOfFunctionKey(const KeyHandler::Key& key)
{
    return key.code == Code::Function && key.number >= 1 && key.number <= 10 ? key.number : 0;
}

int tabOfDigit(char32_t digit)
{
    return digit == '0' ? 10 : static_cast<int>(digit - '0');
}

// The button of an alert or menu that keeps what was typed: its cancel
// button, else one that says no.
bool hasFields(const kit::ButtonPrompt& prompt)
{
    auto alert = dynamic_cast<const kit::AlertView*>(&prompt);
    return alert && alert->alertViewStyle() != kit::AlertView::Style::Default;
}

int keepingButton(const kit::ButtonPrompt& prompt)
{
    if (prompt.cancelButtonIndex() >= 0)
        return prompt.cancelButtonIndex();
    for (const char* keep : { "No", "Cancel" }) {
        const int index = prompt.indexOfButtonWithTitle(kit::localized(keep));
        if (index >= 0)
            return index;
    }
    return -1;
}

}

std::vector<KeyHandler::Key> KeyHandler::Key::typed(std::string_view text)
{
    std::vector<Key> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        length = std::min(length, text.size() - at);
        char32_t cp = c;
        if (length > 1) {
            cp = c & (0x3F >> (length - 1));
            for (std::size_t i = 1; i < length; ++i)
                cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        at += length;
        if (cp == '\n' || cp == '\r')
            out.push_back(of(Code::Enter));
        else if (cp == '\t')
            out.push_back(of(Code::Tab));
        else if (cp == 0x1B)
            out.push_back(of(Code::Escape));
        else if (cp == 0x7F)
            out.push_back(of(Code::Backspace));
        else
            out.push_back(character(cp));
    }
    return out;
}

const std::vector<KeyHandler::KeyGroup>& KeyHandler::keys()
{
    static const std::vector<KeyGroup> groups {
        { "Moving",
            {
                { "j, Down", "next row; in a page or a long row, the next line" },
                { "k, Up", "previous row; in a page or a long row, the previous line" },
                { "Space, PgDn", "a page down" },
                { "b, PgUp", "a page up" },
                { "g, Home", "first row, top of the page" },
                { "G, End", "last row, end of the page" },
            } },
        { "Acting",
            {
                { "Enter, l, Right", "open the row under the cursor; change the marked switch or choice, or press the marked button; Enter presses an alert's only button" },
                { "1 to 9, 0", "open the row with that number (the link, where no rows are numbered); Enter after it when more digits could follow (typed fast behind a number that has opened, it is left out); with an alert or menu up, press that button" },
                { "F1 to F10, Alt-1 to Alt-0", "choose that tab; the tab showing goes back to its first screen only when asked twice" },
                { "h, Left, Backspace", "back; Left on a marked choice takes the one before" },
                { "Esc", "close the alert, menu, pop-over or form on top (its cancel button)" },
                { "q", "leave the screen on top; on a first screen, quit" },
                { "Q, Ctrl-C", "quit at once; with text not sent yet, asked first" },
                { "[ and ]", "the left and right buttons of the navigation bar (never Send or Cancel)" },
                { "Tab, Shift-Tab", "the next or previous field, then the buttons; never changes a control" },
                { "Space (on a field)", "flip the marked switch, take the next choice, press the marked button; a text left with Esc takes the keyboard again, the space typed" },
                { "e", "write the marked text field in your editor (VISUAL, else EDITOR)" },
                { "r", "pull the list down to refresh it" },
                { "d", "swipe the row under the cursor: it says what would go, a second d, pressed on its own, deletes it" },
                { "v", "tap the text of the post under the cursor: the post on its own" },
                { "n, p", "the next or previous page of the list, from its top; n on a list that grows loads more, the cursor on the first row loaded" },
                { "w", "hand the web page shown to your browser" },
                { "s", "send the message being written: a key on its own, or right after Esc" },
                { "u", "go to an address (:url)" },
                { "L", "follow a numbered link (:link)" },
                { ":", "type a command (the line-mode commands below)" },
                { "Ctrl-L", "draw the screen again" },
                { "Ctrl-Z", "stop the program; fg brings it back" },
                { "?", "this help" },
            } },
        { "Typing (a text input has the keyboard)",
            {
                { "any printable key", "text, whatever it does elsewhere; so is a paste" },
                { "a paste the terminal marks", "only ever text: into the text with the keyboard or the one left with Esc; elsewhere left out" },
                { "Esc", "leave the text: the keys are commands again (Esc s sends, Esc Esc cancels)" },
                { "Enter", "the field's return key (a new line in a text)" },
                { "Tab, Shift-Tab", "the next or previous text input of the screen" },
                { "Left, Right, Home, End", "move in the text; Up and Down move between its lines" },
                { "Ctrl-A, Ctrl-E", "to the start or end of the line" },
                { "Backspace, Delete", "erase before or under the cursor" },
                { "Ctrl-U, Ctrl-K, Ctrl-W", "erase to the line's start, to its end, the word before" },
                { "Ctrl-X", "write the text in your editor; a text of several lines opens it by itself" },
            } },
        { "Questions that would throw typed text away",
            {
                { "y, or the button's number", "throw it away: only a key on its own, after a pause" },
                { "Enter, Esc, n", "keep the text; keys typed before the question came are dropped" },
            } },
    };
    return groups;
}

std::vector<TextLine> KeyHandler::helpLines(const std::string& note, const std::string& logPath, int width)
{
    std::vector<TextLine> out;
    out.emplace_back("Keys and commands", TextAttr::strong());
    out.emplace_back("j/k, Space/b and g/G scroll; q, Esc or ? close this help.", TextAttr::faint());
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
    const int column = 28;
    for (const auto& group : keys()) {
        out.emplace_back(group.title, TextAttr::strong());
        for (const auto& key : group.keys) {
            TextLine line("  ");
            line.append(key.keys);
            const int at = std::max(line.width() + 1, column);
            // Wrapped beside the keys where the screen is narrow.
            auto does = width > at + 20 ? lines::wrapped(key.does, width - at) : std::vector<TextLine> { TextLine(key.does) };
            for (std::size_t i = 0; i < does.size(); ++i) {
                if (i > 0)
                    line = TextLine();
                line.overlay(i == 0 ? at : column, does[i]);
                out.push_back(line);
            }
        }
        out.emplace_back();
    }
    std::string commands = CommandInterpreter::help();
    std::size_t start = 0;
    bool first = true;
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

KeyHandler::KeyHandler(Presenter& presenter, ConsoleActions& actions, CommandInterpreter& interpreter, Hooks hooks, Options options)
    : presenter_(presenter)
    , actions_(actions)
    , interpreter_(interpreter)
    , hooks_(std::move(hooks))
    , options_(std::move(options))
    , viewport_(actions)
{
    status_.set(options_.note);
}

// Bursts

void KeyHandler::handle(const std::vector<Key>& keys, double now)
{
    if (keys.empty())
        return;
    // Alt with a digit comes as Esc right before the digit: the tab's key.
    std::vector<Key> burst;
    burst.reserve(keys.size());
    bool pasted = pasting_;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].code == Code::PasteStart || keys[i].code == Code::PasteEnd)
            pasted = keys[i].code == Code::PasteStart;
        if (!pasted && keys[i].code == Code::Escape && i + 1 < keys.size() && keys[i + 1].isDigit()) {
            burst.push_back(Key::function(tabOfDigit(keys[++i].ch)));
            continue;
        }
        burst.push_back(keys[i]);
    }
    // An alert that came up since the last keys came before these.
    presenter_.renderIfNeeded();
    noteOverlay();
    ++burst_;
    // A question is answered only by a key on its own that came after a
    // pause: what came with others, or right behind them, was typed ahead.
    const bool deliberate = burst.size() == 1 && now - lastKeyAt_ >= kPause;
    // A paste comes in bursts right behind each other: keys after a pause
    // were typed, though the terminal never sent the paste's end.
    if (pasting_ && now - lastKeyAt_ >= kPasteGap)
        endPaste();
    lastKeyAt_ = now;
    int dropped = 0;
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const Key& key = burst[i];
        const bool more = i + 1 < burst.size();
        // Send publishes at once: its key counts only on its own, or right
        // behind the Esc that left the text ("Esc s"), never amid words
        // typed on after the text was left.
        sendable_ = deliberate || afterEscape_;
        deliberate_ = deliberate;
        afterEscape_ = key.code == Code::Escape;
        // Text typed goes past handleKey: any key but Enter ends what an
        // Enter right behind would repeat.
        if (key.code != Code::Enter) {
            numberOpened_ = false;
            enterPressedMark_ = false;
        }
        presenter_.renderIfNeeded();
        if (key.code == Code::PasteStart || key.code == Code::PasteEnd) {
            typeText();
            if (key.code == Code::PasteEnd)
                endPaste();
            pasting_ = key.code == Code::PasteStart;
            continue;
        }
        if (pasting_) {
            if (!handlePasted(key))
                ++pastedAway_;
            continue;
        }
        if (isControl(key, 'L')) {
            typeText();
            if (hooks_.repaint)
                hooks_.repaint();
            continue;
        }
        if (isAsking()) {
            typeText();
            const long askedIn = question_ != Question::None ? questionBurst_ : overlayBurst_;
            if (!deliberate || askedIn >= burst_) {
                ++dropped;
                continue;
            }
            if (question_ != Question::None) {
                answer(key);
            } else {
                const auto before = screenUnderOverlay();
                answerOverlay(key);
                keyboardAfterOverlay(before);
            }
            noteOverlay();
            continue;
        }
        // What an alert or menu would take from the keys that brought it up.
        if (!overlay_.expired() && overlayBurst_ == burst_) {
            ++dropped;
            continue;
        }
        if (mode_ == Mode::Normal && actions_.canType()) {
            if (key.isPrintable()) {
                typed_ += utf8(key.ch);
                continue;
            }
            // A line break with more keys right behind it was pasted with the
            // text around it (a field of one line takes a blank), and so was a
            // tab in a text of lines; in a form, Tab goes on to the next field.
            if (more && !typed_.empty() && (key.code == Code::Enter || key.code == Code::Tab)) {
                auto input = TextInput::of(kit::View::firstResponder());
                const bool lines = input && input->isMultiline();
                if (key.code == Code::Enter || lines) {
                    typed_ += !lines ? " " : key.code == Code::Enter ? "\n" : "\t";
                    continue;
                }
            }
        }
        typeText();
        const auto before = screenUnderOverlay();
        handleKey(key);
        keyboardAfterOverlay(before);
        noteOverlay();
        if (actions_.takePageTurn())
            viewport_.toTop(presenter_.frame());
    }
    typeText();
    if (dropped > 0) {
        const std::string keys = dropped == 1 ? "A key" : std::to_string(dropped) + " keys";
        setMessage(keys + " typed ahead of the question dropped: answer with a key on its own. " + (question_ != Question::None ? questionText_ : std::string()));
    }
}

bool KeyHandler::handlePasted(const Key& key)
{
    if (mode_ == Mode::Help || isAsking())
        return false;
    const bool lineBreak = key.code == Code::Enter || key.code == Code::Tab;
    if (!key.isPrintable() && !lineBreak)
        return false;
    if (mode_ == Mode::Prompt) {
        prompt_ += key.isPrintable() ? utf8(key.ch) : " ";
        return true;
    }
    const auto& frame = presenter_.frame();
    if (!actions_.canType() && frame.alert.expired() && frame.sheet.expired() && TextInput::of(presenter_.focus())) {
        std::string result;
        actions_.activateFocus(result);
        presenter_.renderIfNeeded();
    }
    if (!actions_.canType())
        return false;
    if (key.isPrintable()) {
        if (std::exchange(pastedBlank_, false))
            typed_ += ' ';
        typed_ += utf8(key.ch);
        return true;
    }
    // A field of one line takes a blank for line breaks and tabs between
    // words, and nothing for those that end the paste (a password copied
    // with its line).
    auto input = TextInput::of(kit::View::firstResponder());
    if (!input || !input->isMultiline())
        pastedBlank_ = true;
    else
        typed_ += key.code == Code::Enter ? "\n" : "\t";
    return true;
}

void KeyHandler::endPaste()
{
    pasting_ = false;
    pastedBlank_ = false;
    if (std::exchange(pastedAway_, 0) > 0)
        setMessage("The paste was left out: pasted text goes only into a text field (Tab to one first); none of it ran as keys.");
}

void KeyHandler::typeText()
{
    if (typed_.empty())
        return;
    actions_.forgetPending();
    setMessage(actions_.type(typed_));
    typed_.clear();
}

void KeyHandler::noteOverlay()
{
    presenter_.renderIfNeeded();
    const auto& frame = presenter_.frame();
    std::shared_ptr<kit::Object> shown = frame.alert.lock();
    if (!shown)
        shown = frame.sheet.lock();
    if (shown == overlay_.lock())
        return;
    overlay_ = shown;
    overlayBurst_ = burst_;
    if (shown)
        number_.clear();
}

bool KeyHandler::overlayDropsText() const
{
    if (overlay_.expired())
        return false;
    const auto& frame = presenter_.frame();
    if (frame.alert.expired() && frame.sheet.expired())
        return false;
    return !actions_.unsentText().empty();
}

bool KeyHandler::isAsking() const
{
    return question_ != Question::None || overlayDropsText();
}

void KeyHandler::ask(Question question, std::string text)
{
    question_ = question;
    questionBurst_ = burst_;
    questionText_ = text;
    number_.clear();
    setMessage(std::move(text));
}

void KeyHandler::answer(const Key& key)
{
    const Question question = std::exchange(question_, Question::None);
    const int tab = std::exchange(questionTab_, 0);
    // While typing, y is a letter of the text: the question's own key is
    // then one that is typed into no text.
    const bool yes = (key.isChar('y') || key.isChar('Y')) && !actions_.canType();
    const bool again = (question == Question::ShowingTab && tabOfFunctionKey(key) == tab)
        || (question == Question::Quit && isControl(key, 'C'));
    if (yes || again) {
        std::string result;
        switch (question) {
        case Question::Quit:
            setMessage({});
            if (hooks_.quit)
                hooks_.quit();
            return;
        case Question::DropCaption:
            actions_.closeTop(result);
            break;
        case Question::ShowingTab:
            result = actions_.chooseTab(std::to_string(tab));
            break;
        case Question::None:
            break;
        }
        setMessage(result);
        return;
    }
    if (key.code == Code::Enter || key.code == Code::Escape || key.isChar('n') || key.isChar('N')) {
        setMessage(question == Question::ShowingTab ? "stayed where you are" : "kept: nothing was thrown away");
        return;
    }
    // Anything else leaves the question unanswered and does its own job.
    setMessage({});
    const auto before = screenUnderOverlay();
    handleKey(key);
    keyboardAfterOverlay(before);
}

void KeyHandler::answerOverlay(const Key& key)
{
    const auto& frame = presenter_.frame();
    std::shared_ptr<kit::ButtonPrompt> prompt = frame.alert.lock();
    if (!prompt)
        prompt = frame.sheet.lock();
    if (!prompt)
        return;
    if (key.code == Code::Enter || key.code == Code::Escape) {
        const int keep = keepingButton(*prompt);
        if (keep < 0) {
            setMessage("press one of its buttons by number");
            return;
        }
        setMessage(prompt->pressButton(keep) ? "kept: nothing was thrown away" : "the question stays");
        return;
    }
    if (key.isDigit()) {
        setMessage(actions_.press(std::to_string(tabOfDigit(key.ch))));
        return;
    }
    const int keep = keepingButton(*prompt);
    setMessage(keep >= 0 ? "its number presses a button; Enter or Esc: " + prompt->buttonTitleAtIndex(keep)
                         : "its number presses a button");
}

// One key

void KeyHandler::handleKey(const Key& key)
{
    // "3 Enter" typed fast where 3 opened at once, or "12 Enter Enter": the
    // Enter was meant for the number, and would open, choose or flip a row
    // of what the number opened.
    if (key.code == Code::Enter && std::exchange(numberOpened_, false) && !deliberate_ && mode_ != Mode::Help) {
        numberOpened_ = true;
        setMessage("An Enter right behind the number that opened this was left out: Enter again opens the row");
        return;
    }
    if (mode_ == Mode::Help)
        handleHelp(key);
    else if (mode_ == Mode::Prompt)
        handlePrompt(key);
    else if (actions_.canType())
        handleTyping(key);
    else
        handleNormal(key);
}

void KeyHandler::step(std::string (BodyViewport::*move)(const Frame&))
{
    // Moving on leaves the marked field: Enter opens rows again.
    if (presenter_.focusedObject())
        presenter_.setFocus({});
    // Keys in a burst: each moves from where the one before it left the view.
    presenter_.renderIfNeeded();
    viewport_.follow(presenter_.frame());
    setMessage((viewport_.*move)(presenter_.frame()));
}

void KeyHandler::handleNormal(const Key& key)
{
    const auto& frame = presenter_.frame();
    const bool overlay = !frame.alert.expired() || !frame.sheet.expired();
    std::string result;
    // A question waits for its own key only.
    if (!(key.isChar('d')))
        actions_.forgetPending();
    // A number being typed takes its digits, Enter and corrections.
    if (!number_.empty() && !key.isDigit()) {
        if (key.code == Code::Enter) {
            openNumber();
            numberOpened_ = true;
            return;
        }
        if (key.code == Code::Backspace) {
            number_.pop_back();
            setMessage(number_.empty() ? std::string() : number_ + ": Enter opens it");
            return;
        }
        number_.clear();
        setMessage({});
        if (key.code == Code::Escape)
            return;
    }
    if (const int tab = tabOfFunctionKey(key)) {
        chooseTab(tab);
        return;
    }
    switch (key.code) {
    case Code::Up:
        step(&BodyViewport::up);
        return;
    case Code::Down:
        step(&BodyViewport::down);
        return;
    case Code::PageUp:
        step(&BodyViewport::pageUp);
        return;
    case Code::PageDown:
        step(&BodyViewport::pageDown);
        return;
    case Code::Home:
        step(&BodyViewport::toTop);
        return;
    case Code::End:
        step(&BodyViewport::toEnd);
        return;
    case Code::Right:
    case Code::Enter: {
        // An Enter typed fast behind the one that pressed a marked button
        // was meant for the button: with the mark gone it would open the
        // row under the cursor instead.
        const bool behindPress = std::exchange(enterPressedMark_, false) && !deliberate_;
        // An alert of one button and no field (an error's OK) takes Enter,
        // as any dialog does, whatever is marked on the screen under it.
        if (auto alert = frame.alert.lock(); alert && alert->numberOfButtons() == 1 && !hasFields(*alert)) {
            setMessage(alert->pressButton(0) ? std::string() : "the alert stays");
            return;
        }
        if (actions_.activateFocus(result)) {
            enterPressedMark_ = true;
        } else if (behindPress) {
            result = "An Enter right behind the one that pressed the button was left out: Enter again opens the row";
        } else {
            result = actions_.openRow();
        }
        setMessage(result);
        return;
    }
    case Code::Left:
        // A marked choice steps back; elsewhere Left is back, as h is.
        if (actions_.stepChoice(-1, result)) {
            setMessage(result);
            return;
        }
        setMessage(actions_.back());
        return;
    case Code::Backspace:
        setMessage(actions_.back());
        return;
    case Code::Tab:
        setMessage(actions_.focusNextField(1));
        return;
    case Code::BackTab:
        setMessage(actions_.focusNextField(-1));
        return;
    case Code::Escape:
        // A marked control lets go first; a text left with Esc keeps its mark
        // (Enter types into it again), and the next Esc closes the form.
        if (presenter_.focusedObject() && !overlay && !TextInput::of(presenter_.focus())) {
            presenter_.setFocus({});
            return;
        }
        if (actions_.closingDropsText()) {
            ask(Question::DropCaption, "Throw away the caption you typed? y throws it away; Enter or Esc keeps it");
            return;
        }
        actions_.closeTop(result);
        setMessage(result);
        return;
    case Code::Delete:
    case Code::Function:
    case Code::PasteStart:
    case Code::PasteEnd:
        return;
    case Code::Char:
        break;
    }
    const char32_t c = key.ch;
    if (key.isDigit()) {
        if (overlay)
            setMessage(actions_.press(std::to_string(tabOfDigit(c))));
        else
            typeDigit(c);
        return;
    }
    if (c == 'l' || c == 'o') {
        if (!actions_.activateFocus(result))
            result = actions_.openRow();
    } else if (c == ' ') {
        const bool text = TextInput::of(presenter_.focus()).has_value();
        if (!actions_.activateFocus(result)) {
            step(&BodyViewport::pageDown);
            return;
        }
        // Space takes a text left with Esc back, and is the space typed.
        if (text && result.empty() && actions_.canType())
            result = actions_.type(" ");
    } else if (c == 'h') {
        result = actions_.back();
    } else if (c == 'j') {
        step(&BodyViewport::down);
        return;
    } else if (c == 'k') {
        step(&BodyViewport::up);
        return;
    } else if (c == 'b') {
        step(&BodyViewport::pageUp);
        return;
    } else if (c == 'g') {
        step(&BodyViewport::toTop);
        return;
    } else if (c == 'G') {
        step(&BodyViewport::toEnd);
        return;
    } else if (c == '[') {
        result = actions_.pressBarButtonByKey(true);
    } else if (c == ']') {
        result = actions_.pressBarButtonByKey(false);
    } else if (c == 'f') {
        result = actions_.focusNextField(1);
    } else if (c == 'e') {
        auto field = presenter_.focus();
        if (!field)
            field = actions_.rowField();
        if (!field) {
            result = "no text field here: Tab to one first";
        } else {
            setMessage(hooks_.edit ? hooks_.edit(field) : std::string("no editor here"));
            return;
        }
    } else if (c == 'r') {
        result = actions_.refresh();
    } else if (c == 'd') {
        // The second d deletes: like an answer, it counts only on its own.
        if (actions_.isDeletePending() && !deliberate_)
            result = "d came amid other keys: nothing was deleted (d on its own deletes)";
        else
            result = actions_.deleteRow();
    } else if (c == 's') {
        result = sendable_ ? actions_.send() : "s came amid other keys: nothing was sent (s on its own sends)";
    } else if (c == 'v') {
        result = actions_.tapPostBody();
    } else if (c == 'n' || c == 'p') {
        result = actions_.turnPage(c == 'n' ? 1 : -1);
    } else if (c == 'w') {
        result = actions_.openPageInBrowser();
    } else if (c == ':') {
        mode_ = Mode::Prompt;
        prompt_.clear();
        return;
    } else if (c == 'u') {
        mode_ = Mode::Prompt;
        prompt_ = "url ";
        return;
    } else if (c == 'L') {
        mode_ = Mode::Prompt;
        prompt_ = "link ";
        return;
    } else if (c == '?') {
        openHelp();
        return;
    } else if (c == 'q') {
        if (actions_.closingDropsText()) {
            ask(Question::DropCaption, "Throw away the caption you typed? y throws it away; Enter or Esc keeps it");
            return;
        }
        if (!actions_.leaveScreen(result) && actions_.isOnFirstScreen()) {
            requestQuit();
            return;
        }
    } else if (c == 'Q' || isControl(key, 'C')) {
        requestQuit();
        return;
    } else {
        return;
    }
    setMessage(result);
}

void KeyHandler::handleTyping(const Key& key)
{
    auto input = TextInput::of(kit::View::firstResponder());
    std::string result;
    if (const int tab = tabOfFunctionKey(key)) {
        chooseTab(tab);
        return;
    }
    switch (key.code) {
    case Code::Escape: {
        auto input = kit::View::firstResponder();
        result = actions_.leaveField();
        if (result.empty() && input)
            presenter_.setFocus(input);
        break;
    }
    case Code::Backspace:
        result = actions_.erase();
        break;
    case Code::Enter:
        result = actions_.pressReturn();
        break;
    case Code::Tab:
        result = actions_.focusNextTextField(1);
        break;
    case Code::BackTab:
        result = actions_.focusNextTextField(-1);
        break;
    case Code::Up:
    case Code::Down:
        if (input && input->isMultiline())
            key.code == Code::Up ? input->moveLineUp() : input->moveLineDown();
        return;
    case Code::Left:
        if (input)
            input->moveLeft();
        return;
    case Code::Right:
        if (input)
            input->moveRight();
        return;
    case Code::Home:
        if (input)
            input->moveToLineStart();
        return;
    case Code::End:
        if (input)
            input->moveToLineEnd();
        return;
    case Code::Delete:
        if (input && input->eraseForward())
            actions_.noteTyped();
        return;
    case Code::PageUp:
    case Code::PageDown:
    case Code::Function:
    case Code::PasteStart:
    case Code::PasteEnd:
        return;
    case Code::Char:
        if (key.isPrintable()) {
            result = actions_.type(utf8(key.ch));
        } else if (isControl(key, 'X')) {
            setMessage(hooks_.edit ? hooks_.edit(kit::View::firstResponder()) : std::string("no editor here"));
            return;
        } else if (isControl(key, 'C')) {
            requestQuit();
            return;
        } else if (!input) {
            return;
        } else if (isControl(key, 'B')) {
            input->moveLeft();
        } else if (isControl(key, 'F')) {
            input->moveRight();
        } else if (isControl(key, 'A')) {
            input->moveToLineStart();
        } else if (isControl(key, 'E')) {
            input->moveToLineEnd();
        } else {
            bool changed = false;
            if (isControl(key, 'D'))
                changed = input->eraseForward();
            else if (isControl(key, 'U'))
                changed = input->eraseToLineStart();
            else if (isControl(key, 'K'))
                changed = input->eraseToLineEnd();
            else if (isControl(key, 'W'))
                changed = input->eraseWordBackward();
            if (changed)
                actions_.noteTyped();
        }
        if (!key.isPrintable())
            return;
        break;
    }
    setMessage(result);
}

void KeyHandler::handlePrompt(const Key& key)
{
    if (key.code == Code::Escape || isControl(key, 'G')) {
        mode_ = Mode::Normal;
        return;
    }
    if (key.code == Code::Backspace) {
        if (prompt_.empty()) {
            mode_ = Mode::Normal;
            return;
        }
        std::size_t cut = prompt_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(prompt_[cut]) & 0xC0) == 0x80)
            --cut;
        prompt_.erase(cut);
        return;
    }
    if (isControl(key, 'U')) {
        prompt_.clear();
        return;
    }
    if (isControl(key, 'W')) {
        while (!prompt_.empty() && prompt_.back() == ' ')
            prompt_.pop_back();
        while (!prompt_.empty() && prompt_.back() != ' ')
            prompt_.pop_back();
        return;
    }
    if (key.code == Code::Enter) {
        mode_ = Mode::Normal;
        runCommand(prompt_);
        return;
    }
    if (key.isPrintable())
        prompt_ += utf8(key.ch);
}

void KeyHandler::handleHelp(const Key& key)
{
    const int height = std::max(1, options_.height);
    const int total = static_cast<int>(helpLines(options_.note, options_.logPath, options_.width).size());
    auto scrollTo = [&](int top) { helpTop_ = std::clamp(top, 0, std::max(0, total - height)); };
    switch (key.code) {
    case Code::Up:
        scrollTo(helpTop_ - 1);
        return;
    case Code::Down:
    case Code::Enter:
        scrollTo(helpTop_ + 1);
        return;
    case Code::PageUp:
        scrollTo(helpTop_ - height + 1);
        return;
    case Code::PageDown:
        scrollTo(helpTop_ + height - 1);
        return;
    case Code::Home:
        scrollTo(0);
        return;
    case Code::End:
        scrollTo(total);
        return;
    case Code::Left:
    case Code::Backspace:
    case Code::Escape:
        mode_ = Mode::Normal;
        return;
    default:
        break;
    }
    switch (key.code == Code::Char ? key.ch : 0) {
    case 'j':
        scrollTo(helpTop_ + 1);
        break;
    case 'k':
        scrollTo(helpTop_ - 1);
        break;
    case ' ':
        scrollTo(helpTop_ + height - 1);
        break;
    case 'b':
        scrollTo(helpTop_ - height + 1);
        break;
    case 'g':
        scrollTo(0);
        break;
    case 'G':
        scrollTo(total);
        break;
    case 'q':
    case 'h':
    case '?':
        mode_ = Mode::Normal;
        break;
    case 'Q':
        mode_ = Mode::Normal;
        requestQuit();
        break;
    default:
        break;
    }
}

void KeyHandler::openHelp()
{
    mode_ = Mode::Help;
    helpTop_ = 0;
}

void KeyHandler::runCommand(const std::string& line)
{
    auto trimmed = line;
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.erase(0, 1);
    if (trimmed == "help" || trimmed == "?") {
        openHelp();
        return;
    }
    if (trimmed == "edit" || trimmed.rfind("edit ", 0) == 0) {
        auto field = trimmed.size() > 5 ? actions_.fieldView(std::atoi(trimmed.c_str() + 5)) : kit::View::firstResponder();
        if (!field)
            field = presenter_.focus();
        if (!field) {
            setMessage("say which field: edit N");
            return;
        }
        setMessage(hooks_.edit ? hooks_.edit(field) : std::string("no editor here"));
        return;
    }
    auto result = interpreter_.execute(line);
    if (result.quit) {
        requestQuit();
        return;
    }
    // A field given its text is done with: the next keys are keys again.
    const bool filled = (trimmed.starts_with("field ") || trimmed.starts_with("f "))
        && trimmed.find_first_of(" \t", trimmed.find_first_not_of(" \t", trimmed.find(' '))) != std::string::npos;
    if (filled && result.message.empty() && ConsoleActions::isEditing()) {
        auto field = kit::View::firstResponder();
        if (field && field->resignFirstResponder())
            presenter_.setFocus(field);
    }
    setMessage(result.message);
}

// Numbers, tabs, quitting

void KeyHandler::typeDigit(char32_t digit)
{
    const auto& frame = presenter_.frame();
    const bool rows = frame.rowCount() > 0;
    const int count = rows ? frame.rowCount() : static_cast<int>(frame.links.size());
    if (count == 0) {
        number_.clear();
        setMessage("nothing here has a number to open (F1 to F10 choose tabs)");
        return;
    }
    number_ += static_cast<char>(digit);
    const long n = std::strtol(number_.c_str(), nullptr, 10);
    // Opened at once unless a longer number could still follow.
    if (n * 10 > count || number_.size() >= 6) {
        openNumber();
        numberOpened_ = true;
        return;
    }
    setMessage(number_ + ": Enter opens " + (rows ? "row " : "link ") + std::to_string(n) + ", or type more digits");
}

void KeyHandler::openNumber()
{
    const int n = std::atoi(number_.c_str());
    number_.clear();
    if (presenter_.frame().rowCount() > 0)
        setMessage(actions_.openRow(n));
    else
        setMessage(actions_.followLink(n));
}

void KeyHandler::chooseTab(int tab)
{
    number_.clear();
    if (const std::string title = actions_.showingTabWithPath(tab); !title.empty()) {
        questionTab_ = tab;
        ask(Question::ShowingTab,
            title + " is showing: F" + std::to_string(tab) + " again (or y) goes back to its first screen; Enter or Esc stays");
        return;
    }
    setMessage(actions_.chooseTab(std::to_string(tab)));
}

void KeyHandler::requestQuit()
{
    if (const std::string unsent = actions_.unsentText(); !unsent.empty()) {
        ask(Question::Quit, "Quit and throw away " + unsent + "? " + (actions_.canType() ? "Ctrl-C" : "y or Ctrl-C")
                + " quits; Enter or Esc keeps it");
        return;
    }
    if (hooks_.quit)
        hooks_.quit();
}

void KeyHandler::interrupt(double now)
{
    ++burst_;
    const bool deliberate = now - lastKeyAt_ >= kPause;
    lastKeyAt_ = now;
    afterEscape_ = false;
    typed_.clear();
    if (question_ == Question::Quit) {
        if (deliberate && questionBurst_ < burst_)
            answer(Key::control('C'));
        return;
    }
    mode_ = Mode::Normal;
    requestQuit();
}

// The keyboard after an alert

std::shared_ptr<kit::ViewController> KeyHandler::screenUnderOverlay()
{
    presenter_.renderIfNeeded();
    const auto& frame = presenter_.frame();
    if (frame.alert.expired() && frame.sheet.expired())
        return nullptr;
    return presenter_.window().visibleViewController();
}

void KeyHandler::keyboardAfterOverlay(const std::shared_ptr<kit::ViewController>& screen)
{
    if (!screen)
        return;
    presenter_.renderIfNeeded();
    const auto& frame = presenter_.frame();
    if (!frame.alert.expired() || !frame.sheet.expired() || presenter_.window().visibleViewController() != screen
        || !ConsoleActions::isEditing())
        return;
    // The keyboard does not go to a field of the screen the alert covered:
    // the next keys are keys, and Enter types into the marked field.
    auto field = kit::View::firstResponder();
    if (field && field->resignFirstResponder())
        presenter_.setFocus(field);
}

// The key line

namespace {

// The keys of the bar buttons, each behind `leave` (what leaves the text
// first, if it has the keyboard).
void addBarKeys(std::vector<std::string>& keys, const std::vector<ConsoleActions::BarKey>& bar, const std::string& leave)
{
    using Role = ConsoleActions::BarKey::Role;
    for (const auto& button : bar) {
        const std::string key = button.role == Role::Send ? "s" : button.role == Role::Cancel ? "Esc" : button.left ? "[" : "]";
        keys.push_back(leave + key + " " + button.title);
    }
}

}

std::string KeyHandler::keyLine(int columns) const
{
    std::vector<std::string> keys;
    const auto& frame = presenter_.frame();
    const bool overlay = !frame.alert.expired() || !frame.sheet.expired();
    bool tabs = false;
    for (const auto& c : frame.controls)
        tabs = tabs || c.kind == FrameControl::Kind::Tab;
    if (mode_ == Mode::Help) {
        keys = { "j/k Space/b g/G scroll", "q close the help" };
    } else if (mode_ == Mode::Prompt) {
        keys = { "command: Enter runs it", "Esc cancels", ":help lists them" };
    } else if (question_ == Question::Quit) {
        keys = { std::string(actions_.canType() ? "Ctrl-C" : "y, Ctrl-C") + " quit, throwing the text away", "Enter/Esc keep it" };
    } else if (question_ == Question::DropCaption) {
        keys = { "y throw the caption away", "Enter/Esc keep it" };
    } else if (question_ == Question::ShowingTab) {
        keys = { "F" + std::to_string(questionTab_) + " or y go back to the tab's first screen", "Enter/Esc stay" };
    } else if (overlay && overlayDropsText()) {
        keys = { "question: 1-9 press a button (a key on its own)", "Enter/Esc keep the text" };
    } else if (actions_.canType()) {
        keys = { "typing: Esc leaves" };
        addBarKeys(keys, actions_.barKeys(), "Esc ");
        keys.insert(keys.end(), { "Tab next text", "Ctrl-X editor", "? not here: Esc first" });
    } else if (!number_.empty()) {
        keys = { number_ + "_ Enter opens it", "Backspace, Esc" };
    } else if (auto alert = frame.alert.lock(); alert && alert->numberOfButtons() == 1 && !hasFields(*alert)) {
        keys = { "Enter " + alert->buttonTitleAtIndex(0), "Q quit" };
    } else if (overlay) {
        keys = { "1-9 press a button", "Tab its field", "Esc cancel", "Q quit" };
    } else if (actions_.showsWebPage()) {
        keys = { "j/k scroll", "L follow a link", "w open in your browser", "h back", "Esc close", "q quit" };
    } else if (TextInput::of(presenter_.focus())) {
        // A text left with Esc: the keys that go back to it or act on the
        // form, not a list's.
        keys = { "Enter/Space back to the text" };
        addBarKeys(keys, actions_.barKeys(), "");
        keys.insert(keys.end(), { "Tab next field", "j/k move" });
        if (frame.rowCount() > 0)
            keys.push_back("1-9 row");
        keys.insert(keys.end(), { "h back", ": command", "q quit" });
    } else if (actions_.isPickingPicture()) {
        keys = { "Enter take the picture", ":picture PATH take a file", "Esc cancel", "? help" };
    } else {
        keys = { "j/k move", "Enter open" };
        if (frame.rowCount() > 0)
            keys.push_back("1-9 row");
        else if (!frame.links.empty())
            keys.push_back("1-9 link");
        keys.push_back("h back");
        // A screen with nothing on it (a list that did not come) wants
        // asking again first.
        const bool empty = frame.rowCount() == 0 && frame.links.empty();
        if (empty)
            keys.push_back("r refresh");
        if (actions_.hasPages())
            keys.push_back("n/p page");
        else if (actions_.hasLoadMore())
            keys.push_back("n more");
        else if (actions_.hasSteps())
            keys.push_back("n/p next, previous");
        if (tabs)
            keys.push_back("F1-F10 tab");
        keys.push_back("Space/b scroll");
        const auto bar = actions_.barKeys();
        if (!bar.empty())
            keys.push_back("[ ] bar buttons");
        keys.push_back("Tab field");
        if (!empty)
            keys.push_back("r refresh");
        if (std::any_of(bar.begin(), bar.end(), [](const auto& k) { return k.role == ConsoleActions::BarKey::Role::Send; }))
            keys.push_back("s send");
        keys.insert(keys.end(), { ": command", "q quit" });
    }
    // As many as fit, the most useful first; the way to the help always
    // shows, unless a key says why it does not work here.
    std::string help = mode_ == Mode::Normal && !isAsking() ? "? help" : "";
    for (const auto& key : keys)
        if (key.starts_with("? "))
            help = key;
    std::string line;
    for (const auto& key : keys) {
        if (key == help)
            continue;
        const std::string next = line.empty() ? key : line + "  " + key;
        if (TextLine::columns(help.empty() ? next : next + "  " + help) >= columns)
            break;
        line = next;
    }
    if (help.empty())
        return line;
    return line.empty() ? help : line + "  " + help;
}

}
