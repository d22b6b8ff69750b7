#include "composer/ComposerFixture.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/ExternalEditor.h"
#include "console/input/KeyHandler.h"
#include "console/presenter/Presenter.h"
#include "console/terminal/TerminalInput.h"

#include "core/ButtonTableItem.h"
#include "core/LoginViewController.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoViewController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/WebView.h"
#include "rows/ForumTableViewDataSource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using console::Key;
using Code = Key::Code;
using console::KeyMode;

// A list of twelve threads that ends in "Load More Threads", as a forum's
// list does: each press adds five, at once, or (slow) only when the forum
// answers, the row gone meanwhile.
class GrowingList : public kit::TableViewController {
public:
    int loads = 0;
    bool slow = false;

    void viewDidLoad() override
    {
        kit::TableViewController::viewDidLoad();
        fill(true);
    }

    void fill(bool more)
    {
        cq::ForumTableViewDataSource::Section rows;
        for (int i = 1; i <= 12 + 5 * loads; ++i)
            rows.push_back(kit::TableTextItem::make("Thread " + std::to_string(i), "lk://row/" + std::to_string(i)));
        if (more) {
            auto row = cq::ButtonTableItem::itemWithCaption(std::string("Viewing some threads."));
            std::weak_ptr<GrowingList> self = std::static_pointer_cast<GrowingList>(selfController());
            row->setCenterButton("Load More Threads", self, [self](kit::Control&) {
                if (auto list = self.lock()) {
                    ++list->loads;
                    list->fill(!list->slow);
                    if (list->slow)
                        list->showLoading(true);
                }
            });
            rows.push_back(row);
        }
        setDataSource(cq::ForumTableViewDataSource::make({ rows }, { "" }));
    }
};

// Three rows that a swipe can take away, as a folder of messages.
class DeletableRows : public kit::TableSectionedDataSource {
public:
    using TableSectionedDataSource::TableSectionedDataSource;
    bool canEditRowAtIndexPath(const kit::TableView&, const kit::IndexPath&) const override { return true; }
};

// A search form: its return key opens the results, a screen of their own.
class SearchForm : public kit::TableViewController, public kit::TextFieldDelegate {
public:
    std::shared_ptr<kit::TextField> field = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });

    void viewDidLoad() override
    {
        kit::TableViewController::viewDidLoad();
        setTitle("Search");
        field->setPlaceholder("Words");
        field->setDelegate(std::dynamic_pointer_cast<kit::TextFieldDelegate>(shared_from_this()));
        setDataSource(kit::TableSectionedDataSource::make({ { kit::TableControlItem::make("Search", field) } }, { "" }));
    }
    bool textFieldShouldReturn(kit::TextField&) override
    {
        auto results = std::make_shared<kit::TableViewController>();
        results->setTitle("Results");
        results->setDataSource(kit::TableSectionedDataSource::make({ { kit::TableTextItem::make("Found") } }, { "" }));
        field->resignFirstResponder();
        navigationController()->pushViewController(results, false);
        return false;
    }
};

// What a row of the table may look at after its keys.
struct World {
    int quits = 0;
    int cancels = 0;
    int sends = 0;
    std::shared_ptr<cq::CQMessageController> composer;
    std::shared_ptr<kit::PostController> caption;
    std::shared_ptr<GrowingList> list;
    std::shared_ptr<kit::TableViewController> swipeable;
    int swipeableRows = -1;
    std::shared_ptr<cq::LoginViewController> login;
    std::shared_ptr<SearchForm> search;
    std::shared_ptr<kit::ViewController> visible;
    bool alert = false;
    bool sheet = false;
    std::string message;
    std::string keyLine;
    std::string prompt;
    std::string frame;
    int cursor = 0;
    std::shared_ptr<kit::Object> mark;
    KeyMode mode = KeyMode::Page;
};

// A stretch of the user's keys: a burst (what arrives at once: a paste,
// Alt with a digit) or keys typed one by one, `gap` seconds after what came
// before; a Ctrl-C; bytes the terminal sends, read by the real terminal
// reader in reads of `readSize` bytes; or the forum answering.
struct Step {
    std::vector<Key> keys {};
    double gap = 0.15;
    bool oneByOne = false;
    bool interrupt = false;
    std::string bytes {};
    std::size_t readSize = 0;
    // The forum takes the message sent (on a slow forum, later).
    bool sendTaken = false;
};

Step typing(std::string_view text, double gap = 0.15) { return { .keys = Key::typed(text), .gap = gap, .oneByOne = true }; }
Step paste(std::string_view text) { return { .keys = Key::typed(text) }; }
// What a terminal in bracketed-paste mode sends for a paste.
Step bracketed(std::string_view text)
{
    std::vector<Key> keys { Key::of(Code::PasteStart) };
    for (const Key& k : Key::typed(text))
        keys.push_back(k);
    keys.push_back(Key::of(Code::PasteEnd));
    return { .keys = keys };
}
Step key(Key k, double gap = 0.15) { return { .keys = { k }, .gap = gap }; }
Step key(char c, double gap = 0.15) { return key(Key::character(static_cast<char32_t>(c)), gap); }
// A key pressed on its own, after reading what the screen says.
template<class K>
Step afterPause(K k) { return key(k, 1.0); }
Step ctrlC(double gap = 0.15) { return { .gap = gap, .interrupt = true }; }
// Bytes from the terminal, in reads of `readSize` (all at once when 0).
Step terminal(std::string bytes, std::size_t readSize = 0, double gap = 0.15) { return { .gap = gap, .bytes = std::move(bytes), .readSize = readSize }; }
// The same typed a key at a time, `gap` seconds apart.
Step terminalTyping(std::string bytes, double gap) { return { {}, gap, true, false, std::move(bytes), 1 }; }
Step forumTakesTheSend() { return { {}, 0.15, false, false, {}, 0, true }; }

const Key Esc = Key::of(Code::Escape);
const Key Tab = Key::of(Code::Tab);
const Key Enter = Key::of(Code::Enter);
const Key F1 = Key::function(1);

enum class Screen {
    Reply,
    NewThread,
    Message,
    // A new thread on a forum with prefixes: the chooser of one comes first.
    PrefixChooser,
    RequiredPrefixChooser,
    Caption,
    List,
    SlowList,
    Login,
    Photos,
    Swipeable,
    ErrorOverLogin,
    Search,
    DoneBar,
    WebPage
};

kit::Value prefixList(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    kit::Array items;
    for (const auto& [id, caption] : entries) {
        kit::Value entry = kit::Value::object();
        entry.set("prefixid", id);
        entry.set("prefixcaption", caption);
        items.push_back(entry);
    }
    return kit::Value(items);
}

const Key Down = Key::of(Code::Down);

struct KeyCase {
    const char* name;
    Screen screen;
    std::vector<Step> steps;
    std::function<void(const World&)> check;
};

std::string longPaste()
{
    // Every key that is a command elsewhere, and line breaks and tabs.
    std::string text;
    while (text.size() < 10000)
        text += "q Q 1 0 [ ] ? : s n p j k G\tu L e d r w!\n";
    return text.substr(0, 10000 - 1) + ".";
}

// A paste of three kilobytes whose tab and line break fall where a reader
// of a kilobyte at a time splits it.
std::string kilobytesWithBreaks()
{
    std::string text(3000, 'x');
    text[1024] = '\t';
    text[2048] = '\n';
    return text;
}

const std::vector<KeyCase>& cases()
{
    static const std::vector<KeyCase> all {
        { "TheReproductionKeepsTheDraftWithAllItsText", Screen::Reply,
            { typing("My ranking:"), key(Tab), typing(" 1st place goes to lu") },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), "My ranking: 1st place goes to lu");
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_TRUE(w.keyLine.starts_with("typing into the text: Esc leaves  Esc Esc Cancel  Esc ] +  Esc s Send")) << w.keyLine;
            } },
        { "APasteOfTenThousandCharactersIsAllText", Screen::Reply, { paste(longPaste()) },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), longPaste());
                EXPECT_FALSE(w.alert);
            } },
        { "TabGoesRoundTheTextInputsOnly", Screen::NewThread,
            { typing("Hi"), key(Tab), typing("there"), key(Tab), typing("!"), key(' ') },
            [](const World& w) {
                EXPECT_EQ(w.composer->fieldView(0)->text(), "Hi! ");
                EXPECT_EQ(w.composer->body(), "there");
                EXPECT_FALSE(w.alert);
            } },
        // The second Esc closes the form only on its own; a digit typed
        // fast behind it is text, and waits for the question's answer.
        { "EnterAnswersTheCancelQuestionByKeepingTheDraft", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause(Esc), key('1', 0.1), afterPause(Enter), typing(" two") },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_EQ(w.composer->body(), "Draft1 two");
            } },
        { "OnlyAKeyOnItsOwnThrowsTheDraftAway", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause(Esc), key('1', 0.3), afterPause('1') },
            [](const World& w) {
                EXPECT_EQ(w.cancels, 1);
                EXPECT_FALSE(w.alert);
            } },
        { "EscEscTypedFastLeavesTheTextAndKeepsTheForm", Screen::Reply, { typing("Draft"), paste("\x1b\x1b") },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_NE(w.message.find("on its own closes"), std::string::npos) << w.message;
            } },
        { "KeysTypedIntoTheQuestionWaitForItsAnswer", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause(Esc), paste("\x1b\n1"), afterPause(Esc) },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_EQ(w.composer->body(), "Draft\n1");
            } },
        // Words typed on after the text was left and a pause hold an s:
        // only s on its own sends.
        { "LettersTypedAfterLeavingTheTextSendNothing", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause('x'), typing("is"), afterPause('a'), paste("as") },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft");
            } },
        { "SpaceTakesALeftTextBackAndIsTyped", Screen::Reply, { typing("Draft"), key(Esc), afterPause(' '), typing("two") },
            [](const World& w) { EXPECT_EQ(w.composer->body(), "Draft two"); } },
        { "ALeftTextsKeyLineSaysTheWayBackAndTheFormsKeys", Screen::Reply, { typing("Draft"), key(Esc) },
            [](const World& w) {
                EXPECT_TRUE(w.keyLine.starts_with("Enter/Space back to the text")) << w.keyLine;
                for (const char* offered : { "Esc Cancel", "] +", "s Send" })
                    EXPECT_NE(w.keyLine.find(offered), std::string::npos) << offered << " in " << w.keyLine;
                EXPECT_EQ(w.keyLine.find("Enter open"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.keyLine.find("r refresh"), std::string::npos) << w.keyLine;
            } },
        // Sending takes two keys on their own: s asks, y sends.
        { "SOnItsOwnAsksAndYOnItsOwnSends", Screen::Reply, { typing("Draft"), key(Esc), afterPause('s'), afterPause('y') },
            [](const World& w) { EXPECT_EQ(w.sends, 1); } },
        // The y counts only when nothing is typed right behind it: a word
        // that starts with y after "Send it?" goes into the text, s and y
        // with it, and a key of another kind keeps the text unsent.
        { "AWordStartingWithYAfterSendItIsText", Screen::Reply,
            { typing("Draft "), key(Esc), afterPause('s'), afterPause('y'), typing("es", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft syes");
            } },
        { "AKeyRightBehindTheYKeepsTheTextUnsent", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause('s'), afterPause('y'), key(F1, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft");
                EXPECT_NE(w.message.find("not sent"), std::string::npos) << w.message;
            } },
        { "SOnItsOwnOnlyAsks", Screen::Reply, { typing("Draft"), key(Esc), afterPause('s') },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_NE(w.message.find("Send it?"), std::string::npos) << w.message;
                EXPECT_NE(w.keyLine.find("y sends"), std::string::npos) << w.keyLine;
            } },
        { "EscOnItsOwnAfterSKeepsWriting", Screen::Reply, { typing("Draft"), key(Esc), afterPause('s'), afterPause(Esc), afterPause('y') },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_EQ(w.composer->body(), "Draft");
            } },
        // A writer pauses after Esc, then goes on with a word that starts
        // with s: at any pace, the word is text and nothing is sent.
        { "EscAPauseAndAWordStartingWithSIsText", Screen::Reply,
            { typing("Draft "), key(Esc, 0.1), key('s', 0.45), typing("o I think", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft so I think");
                EXPECT_EQ(w.mode, KeyMode::Typing);
                EXPECT_EQ(w.visible, w.composer);
            } },
        { "EscALongPauseAndAWordStartingWithSTypedSlowlyIsText", Screen::Reply,
            { typing("Draft "), key(Esc, 0.1), key('s', 1.5), typing("o I", 0.6) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft so I");
            } },
        { "SAndYTypedFastAreText", Screen::Reply, { typing("Draft "), key(Esc, 0.1), key('s', 0.6), typing("yzygy", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft syzygy");
            } },
        { "EscAPauseAndAWordStartingWithSThroughTheTerminalIsText", Screen::Reply,
            { typing("Draft "), terminal("\x1b", 0, 0.1), terminalTyping("so I think", 0.5) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft so I think");
            } },

        // Esc, then a word that starts with s: the word is typed, nothing sent.
        { "EscThenAWordStartingWithSIsText", Screen::Reply, { typing("Draft "), key(Esc, 0.1), typing("so I think", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.composer->body(), "Draft so I think");
                EXPECT_EQ(w.mode, KeyMode::Typing);
            } },
        { "EscThenAWordTypedAtTheTerminalIsText", Screen::Reply, { typing("Draft "), terminalTyping("\x1bso I think", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft so I think");
            } },
        // Esc read at once with the key behind it is Alt with that key: amid
        // typing, the key is still text.
        { "EscAndTheKeyBehindItReadAtOnceAreText", Screen::Reply, { typing("Draft "), terminal("\x1bso I think \x1b" "1st", 0, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft so I think 1st");
            } },
        // An Esc typed fast twice: the text was left, and the key read
        // with the second goes back into it.
        { "EscTwiceAndTheKeyBehindItAreText", Screen::Reply, { typing("Draft "), terminal("\x1b\x1bso", 0, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Draft so");
            } },
        { "EscAndSTogetherSendNothing", Screen::Reply, { typing("Draft"), paste("\x1bs\x1b") },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.composer->body(), "Drafts");
            } },

        // A stray Ctrl-C or function key while typing throws nothing away.
        { "AStrayCtrlCWhileTypingLosesNoKeys", Screen::Reply, { typing("Draft"), ctrlC(0.08), typing(" more text typed on", 0.083) },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.composer->body(), "Draft more text typed on");
            } },
        { "CtrlCTwiceFastWithADraftAsksAndTypingGoesOn", Screen::Reply, { typing("Draft"), ctrlC(), ctrlC(0.1), typing("x") },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.composer->body(), "Draftx");
            } },
        { "CtrlCAgainAfterAPauseQuits", Screen::Reply, { typing("Draft"), ctrlC(), ctrlC(1.0) },
            [](const World& w) { EXPECT_EQ(w.quits, 1); } },
        { "CtrlCWithoutADraftQuitsAtOnce", Screen::List, { key('j'), ctrlC() }, [](const World& w) { EXPECT_EQ(w.quits, 1); } },
        { "AStrayFunctionKeyInASearchFieldLosesNoKeys", Screen::Search,
            { typing("light", 0.08), key(F1, 0.08), typing("house keeper", 0.08) },
            [](const World& w) {
                EXPECT_EQ(w.search->field->text(), "lighthouse keeper");
                EXPECT_EQ(w.visible, w.search);
            } },
        { "TheShowingTabsQuestionWhileTypingOffersNoLetter", Screen::Search, { typing("light"), afterPause(F1) },
            [](const World& w) {
                EXPECT_NE(w.keyLine.find("F1 again"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.keyLine.find(" y"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.message.find("(or y)"), std::string::npos) << w.message;
            } },
        { "TypingOnBehindTheShowingTabsQuestionTypesAndStays", Screen::Search, { typing("light"), afterPause(F1), typing("house") },
            [](const World& w) {
                EXPECT_EQ(w.search->field->text(), "lighthouse");
                EXPECT_EQ(w.visible, w.search);
                EXPECT_EQ(w.mode, KeyMode::Typing);
            } },

        // A paste without the terminal's marks, read a kilobyte at a time.
        { "ALongUnmarkedPasteIsTextHoweverTheTerminalSplitsIt", Screen::NewThread,
            { typing("Hi"), key(Tab), terminal(kilobytesWithBreaks(), 1024) },
            [](const World& w) {
                EXPECT_EQ(w.composer->fieldView(0)->text(), "Hi");
                EXPECT_EQ(w.composer->body(), kilobytesWithBreaks());
            } },
        { "ALongUnmarkedPasteIntoAReplyKeepsItsTabs", Screen::Reply, { terminal(kilobytesWithBreaks(), 1024) },
            [](const World& w) { EXPECT_EQ(w.composer->body(), kilobytesWithBreaks()); } },

        // A question about a screen goes with the screen.
        { "TheCancelQuestionGoesWithTheSentReply", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause('s'), afterPause('y'), afterPause(Esc), forumTakesTheSend() },
            [](const World& w) {
                EXPECT_EQ(w.sends, 1);
                EXPECT_FALSE(w.alert);
                EXPECT_NE(w.visible, w.composer);
                EXPECT_EQ(w.cancels, 0);
            } },

        // The cursor, the mark and the key line follow the keyboard.
        { "AfterARefusedSignInTheCursorAndTheKeyLineFollowTheKeyboard", Screen::Login,
            { typing("demo"), key(Tab), typing("nope"), key(Enter), afterPause(Enter) },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_TRUE(w.login->username()->isFirstResponder());
                EXPECT_EQ(w.mark, w.login->username());
                EXPECT_EQ(w.cursor, 1);
                EXPECT_TRUE(w.keyLine.starts_with("typing into User Name: Esc leaves")) << w.keyLine;
            } },
        { "AfterARefusedSignInKeysGoWhereTheKeyLineSays", Screen::Login,
            { typing("demo"), key(Tab), typing("nope"), key(Enter), afterPause(Enter), key(Key::control('U')), typing("Marta") },
            [](const World& w) {
                EXPECT_EQ(w.login->username()->text(), "Marta");
                EXPECT_EQ(w.login->password()->text(), "nope");
            } },

        // The key line names a field by the label the screen shows before it,
        // not by the placeholder that says what to type.
        { "TheKeyLineNamesARecipientFieldByItsLabel", Screen::Message, {},
            [](const World& w) { EXPECT_TRUE(w.keyLine.starts_with("typing into To: Esc leaves")) << w.keyLine; } },
        { "TheKeyLineNamesASubjectByItsLabel", Screen::Message, { key(Tab) },
            [](const World& w) { EXPECT_TRUE(w.keyLine.starts_with("typing into Subject: Esc leaves")) << w.keyLine; } },

        // The key line says only what the screen in front does.
        { "AfterASearchNoKeyOffersTheWayBackToItsText", Screen::Search, { typing("light"), key(Enter) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Results");
                EXPECT_EQ(w.keyLine.find("back to"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.mode, KeyMode::List);
            } },
        { "ADoneButtonIsNoSend", Screen::DoneBar, { key('j') },
            [](const World& w) {
                // No label begins with s (labels stand two blanks apart).
                EXPECT_EQ(("  " + w.keyLine).find("  s "), std::string::npos) << w.keyLine;
                EXPECT_NE(w.keyLine.find("] Done"), std::string::npos) << w.keyLine;
            } },
        { "AWebPageOffersOnlyTheWaysOutItHas", Screen::WebPage, { key('j') },
            [](const World& w) {
                EXPECT_EQ(w.keyLine.find("Esc close"), std::string::npos) << w.keyLine;
                EXPECT_NE(w.keyLine.find("h back"), std::string::npos) << w.keyLine;
            } },

        // The terminal's reports are no keys, whenever they come.
        { "ALateReportOnAListOpensNothing", Screen::List, { terminal("\x1b[>41;380;0c"), terminal("\x1b[12;40R\x1b]11;rgb:0/0/0\x07") },
            [](const World& w) {
                EXPECT_EQ(w.visible, w.list);
                EXPECT_EQ(w.quits, 0);
            } },
        { "ALateReportOnTheComposerPressesNothing", Screen::Reply, { typing("Draft"), key(Esc), terminal("\x1b[>41;380;0c", 0, 1.0) },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_EQ(w.composer->body(), "Draft");
            } },
        { "AReportCutOffGivesBackTheKeyTypedBehindIt", Screen::List, { terminal("\x1b[?62;"), terminal("3", 0, 1.0) },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 3"); } },
        { "AReportSplitAcrossReadsIsOneReport", Screen::List, { terminal("\x1b[>41;38", 0, 1.0), terminal("0;0c", 0, 0.01) },
            [](const World& w) { EXPECT_EQ(w.visible, w.list); } },

        // Numbers.
        { "ADigitOnAListOpensItsRow", Screen::List, { key('3') }, [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 3"); } },
        { "MoreDigitsWaitForEnterWhereTheyCouldFollow", Screen::List, { key('1'), key('2') },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 12"); } },
        { "EnterOpensTheNumberTypedSoFar", Screen::List, { key('1'), key(Enter) },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 1"); } },
        // Keys typed fast behind a key that opened something were meant for
        // what was there before: the Enter typed behind a number out of habit.
        { "EnterRightBehindANumberThatOpenedAtOnceOpensNothingMore", Screen::List, { paste("3\r") },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 3"); } },
        { "EnterTypedFastBehindSuchANumberOpensNothingMore", Screen::List, { key('3'), key(Enter, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 3");
                EXPECT_NE(w.message.find("left out"), std::string::npos) << w.message;
            } },
        { "EnterTypedTwiceBehindANumberOpensItOnce", Screen::List, { key('1'), paste("\r\r") },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 1");
                EXPECT_EQ(w.visible->navigationController()->viewControllers().size(), 2u);
            } },
        { "EntersTypedFastBehindANumberThatOpenedAtOnceOpenNothing", Screen::List, { paste("12\r\r") },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 12"); } },
        { "AFieldOpenedByNumberTakesItsReturnAfterText", Screen::Login,
            { key(Esc), afterPause('1'), key(Enter, 0.1), typing("demo"), key(Enter), typing("pw") },
            [](const World& w) {
                EXPECT_EQ(w.login->username()->text(), "demo");
                EXPECT_EQ(w.login->password()->text(), "pw");
            } },
        { "EnterOnItsOwnAfterSuchANumberOpensTheRowThere", Screen::List, { key('3'), afterPause(Enter) },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 1"); } },

        // Tabs.
        { "TheShowingTabsKeyKeepsThePathUnlessAskedTwice", Screen::List,
            { key('2'), afterPause(F1), afterPause(Esc), afterPause('1'), key(Key::withAlt('1')), afterPause(Enter) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 2");
                EXPECT_EQ(w.visible->navigationController()->viewControllers().size(), 2u);
            } },
        { "TheShowingTabsKeyTwiceGoesBackToItsFirstScreen", Screen::List, { key('2'), afterPause(F1), afterPause(F1) },
            [](const World& w) { EXPECT_EQ(w.visible, w.list); } },
        { "TheShowingTabsKeyTwiceFastStaysAndAsksAgain", Screen::List, { key('2'), afterPause(F1), key(F1, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 2");
                EXPECT_EQ(w.mode, KeyMode::Question);
            } },
        { "ThePhotoViewerSaysNAndPAndAStrayDigitKeepsItsPath", Screen::Photos, { key('1') },
            [](const World& w) {
                EXPECT_EQ(w.visible->typeName(), "PhotoViewController");
                EXPECT_NE(w.keyLine.find("n/p next, previous"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.keyLine.find("s Send"), std::string::npos) << w.keyLine;
            } },

        // Lists.
        { "NOnAListThatLoadsMoreLoadsMore", Screen::List, { key('n') },
            [](const World& w) {
                EXPECT_EQ(w.list->loads, 1);
                EXPECT_EQ(w.list->tableView()->numberOfRowsInSection(0), 18);
                // What was loaded shows: the cursor is on its first row.
                EXPECT_NE(w.frame.find("> 13   Thread 13"), std::string::npos) << w.frame;
            } },
        { "NWhileMoreIsOnItsWaySaysSo", Screen::SlowList, { key('n'), afterPause('n') },
            [](const World& w) {
                EXPECT_EQ(w.list->loads, 1);
                EXPECT_EQ(w.message, "loading more...");
            } },
        // Enter pressed twice fast on a marked button: the second must not
        // open the row the cursor is on once the button has gone.
        { "EnterRightBehindAPressedButtonOpensNoRow", Screen::List, { key(Tab), key(Enter), key(Enter, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.list->loads, 1);
                EXPECT_EQ(w.visible, w.list);
            } },
        // The list has no bar buttons.
        { "TheKeyLineOffersOnlyWhatTheScreenHas", Screen::List, { key('j') },
            [](const World& w) {
                EXPECT_EQ(w.keyLine.find("[ "), std::string::npos) << w.keyLine;
                EXPECT_NE(w.keyLine.find("F1-F2 tab"), std::string::npos) << w.keyLine;
            } },
        { "AMarkedButtonsKeyLineNamesEnterOnce", Screen::List, { key(Tab) },
            [](const World& w) {
                EXPECT_NE(w.keyLine.find("Enter press [Load More Threads]"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.keyLine.find("Enter", w.keyLine.find("Enter") + 1), std::string::npos) << w.keyLine;
            } },
        { "EnterOnItsOwnAfterAPressedButtonOpensTheRow", Screen::List, { key(Tab), key(Enter), afterPause(Enter) },
            [](const World& w) {
                EXPECT_EQ(w.list->loads, 1);
                EXPECT_EQ(w.visible->title(), "Row 1");
            } },
        { "EnterPressesAnAlertsOnlyButton", Screen::ErrorOverLogin, { afterPause(Enter) },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.visible, w.login);
                EXPECT_EQ(w.login->password()->text(), "");
            } },
        { "KeysTypedFasterThanTheFormChangesFillItsFields", Screen::Login, { paste("demo\tsample-pass") },
            [](const World& w) {
                EXPECT_EQ(w.login->username()->text(), "demo");
                EXPECT_EQ(w.login->password()->text(), "sample-pass");
            } },
        // The second d deletes, so like a send it counts only on its own:
        // "dd" in a paste or typed fast takes nothing away.
        { "DdInABurstDeletesNothing", Screen::Swipeable, { paste("dd") },
            [](const World& w) {
                EXPECT_EQ(w.swipeableRows, 3);
                EXPECT_NE(w.message.find("nothing was deleted"), std::string::npos) << w.message;
            } },
        { "DdTypedFastDeletesNothing", Screen::Swipeable, { typing("dd") }, [](const World& w) { EXPECT_EQ(w.swipeableRows, 3); } },
        { "DThenDOnItsOwnDeletes", Screen::Swipeable, { key('d'), afterPause('d') },
            [](const World& w) { EXPECT_EQ(w.swipeableRows, 2); } },

        // Pastes.
        { "ABracketedPasteOnAListRunsNone", Screen::List, { bracketed("q3 dd:quit\n") },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.visible, w.list);
                EXPECT_NE(w.message.find("paste was left out"), std::string::npos) << w.message;
            } },
        // A paste may come in several bursts; one whose end never came is
        // over after a pause, and keys run again.
        { "APasteOverSeveralBurstsStaysAPaste", Screen::List,
            { { { Key::of(Code::PasteStart), Key::character('q') } }, key('q', 0.05), afterPause('3') },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.visible->title(), "Row 3");
            } },
        { "ABracketedPasteThroughTheTerminalIsText", Screen::Reply, { terminal("\x1b[200~q\x1b[?62;4c\r\nEsc\x1b[201~", 4) },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), "q[?62;4c\nEsc");
                EXPECT_FALSE(w.alert);
            } },
        { "ABracketedPasteIntoAFieldOfOneLineStaysInIt", Screen::Login, { bracketed("demo\tx\n\ny\n") },
            [](const World& w) {
                EXPECT_EQ(w.login->username()->text(), "demo x y");
                EXPECT_EQ(w.login->password()->text(), "");
            } },
        { "ABracketedPasteTakesALeftTextBack", Screen::Reply, { typing("Draft"), key(Esc), afterPause('x'), bracketed(" two\nthree\ts") },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), "Draft two\nthree\ts");
                EXPECT_EQ(w.sends, 0);
            } },

        // Lines pasted onto the command line stay on it: none runs.
        { "ALinesPasteOnTheCommandLineRunsNothing", Screen::List, { key(':'), terminal("url lk://row/3\nquit\nq", 0, 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.visible, w.list);
                EXPECT_EQ(w.mode, KeyMode::CommandLine);
                EXPECT_EQ(w.prompt, "url lk://row/3 quit q");
            } },

        // Slips amid typing on the command line close it only on their own:
        // the keys typed on stay on it, none runs on the screen.
        { "EscAmidTypingOnTheCommandLineKeepsItForTheKeysTypedOn", Screen::List,
            { key(':'), typing("search fo", 0.1), key(Esc, 0.1), typing("quux", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.prompt, "search foquux");
                EXPECT_EQ(w.mode, KeyMode::CommandLine);
                EXPECT_EQ(w.visible, w.list);
            } },
        { "EscAndTheKeyBehindItOnTheCommandLineAreTyped", Screen::List,
            { key(':'), typing("search fo", 0.1), terminal("\x1bot", 0, 0.1), terminal("\x1bs", 0, 1.0) },
            [](const World& w) {
                EXPECT_EQ(w.prompt, "search foots") << "Esc with a key, amid typing or after a pause";
                EXPECT_EQ(w.mode, KeyMode::CommandLine);
            } },
        { "ABackspaceHeldDownPastTheCommandsStartGoesNoBack", Screen::List,
            { key('2'), afterPause('u'), typing("ab\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f", 0.03), afterPause(Key::of(Code::Backspace)) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 2");
                EXPECT_EQ(w.mode, KeyMode::List);
            } },

        // A screen pushed inside the composer closes back to it: the draft
        // and a new thread's subject stay, and nothing asks.
        { "EscOnTheAdvancedScreenGoesBackToTheDraft", Screen::Reply, { typing("Draft"), key(Esc), afterPause(']'), afterPause(Esc) },
            [](const World& w) {
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_EQ(w.composer->body(), "Draft");
                EXPECT_EQ(w.cancels, 0);
                EXPECT_FALSE(w.alert);
            } },
        { "QOnTheAdvancedScreenGoesBackToTheNewThread", Screen::NewThread,
            { typing("Subject"), key(Tab), typing("Body"), key(Esc), afterPause(']'), afterPause('q') },
            [](const World& w) {
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_EQ(w.composer->fieldView(0)->text(), "Subject");
                EXPECT_EQ(w.composer->body(), "Body");
                EXPECT_EQ(w.cancels, 0);
            } },
        // While the forum has not answered a send, the text takes no typing:
        // the keys are left out and the status line says so; none runs.
        { "TypingWhileSendingIsLeftOutAndSaid", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause('s'), afterPause('y'), afterPause(' '), typing("and more words") },
            [](const World& w) {
                EXPECT_EQ(w.sends, 1);
                EXPECT_EQ(w.composer->body(), "Draft");
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_FALSE(w.alert);
                EXPECT_NE(w.message.find("being sent"), std::string::npos) << w.message;
                EXPECT_NE(w.message.find("15 keys left out"), std::string::npos) << w.message;
                EXPECT_EQ(w.keyLine.find("back to the text"), std::string::npos) << w.keyLine;
            } },

        // The caption editor does not ask itself: the console does.
        { "TheCaptionQuestionKeepsTheTextOnEsc", Screen::Caption, { typing("A pier"), key(Esc), afterPause(Esc), afterPause(Esc) },
            [](const World& w) {
                EXPECT_EQ(w.visible, w.caption);
                EXPECT_EQ(w.caption->text(), "A pier");
            } },
        { "TheCaptionIsThrownAwayOnlyOnY", Screen::Caption, { typing("A pier"), key(Esc), afterPause('q'), afterPause('y') },
            [](const World& w) { EXPECT_NE(w.visible, w.caption); } },
        { "AQTypedOnBehindEscIsTheCaptionsText", Screen::Caption, { typing("A pier"), key(Esc), key('q'), afterPause('y') },
            [](const World& w) {
                EXPECT_EQ(w.visible, w.caption);
                EXPECT_EQ(w.caption->text(), "A pierqy");
            } },

        // A chooser (a sheet of its own controls) names its keys, and each
        // answers it or leaves it.
        { "AChoosersKeyLineNamesItsAnswersAndItsWayOut", Screen::PrefixChooser, {},
            [](const World& w) {
                EXPECT_TRUE(w.sheet);
                for (const char* offered : { "Enter Done", "Esc Cancel", "Tab mark", "Left/Right choose" })
                    EXPECT_NE(w.keyLine.find(offered), std::string::npos) << offered << " in " << w.keyLine;
            } },
        { "EscLeavesAChooserByItsCancel", Screen::PrefixChooser, { afterPause(Esc) },
            [](const World& w) {
                EXPECT_FALSE(w.sheet);
                EXPECT_EQ(w.composer->selectedPrefix(), std::nullopt);
                EXPECT_EQ(w.visible, w.composer);
            } },
        { "EscLeavesAChooserWithoutCancelKeepingItsFirstChoice", Screen::RequiredPrefixChooser, { afterPause(Esc) },
            [](const World& w) {
                EXPECT_FALSE(w.sheet);
                EXPECT_EQ(w.composer->selectedPrefix(), 0);
            } },
        { "ArrowsTurnTheWheelAndEnterTakesTheChoice", Screen::PrefixChooser, { key(Down), key(Down, 0.1), afterPause(Enter) },
            [](const World& w) {
                EXPECT_FALSE(w.sheet);
                EXPECT_EQ(w.composer->selectedPrefix(), 2);
                EXPECT_EQ(w.composer->prefixIDToSend(), "q");
            } },
        { "TabMarksAChoosersControlsAndEnterPressesTheOneMarked", Screen::PrefixChooser,
            { key(Tab), key(Tab, 0.1), key(Tab, 0.1), afterPause(Enter) },
            [](const World& w) {
                EXPECT_FALSE(w.sheet);
                EXPECT_EQ(w.composer->selectedPrefix(), std::nullopt) << "the third control is Cancel";
            } },
        { "AChoosersFieldNumberPressesIt", Screen::PrefixChooser, { afterPause('2') },
            [](const World& w) {
                EXPECT_FALSE(w.sheet);
                EXPECT_EQ(w.composer->selectedPrefix(), 0);
            } },

        // Enter that sends a field's text opens something: keys typed fast
        // behind it are left out, however many, never run.
        { "KeysTypedRightBehindASearchsEnterAreLeftOut", Screen::Search, { typing("light", 0.1), key(Enter, 0.1), typing("house", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Results");
                EXPECT_NE(w.message.find("5 keys typed right behind"), std::string::npos) << w.message;
            } },
        { "AWordTypedRightBehindASearchOpensNoCommandLine", Screen::Search, { typing("light", 0.1), key(Enter, 0.1), typing("bulb", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Results");
                EXPECT_NE(w.mode, KeyMode::CommandLine);
            } },
        { "AKeyOnItsOwnAfterTheSearchActs", Screen::Search, { typing("light", 0.1), key(Enter, 0.1), afterPause('h') },
            [](const World& w) { EXPECT_EQ(w.visible, w.search); } },

        // The command line is typed into as a text is.
        { "CtrlCAmidTypingOnTheCommandLineAsksAndTypingGoesOnThere", Screen::List,
            { key(':'), typing("url lk://ro", 0.1), ctrlC(0.1), typing("w/3", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.mode, KeyMode::CommandLine);
                EXPECT_EQ(w.prompt, "url lk://row/3");
                EXPECT_EQ(w.visible, w.list);
            } },
        { "CtrlCOnItsOwnOnTheCommandLineQuits", Screen::List, { key(':'), typing("url", 0.1), ctrlC(1.0) },
            [](const World& w) { EXPECT_EQ(w.quits, 1); } },
        { "CtrlCAfterAPauseOnTheCommandLineWithADraftShowsItsQuestion", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause(':'), typing("url lk://ro", 0.1), ctrlC(1.0) },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.prompt, "url lk://ro");
                EXPECT_EQ(w.keyLine.rfind("Ctrl-C again quits, throwing the text away", 0), 0u) << w.keyLine;
            } },
        { "CtrlCAfterAPauseOnTheCommandLineWithADraftAsksAndKeepsTheLine", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause(':'), typing("url lk://ro", 0.1), ctrlC(1.0), typing("w/3", 0.1) },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_EQ(w.mode, KeyMode::CommandLine);
                EXPECT_EQ(w.prompt, "url lk://row/3");
                EXPECT_EQ(w.composer->body(), "Draft");
            } },

        // A paste held while a question covers the text goes into it whole.
        { "ABracketedPasteUnderTheCancelQuestionGoesWholeIntoTheBody", Screen::NewThread,
            { typing("Subj"), key(Tab), typing("Body one"), key(Esc), afterPause('q'), bracketed(" held\tafter tab\nline two"),
                afterPause(Enter) },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.composer->fieldView(0)->text(), "Subj");
                EXPECT_EQ(w.composer->body(), "Body one held\tafter tab\nline two");
            } },
        { "AnUnmarkedPasteUnderTheCancelQuestionGoesWholeIntoTheBody", Screen::NewThread,
            { typing("Subj"), key(Tab), typing("Body one"), key(Esc), afterPause('q'), paste(" held\tafter tab\nline two"),
                afterPause(Enter) },
            [](const World& w) {
                EXPECT_EQ(w.composer->fieldView(0)->text(), "Subj");
                EXPECT_EQ(w.composer->body(), "Body one held\tafter tab\nline two");
            } },
        { "APasteUnderTheCancelQuestionIntoAReplyKeepsItsTab", Screen::Reply,
            { typing("Draft"), key(Esc), afterPause(Esc), bracketed("line2\tx"), afterPause(Enter) },
            [](const World& w) { EXPECT_EQ(w.composer->body(), "Draftline2\tx"); } },
        { "APasteUnderTheCancelQuestionIntoTheSubjectTakesBlanks", Screen::NewThread,
            { typing("Subj"), key(Esc), afterPause('q'), bracketed(" a\tb\n"), afterPause(Enter) },
            [](const World& w) { EXPECT_EQ(w.composer->fieldView(0)->text(), "Subj a b"); } },

        // Esc and a letter read together (Alt with the letter) are Esc typed
        // fast and the letter: the same after a pause as amid typing.
        { "EscAndALetterReadTogetherAfterAPauseAreTyped", Screen::Reply,
            { typing("Draft "), terminal("\x1bs", 0, 1.0), terminal("\x1b" "a", 0, 1.0), terminal("\x1bw", 0, 1.0) },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), "Draft saw");
                EXPECT_EQ(w.sends, 0);
            } },
        { "AltWithADigitAmidTypingIsText", Screen::Reply, { typing("Draft 1", 0.1), terminal("\x1b" "2", 0, 0.1), typing("x", 0.1) },
            [](const World& w) { EXPECT_EQ(w.composer->body(), "Draft 12x"); } },
        { "EscAndSReadTogetherOnALeftTextAreTypedIntoIt", Screen::Reply, { typing("Draft"), key(Esc), terminal("\x1bs", 0, 1.0) },
            [](const World& w) {
                EXPECT_EQ(w.sends, 0);
                EXPECT_EQ(w.composer->body(), "Drafts");
            } },
        { "EscAndALetterReadTogetherOnAListDoTheLettersJob", Screen::List, { terminal("\x1bj", 0, 1.0), terminal("\x1bj", 0, 1.0) },
            [](const World& w) { EXPECT_EQ(w.cursor, 2); } },
    };
    return all;
}

// Every key that leaves a screen, on a form whose field holds words typed:
// a question naming the text comes first, Enter keeps it, and only y leaves.
const std::vector<KeyCase>& waysOutCases()
{
    static const std::vector<KeyCase> all = [] {
        struct WayOut {
            const char* name;
            std::vector<Step> keys;
        };
        const std::vector<WayOut> waysOut {
            { "H", { afterPause('h') } },
            { "Left", { afterPause(Key::of(Code::Left)) } },
            { "Backspace", { afterPause(Key::of(Code::Backspace)) } },
            { "Q", { afterPause('q') } },
            { "TheShowingTabTwice", { afterPause(F1), afterPause(F1) } },
        };
        std::vector<KeyCase> cases;
        for (const auto& way : waysOut) {
            std::vector<Step> asked { typing("light"), key(Esc) };
            asked.insert(asked.end(), way.keys.begin(), way.keys.end());
            cases.push_back({ way.name, Screen::Search, asked, [](const World& w) {
                                 EXPECT_TRUE(w.alert);
                                 EXPECT_NE(w.frame.find("throws away the text of \"Search\""), std::string::npos) << w.frame;
                                 EXPECT_EQ(w.search->field->text(), "light");
                             } });
            auto kept = asked;
            kept.push_back(afterPause(Enter));
            cases.push_back({ way.name, Screen::Search, kept, [](const World& w) {
                                 EXPECT_FALSE(w.alert);
                                 EXPECT_EQ(w.visible, w.search);
                                 EXPECT_EQ(w.search->field->text(), "light");
                             } });
            auto left = asked;
            left.push_back(afterPause('y'));
            cases.push_back({ way.name, Screen::Search, left, [](const World& w) {
                                 EXPECT_FALSE(w.alert);
                                 EXPECT_NE(w.visible, w.search);
                             } });
        }
        return cases;
    }();
    return all;
}

class KeyTableTest : public cqtest::ComposerFixture {
protected:
    void SetUp() override
    {
        ComposerFixture::SetUp();
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter_->setColumns(80);
        actions_ = std::make_unique<console::ConsoleActions>(*presenter_);
        interpreter_ = std::make_unique<console::CommandInterpreter>(*actions_);
        keys_ = std::make_unique<console::KeyHandler>(*presenter_, *actions_, *interpreter_,
            console::KeyHandler::Hooks { .quit = [this] { ++world_.quits; }, .edit = {}, .repaint = {} }, console::KeyHandler::Options {});
    }

    void TearDown() override
    {
        keys_.reset();
        interpreter_.reset();
        actions_.reset();
        presenter_.reset();
        ComposerFixture::TearDown();
    }

    void tabsOver(const std::shared_ptr<kit::ViewController>& pushed = nullptr)
    {
        navigator().map("lk://list", [](const std::string&, const kit::Value&) { return std::make_shared<GrowingList>(); });
        navigator().map("lk://other", [](const std::string&, const kit::Value&) { return std::make_shared<kit::ViewController>(); });
        // A row opens onto a list of its own, as a forum onto its threads.
        navigator().map("lk://row/(initWithNumber:)", [](const std::string& n, const kit::Value&) {
            auto row = std::make_shared<GrowingList>();
            row->setTitle("Row " + n);
            return row;
        });
        auto tabs = std::make_shared<kit::TabBarController>();
        navigator().setTabURLs(*tabs, { "lk://list", "lk://other" });
        window().setRootViewController(tabs);
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(tabs->viewControllers()[0]);
        world_.list = std::dynamic_pointer_cast<GrowingList>(nav->rootViewController());
        if (pushed)
            nav->pushViewController(pushed, false);
    }

    void openScreen(Screen screen)
    {
        switch (screen) {
        case Screen::Reply:
            world_.composer = openComposer();
            break;
        case Screen::NewThread:
            world_.composer = openNewThread();
            break;
        case Screen::PrefixChooser:
        case Screen::RequiredPrefixChooser: {
            const bool required = screen == Screen::RequiredPrefixChooser;
            world_.composer = openNewThread([&](cq::CQMessageController& m) {
                m.setPrefixRequired(required);
                m.setPrefixes(required ? prefixList({ { "a", "Answer" }, { "q", "Question" } })
                                       : prefixList({ { cq::CQMessageController::kNoPrefixID, "No Prefix" }, { "a", "Answer" }, { "q", "Question" } }));
            });
            break;
        }
        case Screen::Message:
            world_.composer = openNewThread([](cq::CQMessageController& composer) {
                auto to = kit::MessageField::recipients("To", true);
                to->setPlaceholder("Separate recipients with ;");
                composer.setFields({ to, kit::MessageField::subject("Subject", true) });
            });
            break;
        case Screen::Caption:
            world_.caption = std::make_shared<kit::PostController>();
            window().rootViewController()->presentModalViewController(world_.caption, false);
            break;
        case Screen::Login:
        case Screen::ErrorOverLogin:
            mapStandardRoutes({ "lk://loginView" });
            // The forum refuses every sign-in.
            transport().replyToCommand("login", cqtest::FakeReply::json(R"({"success":true,"data":{"authenticated":0}})"));
            world_.login = std::dynamic_pointer_cast<cq::LoginViewController>(open("lk://loginView"));
            if (screen == Screen::ErrorOverLogin) {
                // A refused sign-in: the field typed into stays marked under the error.
                runUntilIdle();
                presenter_->setFocus(world_.login->password());
                kit::AlertView::make("Error", "You have entered an invalid user name or password.", {}, std::nullopt, { "OK" })->show();
            }
            break;
        case Screen::Swipeable:
            world_.swipeable = std::make_shared<kit::TableViewController>();
            world_.swipeable->setDataSource(std::make_shared<DeletableRows>(
                std::vector<kit::TableSectionedDataSource::Section> {
                    { kit::TableTextItem::make("Apples"), kit::TableTextItem::make("Pears"), kit::TableTextItem::make("Plums") } },
                std::vector<std::string> { "" }));
            window().setRootViewController(world_.swipeable);
            break;
        case Screen::List:
        case Screen::SlowList:
            tabsOver();
            world_.list->slow = screen == Screen::SlowList;
            break;
        case Screen::Photos:
            tabsOver(std::make_shared<kit::PhotoViewController>());
            break;
        case Screen::Search:
            world_.search = std::make_shared<SearchForm>();
            tabsOver(world_.search);
            runUntilIdle();
            world_.search->field->becomeFirstResponder();
            break;
        case Screen::DoneBar: {
            auto grid = std::make_shared<kit::ViewController>();
            grid->navigationItem().setRightBarButtonItem(kit::BarButtonItem::withTitle("Done", kit::BarButtonItem::Style::Done));
            window().setRootViewController(kit::NavigationController::withRoot(grid));
            break;
        }
        case Screen::WebPage: {
            auto page = std::make_shared<kit::ViewController>();
            auto web = std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 400 });
            page->view()->addSubview(web);
            web->loadHTMLString("<p>A page</p><p><a href=\"http://example.org/\">a link</a></p>", "");
            tabsOver(page);
            break;
        }
        }
        runUntilIdle();
        presenter_->render();
    }

    void deliver(const std::vector<Key>& keys, bool starts = true, bool goesOn = false)
    {
        keys_->handle(keys, now_, starts, goesOn);
        runUntilIdle();
    }

    // Bytes through the real terminal reader, read `readSize` at a time
    // (each read a moment after the one before), its shares handed on as
    // the console hands them, and its timers run when they are due.
    void readTerminal(const Step& step)
    {
        const std::size_t size = step.readSize == 0 ? step.bytes.size() : step.readSize;
        for (std::size_t at = 0; at < step.bytes.size(); at += size) {
            now_ += at == 0 || step.oneByOne ? step.gap : 0.002;
            const double next = now_ + (step.oneByOne ? step.gap : 0.002);
            auto pass = terminal_.take(step.bytes.substr(at, size), now_);
            for (int passes = 0;; ++passes) {
                ASSERT_LT(passes, 10000) << "the terminal reader never settles";
                if (!pass.share.keys.empty())
                    deliver(pass.share.keys, pass.share.startsBurst, pass.share.goesOn);
                std::vector<pollfd> fds;
                double timeout = 3600;
                terminal_.collect(fds, timeout, now_);
                const bool last = at + size >= step.bytes.size();
                if (terminal_.queued() == 0 && (timeout >= 3600 || (!last && now_ + timeout >= next)))
                    break;
                if (timeout > 0)
                    now_ += timeout;
                pass = terminal_.take("", now_);
            }
        }
    }

    void play(const std::vector<Step>& steps)
    {
        for (const auto& step : steps) {
            if (step.sendTaken) {
                EXPECT_FALSE(presenter_->render().alert.expired()) << "a question is up when the forum answers";
                handOver.succeeded();
                runUntilIdle();
                continue;
            }
            if (!step.bytes.empty()) {
                readTerminal(step);
                continue;
            }
            if (step.interrupt) {
                now_ += step.gap;
                keys_->interrupt(now_);
                runUntilIdle();
                continue;
            }
            if (!step.oneByOne) {
                now_ += step.gap;
                deliver(step.keys);
                continue;
            }
            for (const auto& k : step.keys) {
                now_ += step.gap;
                deliver({ k });
            }
        }
    }

    // Types into a new reply; afterwards every character typed is in it and
    // nothing was sent, cancelled or quit.
    void expectAReplyKeepsAllThatWasTyped(const std::function<std::string()>& type)
    {
        world_ = {};
        receiver->sent.clear();
        receiver->cancels = 0;
        openScreen(Screen::Reply);
        const std::string typed = type();
        const World& w = look();
        EXPECT_EQ(w.composer->body(), typed);
        EXPECT_EQ(w.sends, 0);
        EXPECT_EQ(w.cancels, 0);
        EXPECT_EQ(w.quits, 0);
        EXPECT_EQ(w.visible, w.composer);
        w.composer->dismiss(false);
        runUntilIdle();
    }

    const World& look()
    {
        // The user has stopped typing: a y that answered "Send it?" and
        // waits for its pause sends now.
        if (keys_->sendDueIn(now_) >= 0) {
            now_ += 1.0;
            keys_->settleSend(now_);
            runUntilIdle();
        }
        world_.cancels = receiver->cancels;
        world_.sends = static_cast<int>(receiver->sent.size());
        world_.visible = visibleScreen();
        world_.frame = presenter_->render().text();
        world_.alert = !presenter_->frame().alert.expired();
        world_.sheet = !presenter_->frame().sheet.expired();
        world_.message = keys_->message();
        world_.keyLine = keys_->keyLine(200);
        world_.prompt = keys_->prompt();
        world_.cursor = presenter_->frame().cursor;
        world_.mark = presenter_->focusedObject();
        world_.mode = keys_->mode();
        if (world_.swipeable)
            world_.swipeableRows = world_.swipeable->tableView()->numberOfRowsInSection(0);
        return world_;
    }

    World world_;
    double now_ = 100;
    console::TerminalInput terminal_ { -1 };
    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::ConsoleActions> actions_;
    std::unique_ptr<console::CommandInterpreter> interpreter_;
    std::unique_ptr<console::KeyHandler> keys_;
};

class KeySequenceTest : public KeyTableTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(KeySequenceTest, KeysDoWhatTheKeyLineSays)
{
    openScreen(GetParam().screen);
    play(GetParam().steps);
    GetParam().check(look());
    if (HasFailure())
        ADD_FAILURE() << "the screen:\n"
                      << world_.frame << "\nthe key line: " << world_.keyLine << "\nthe status line: " << world_.message << "\n"
                      << describeScreens();
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeySequenceTest, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });
// Each way out makes three cases, in this order.
std::string wayOutName(const ::testing::TestParamInfo<KeyCase>& info)
{
    const std::vector<std::string> outcome { "Asks", "EnterKeeps", "YLeaves" };
    return std::string(info.param.name) + outcome[info.index % 3];
}

INSTANTIATE_TEST_SUITE_P(WaysOutOfTypedText, KeySequenceTest, ::testing::ValuesIn(waysOutCases()), wayOutName);

// Whether `typed` is `a` and `b` woven together, each in its own order.
bool interleaves(const std::string& typed, const std::string& a, const std::string& b)
{
    if (a.size() + b.size() != typed.size())
        return false;
    std::vector<char> can(b.size() + 1, 0);
    for (std::size_t i = 0; i <= a.size(); ++i) {
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 && j == 0) {
                can[0] = 1;
                continue;
            }
            const char c = typed[i + j - 1];
            const bool fromA = i > 0 && can[j] && a[i - 1] == c;
            const bool fromB = j > 0 && can[j - 1] && b[j - 1] == c;
            can[j] = fromA || fromB;
        }
    }
    return can[b.size()] != 0;
}

// Bursts of words typed at a typist's speed, with the keys people hit by
// mistake among them (Esc, Tab, digits, q, s, d, [ and ], F-keys, Ctrl-C),
// none of them on its own. Afterwards every character typed is in the
// text, in order, and nothing was sent, thrown away or quit.
class RandomTypingTest : public KeyTableTest {
protected:
    // Types the bursts; answers what was typed as text.
    std::string typeBursts(unsigned seed)
    {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const std::string letters = "abcdefghijklmnopqrstuvwxyz ,.'";
        const std::string strayText = "0123456789qsd[]";
        std::string typed;
        for (int burst = 0; burst < 40; ++burst) {
            // A word, sometimes two keys read at once (rolled over).
            const int length = 2 + pick(6);
            for (int i = 0; i < length;) {
                now_ += 0.03 + 0.01 * pick(25);
                std::vector<Key> keys;
                for (int k = 0; k < 1 + (pick(5) == 0) && i < length; ++k, ++i) {
                    const char c = letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
                    keys.push_back(Key::character(static_cast<char32_t>(c)));
                    typed += c;
                }
                deliver(keys);
            }
            // Then a stray key or two, typed as fast.
            for (int stray = pick(3); stray > 0; --stray) {
                now_ += 0.03 + 0.01 * pick(25);
                switch (pick(5)) {
                case 0:
                    deliver({ Key::of(Code::Escape) });
                    break;
                case 1:
                    deliver({ Key::of(Code::Tab) });
                    break;
                case 2:
                    deliver({ Key::function(1 + pick(10)) });
                    break;
                case 3:
                    keys_->interrupt(now_);
                    runUntilIdle();
                    break;
                default: {
                    const char c = strayText[static_cast<std::size_t>(pick(static_cast<int>(strayText.size())))];
                    deliver({ Key::character(static_cast<char32_t>(c)) });
                    typed += c;
                    break;
                }
                }
            }
        }
        // An alert still up is answered, as the user would: keep.
        for (int i = 0; i < 3 && keys_->mode() == KeyMode::Question && !presenter_->render().alert.expired(); ++i) {
            now_ += 1;
            deliver({ Key::of(Code::Enter) });
        }
        return typed;
    }
};

TEST_F(RandomTypingTest, StrayKeysAmidTypingIntoAReplyLoseNoTextAndSendNothing)
{
    for (const unsigned seed : { 48u, 4848u, 484848u }) {
        SCOPED_TRACE(seed);
        expectAReplyKeepsAllThatWasTyped([this, seed] { return typeBursts(seed); });
    }
}

TEST_F(RandomTypingTest, StrayKeysAmidTypingIntoTheSignInFormLoseNoText)
{
    openScreen(Screen::Login);
    const std::string typed = typeBursts(48);
    const World& w = look();
    const std::string name = w.login->username()->text();
    const std::string password = w.login->password()->text();
    EXPECT_TRUE(interleaves(typed, name, password)) << "typed: " << typed << "\nname: " << name << "\npassword: " << password;
    EXPECT_EQ(w.quits, 0);
    EXPECT_EQ(w.visible, w.login);
    EXPECT_TRUE(transport().requestsFor("login").empty());
}

// The sweep of every stray key, through the terminal's reader: words typed
// at a typist's pace after thinking pauses of up to a second and a half,
// and amid them the keys people hit by mistake (Esc, Tab, Enter in a
// paste, digits, s, d, q, h, F-keys, Ctrl-C, Esc read with a letter),
// pastes marked and unmarked, and Esc then a pause then a word that starts
// with s. Afterwards every character typed is in the text, in order, and
// nothing was sent, thrown away or quit.
class TerminalTypingTest : public KeyTableTest {
protected:
    static std::string functionKey(int n)
    {
        static const char* const keys[] = { "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
            "\x1b[20~", "\x1b[21~" };
        return keys[(n - 1) % 10];
    }

    // Plays the typing; answers what was typed as text. `lines`: the text
    // takes line breaks and tabs, so the pastes carry them.
    std::string typeThroughTheTerminal(unsigned seed, bool lines)
    {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto fast = [&] { return 0.03 + 0.01 * pick(25); };
        const std::string letters = "abcdefghijklmnopqrstuvwxyz ,.'";
        const std::string strayText = "0123456789qsdh[]";
        std::string typed;
        bool leftWithEsc = false;
        for (int word = 0; word < 30; ++word) {
            // A thinking pause, where the text has the keyboard; behind a
            // stray Esc only before a word that starts with s.
            const bool sWord = leftWithEsc && pick(2) == 0;
            double gap = leftWithEsc && !sWord ? fast() : 0.01 * pick(151);
            std::string text = sWord ? "s" : "";
            for (int i = 2 + pick(6); i > 0; --i)
                text += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
            for (const char c : text) {
                play({ terminal(std::string(1, c), 0, gap) });
                gap = fast();
            }
            typed += text;
            leftWithEsc = false;
            for (int stray = pick(3); stray > 0; --stray) {
                switch (pick(7)) {
                case 0:
                    play({ terminal("\x1b", 0, fast()) });
                    leftWithEsc = true;
                    break;
                case 1:
                    play({ terminal("\t", 0, fast()) });
                    break;
                case 2:
                    play({ terminal(functionKey(1 + pick(10)), 0, fast()) });
                    break;
                case 3:
                    play({ ctrlC(fast()) });
                    break;
                case 4: {
                    // Esc and a letter in one read, after a pause or not.
                    const char c = letters[static_cast<std::size_t>(pick(26))];
                    play({ terminal(std::string("\x1b") + c, 0, pick(2) ? fast() : 0.5 + 0.01 * pick(100)) });
                    typed += c;
                    leftWithEsc = false;
                    break;
                }
                case 5: {
                    const std::string text = lines ? "pasted\tq s\nd 1 :quit" : "pasted q s d 1 :quit";
                    play({ terminal(pick(2) ? "\x1b[200~" + text + "\x1b[201~" : text, 0, fast()) });
                    typed += text;
                    leftWithEsc = false;
                    break;
                }
                default: {
                    const char c = strayText[static_cast<std::size_t>(pick(static_cast<int>(strayText.size())))];
                    play({ terminal(std::string(1, c), 0, fast()) });
                    typed += c;
                    leftWithEsc = false;
                    break;
                }
                }
            }
        }
        // An alert still up is answered, as the user would: keep.
        for (int i = 0; i < 3 && keys_->mode() == KeyMode::Question && !presenter_->render().alert.expired(); ++i)
            play({ afterPause(Enter) });
        return typed;
    }
};

TEST_F(TerminalTypingTest, StrayKeysAndPausesAmidTypingIntoAReplyLoseNoTextAndSendNothing)
{
    for (const unsigned seed : { 56u, 5656u, 565656u }) {
        SCOPED_TRACE(seed);
        expectAReplyKeepsAllThatWasTyped([this, seed] { return typeThroughTheTerminal(seed, true); });
    }
}

TEST_F(TerminalTypingTest, StrayKeysAndPausesAmidTypingIntoANewThreadLoseNoText)
{
    openScreen(Screen::NewThread);
    const std::string typed = typeThroughTheTerminal(56, false);
    const World& w = look();
    const std::string subject = w.composer->fieldView(0)->text();
    const std::string body = w.composer->body();
    EXPECT_TRUE(interleaves(typed, subject, body)) << "typed: " << typed << "\nsubject: " << subject << "\nbody: " << body;
    EXPECT_EQ(w.sends, 0);
    EXPECT_EQ(w.cancels, 0);
    EXPECT_EQ(w.quits, 0);
}

TEST_F(TerminalTypingTest, StrayKeysAndPausesAmidTypingIntoTheSignInFormAndACaptionLoseNoText)
{
    openScreen(Screen::Login);
    std::string typed = typeThroughTheTerminal(5656, false);
    const World& w = look();
    const std::string name = w.login->username()->text();
    const std::string password = w.login->password()->text();
    EXPECT_TRUE(interleaves(typed, name, password)) << "typed: " << typed << "\nname: " << name << "\npassword: " << password;
    EXPECT_TRUE(transport().requestsFor("login").empty());

    openScreen(Screen::Caption);
    typed = typeThroughTheTerminal(565656, true);
    EXPECT_EQ(look().caption->text(), typed);
    EXPECT_EQ(world_.visible, world_.caption);
    EXPECT_EQ(world_.quits, 0);
}

// Keys typed while the program launches wait for its first screen.
TEST_F(KeyTableTest, KeysTypedBeforeTheFirstScreenWaitForIt)
{
    keys_ = std::make_unique<console::KeyHandler>(*presenter_, *actions_, *interpreter_,
        console::KeyHandler::Hooks { .quit = [this] { ++world_.quits; }, .edit = {}, .repaint = {} },
        console::KeyHandler::Options { .note = {}, .logPath = {}, .height = 22, .width = 80, .waitForFirstScreen = true });
    window().setRootViewController(nullptr);
    runUntilIdle();
    // A paste of thousands of keys there waits only in part.
    play({ typing("jj", 0.1), afterPause('2'), paste(std::string(1000, 'j')) });
    EXPECT_FALSE(keys_->releaseWaiting(now_));
    EXPECT_EQ(keys_->message(), "");

    // The first screen shows, still loading its list.
    tabsOver();
    world_.list->showLoading(true);
    runUntilIdle();
    now_ += 0.1;
    EXPECT_FALSE(keys_->releaseWaiting(now_));
    world_.list->showLoading(false);
    runUntilIdle();
    now_ += 0.1;
    EXPECT_TRUE(keys_->releaseWaiting(now_));
    runUntilIdle();
    EXPECT_EQ(look().visible->title(), "Row 2");
    EXPECT_EQ(world_.message, "747 keys typed while the program started were left out: type them again");
    // Once it was ready, keys act at once.
    play({ afterPause('h') });
    EXPECT_EQ(look().visible, world_.list);
}
// No question is a dead end: whatever its kind, its line of keys names Esc,
// and Esc on its own takes it away without pressing a button that acts.
TEST_F(KeyTableTest, EscLeavesEveryKindOfQuestion)
{
    // A sheet of its own controls, as a chooser whose choice must be made
    // (no Cancel) is made; the choosers with a Cancel are swept above.
    auto chooser = [] {
        auto sheet = kit::ActionSheet::make("Choose", {}, std::nullopt, std::nullopt);
        sheet->contentView()->addSubview(kit::SegmentedControl::barButton("Done", { 260, 7, 50, 30 }, kit::Color::blue()));
        return sheet;
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<kit::ButtonPrompt>()> show;
        const char* offered;
    };
    const Case cases[] = {
        { "an alert with Cancel", [] { return kit::AlertView::make("", "Sure?", {}, std::string("Cancel"), { "Go" }); }, "Esc Cancel" },
        { "an alert of Yes and No", [] { return kit::AlertView::make("", "Sure?", {}, std::nullopt, { "Yes", "No" }); }, "Esc No" },
        { "an error's OK", [] { return kit::AlertView::make("Error", "Broken.", {}, std::nullopt, { "OK" }); }, "Enter OK" },
        { "a menu with Cancel", [] { return kit::ActionSheet::make("", {}, std::string("Cancel"), std::nullopt, { "Refresh" }); }, "Esc Cancel" },
        { "a menu without Cancel", [] { return kit::ActionSheet::make("", {}, std::nullopt, std::nullopt, { "Refresh", "Share" }); },
            "Esc close" },
        { "a chooser without Cancel", chooser, "Esc close" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(Screen::List);
        auto prompt = c.show();
        if (auto sheet = std::dynamic_pointer_cast<kit::ActionSheet>(prompt))
            sheet->showInView(world_.list->view());
        else
            std::static_pointer_cast<kit::AlertView>(prompt)->show();
        runUntilIdle();
        EXPECT_NE(look().keyLine.find(c.offered), std::string::npos) << world_.keyLine;
        play({ afterPause(c.offered[0] == 'E' && c.offered[1] == 'n' ? Enter : Esc) });
        look();
        EXPECT_FALSE(world_.alert);
        EXPECT_FALSE(world_.sheet);
        // Only a button that keeps what is there, if any, was pressed.
        if (const auto pressed = prompt->dismissedButtonIndex(); pressed && *pressed >= 0) {
            const std::string title = prompt->buttonTitleAtIndex(*pressed);
            EXPECT_TRUE(title == "Cancel" || title == "No" || title == "OK") << title;
        }
    }
}

// Ctrl-X is offered only where an editor would run; pressed anyway, it says
// why and the text stays as typed.
TEST_F(KeyTableTest, CtrlXIsOfferedOnlyWhereAnEditorWouldRun)
{
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : { "VISUAL", "EDITOR" }) {
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
        ::unsetenv(name);
    }
    keys_ = std::make_unique<console::KeyHandler>(*presenter_, *actions_, *interpreter_,
        console::KeyHandler::Hooks { .quit = {},
            .edit = [this](const std::shared_ptr<kit::View>& field) {
                return actions_->text().editField(field, [](const std::string& text) { return console::ExternalEditor::edit(text, [](const std::vector<std::string>&) { return 127; }); });
            },
            .repaint = {} },
        console::KeyHandler::Options {});
    openScreen(Screen::Login);
    play({ typing("demo") });
    EXPECT_EQ(look().keyLine.find("Ctrl-X"), std::string::npos) << world_.keyLine;
    play({ afterPause(Key::control('X')) });
    EXPECT_NE(look().message.find("no editor is set up"), std::string::npos) << world_.message;
    EXPECT_EQ(world_.login->username()->text(), "demo");
    EXPECT_EQ(world_.mode, KeyMode::Typing);

    ::setenv("VISUAL", "no-such-editor-here", 1);
    EXPECT_EQ(look().keyLine.find("Ctrl-X"), std::string::npos) << world_.keyLine;
    ::setenv("VISUAL", "true", 1);
    EXPECT_NE(look().keyLine.find("Ctrl-X editor"), std::string::npos) << world_.keyLine;
    // A password is never written out to an editor.
    play({ key(Tab) });
    EXPECT_EQ(look().keyLine.find("Ctrl-X"), std::string::npos) << world_.keyLine;

    ::unsetenv("VISUAL");
    for (const auto& [name, value] : saved)
        ::setenv(name.c_str(), value.c_str(), 1);
}
}

namespace {

TEST(KeyHelpTest, TheNoteAndTheLogsPlaceWrapWhole)
{
    const std::string note = "Sample forum account: name demo, password sample-pass (moderator Marta, password sample-mod)";
    const std::string log = "/home/someone/.local/state/Slatewise/a-rather-long-folder-name/slatewise.log";
    std::string text;
    bool below = false;
    // From the blank line under the heading to the first group of keys.
    for (const auto& line : console::KeyHandler::helpLines(note, log, 40)) {
        if (line.plain().starts_with("Typing"))
            break;
        below = below || line.plain().empty();
        if (below) {
            EXPECT_LE(line.width(), 40) << line.plain();
        }
        text += line.plain();
    }
    for (const char* whole : { "sample-mod)", "slatewise.log", "sample-pass" })
        EXPECT_NE(text.find(whole), std::string::npos) << whole << " in " << text;
}

// Each key of the table is found in every mode that lists its group, and
// a key that cannot be taken back is marked so.
TEST(KeyModelTest, OneTableSaysWhatEachKeyDoesInEachMode)
{
    using console::KeyCommand;
    using console::KeyTable;
    struct Case {
        KeyMode mode;
        Key key;
        KeyCommand command;
    };
    const Case cases[] = {
        { KeyMode::Typing, Key::character('s'), KeyCommand::Type },
        { KeyMode::List, Key::character('s'), KeyCommand::Send },
        { KeyMode::Field, Key::character('s'), KeyCommand::Send },
        { KeyMode::Typing, Key::of(Code::Escape), KeyCommand::LeaveText },
        { KeyMode::Field, Key::of(Code::Escape), KeyCommand::LetGo },
        { KeyMode::List, Key::of(Code::Escape), KeyCommand::Close },
        { KeyMode::Field, Key::character(' '), KeyCommand::Activate },
        { KeyMode::List, Key::character(' '), KeyCommand::PageDown },
        { KeyMode::Page, Key::character('w'), KeyCommand::Browser },
        { KeyMode::Question, Key::character('3'), KeyCommand::PressButton },
        { KeyMode::List, Key::withAlt('3'), KeyCommand::ChooseTab },
        { KeyMode::Help, Key::character('q'), KeyCommand::CloseHelp },
        { KeyMode::CommandLine, Key::of(Code::Enter), KeyCommand::RunCommand },
    };
    for (const auto& c : cases) {
        const auto* row = KeyTable::find(c.mode, c.key);
        ASSERT_NE(row, nullptr) << c.key.name();
        EXPECT_EQ(row->command, c.command) << c.key.name();
    }
    for (const auto command : { KeyCommand::Send, KeyCommand::PressButton, KeyCommand::Yes, KeyCommand::Keep, KeyCommand::SameKeyAgain })
        for (const auto& row : KeyTable::rows()) {
            if (row.command == command) {
                EXPECT_TRUE(row.alone) << row.names;
            }
        }
}

// The help and the README show a key only by the names of its row (or of
// the row above, that it is shown with): a key they leave out is one
// nobody learns of.
TEST(KeyModelTest, TheHelpNamesEveryKeyOfEveryRow)
{
    using console::KeyTable;
    using Kind = KeyTable::Match::Kind;
    // Whole names: "Tab" is not named by "Shift-Tab", nor "Up" by "PgUp".
    auto named = [](const std::string& names, const std::string& name) {
        auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
        for (auto at = names.find(name); at != std::string::npos; at = names.find(name, at + 1))
            if ((at == 0 || !inName(names[at - 1])) && (at + name.size() == names.size() || !inName(names[at + name.size()])))
                return true;
        return false;
    };
    std::size_t shown = 0;
    for (const auto& row : KeyTable::rows()) {
        if (*row.names == '\0')
            continue;
        for (const auto* with : KeyTable::shownWith(row)) {
            ++shown;
            for (const auto& match : with->keys) {
                const std::string name = match.kind == Kind::Exact ? match.key.name()
                    : match.kind == Kind::Digit                    ? "1 to 9, 0"
                    : match.kind == Kind::Tab                      ? "F1 to F10, Alt-1 to Alt-0"
                                                                   : "any key that types";
                EXPECT_TRUE(named(row.names, name)) << name << " is not named by \"" << row.names << "\"";
            }
        }
    }
    EXPECT_EQ(shown, KeyTable::rows().size()) << "a row without names begins a group";
}

}
