#include "composer/ComposerFixture.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/KeyHandler.h"
#include "console/presenter/Presenter.h"

#include "core/ButtonTableItem.h"
#include "core/LoginViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoViewController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"
#include "rows/ForumTableViewDataSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Key = console::KeyHandler::Key;
using Code = Key::Code;

// A list of twelve threads that ends in "Load More Threads", as a forum's
// list does: each press adds five.
class GrowingList : public kit::TableViewController {
public:
    int loads = 0;

    void viewDidLoad() override
    {
        kit::TableViewController::viewDidLoad();
        fill();
    }

    void fill()
    {
        cq::ForumTableViewDataSource::Section rows;
        for (int i = 1; i <= 12 + 5 * loads; ++i)
            rows.push_back(kit::TableTextItem::make("Thread " + std::to_string(i), "lk://row/" + std::to_string(i)));
        auto more = cq::ButtonTableItem::itemWithCaption(std::string("Viewing some threads."));
        std::weak_ptr<GrowingList> self = std::static_pointer_cast<GrowingList>(selfController());
        more->setCenterButton("Load More Threads", self, [self](kit::Control&) {
            if (auto list = self.lock()) {
                ++list->loads;
                list->fill();
            }
        });
        rows.push_back(more);
        setDataSource(cq::ForumTableViewDataSource::make({ rows }, { "" }));
    }
};

// Three rows that a swipe can take away, as a folder of messages.
class DeletableRows : public kit::TableSectionedDataSource {
public:
    using TableSectionedDataSource::TableSectionedDataSource;
    bool canEditRowAtIndexPath(const kit::TableView&, const kit::IndexPath&) const override { return true; }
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
    std::shared_ptr<kit::ViewController> visible;
    bool alert = false;
    std::string message;
    std::string keyLine;
    std::string frame;
};

// A stretch of the user's keys: a burst (what arrives at once: a paste,
// Alt with a digit) or keys typed one by one, `gap` seconds after what came
// before; or a Ctrl-C.
struct Step {
    std::vector<Key> keys;
    double gap = 0.15;
    bool oneByOne = false;
    bool interrupt = false;
};

Step typing(std::string_view text) { return { Key::typed(text), 0.15, true }; }
Step paste(std::string_view text) { return { Key::typed(text), 0.15, false }; }
// What a terminal in bracketed-paste mode sends for a paste.
Step bracketed(std::string_view text)
{
    std::vector<Key> keys { Key::of(Code::PasteStart) };
    for (const Key& k : Key::typed(text))
        keys.push_back(k);
    keys.push_back(Key::of(Code::PasteEnd));
    return { keys, 0.15, false };
}
Step key(Key k, double gap = 0.15) { return { { k }, gap, false }; }
Step key(char c, double gap = 0.15) { return key(Key::character(static_cast<char32_t>(c)), gap); }
// A key pressed on its own, after reading what the screen says.
template<class K>
Step afterPause(K k) { return key(k, 1.0); }
Step ctrlC(double gap = 0.15) { return { {}, gap, false, true }; }
const Key Esc = Key::of(Code::Escape);
const Key Tab = Key::of(Code::Tab);
const Key Enter = Key::of(Code::Enter);
const Key F1 = Key::function(1);

enum class Screen { Reply, NewThread, Caption, List, Login, Photos, Swipeable, ErrorOverLogin };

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

const std::vector<KeyCase>& cases()
{
    static const std::vector<KeyCase> all {
        { "TheReproductionKeepsTheDraftWithAllItsText", Screen::Reply,
            { typing("My ranking:"), key(Tab), typing(" 1st place goes to lu") },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), "My ranking: 1st place goes to lu");
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_EQ(w.keyLine.substr(0, w.keyLine.find("  Tab")), "typing: Esc leaves  Esc Esc Cancel  Esc ] +  Esc s Send");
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
        { "EnterAnswersTheCancelQuestionByKeepingTheDraft", Screen::Reply,
            { typing("Draft"), key(Esc), key(Esc), key('1', 0.1), afterPause(Enter), key(Enter), typing(" two") },
            [](const World& w) {
                EXPECT_FALSE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_EQ(w.visible, w.composer);
                EXPECT_EQ(w.composer->body(), "Draft two");
            } },
        { "OnlyAKeyOnItsOwnThrowsTheDraftAway", Screen::Reply,
            { typing("Draft"), paste("\x1b\x1b"), key('1', 0.3), afterPause('1') },
            [](const World& w) {
                EXPECT_EQ(w.cancels, 1);
                EXPECT_FALSE(w.alert);
            } },
        { "TypeAheadIntoTheQuestionIsDroppedNotAnswered", Screen::Reply,
            { typing("Draft"), key(Esc), paste("\x1b\n1") },
            [](const World& w) {
                EXPECT_TRUE(w.alert);
                EXPECT_EQ(w.cancels, 0);
                EXPECT_NE(w.message.find("dropped"), std::string::npos) << w.message;
            } },
        // Words typed on after the text was left hold an s: only s on its
        // own, or right behind the Esc that left the text, sends.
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
                EXPECT_EQ(w.keyLine.substr(0, w.keyLine.find("  Tab")), "Enter/Space back to the text  Esc Cancel  ] +  s Send");
                EXPECT_EQ(w.keyLine.find("Enter open"), std::string::npos) << w.keyLine;
                EXPECT_EQ(w.keyLine.find("r refresh"), std::string::npos) << w.keyLine;
            } },
        { "EscThenSSends", Screen::Reply, { typing("Draft"), paste("\x1bs") },
            [](const World& w) { EXPECT_EQ(w.sends, 1); } },
        { "SOnItsOwnAfterAPauseSends", Screen::Reply, { typing("Draft"), key(Esc), afterPause('s') },
            [](const World& w) { EXPECT_EQ(w.sends, 1); } },
        { "CtrlCWithADraftAsksAndKeysTypedAheadAreDropped", Screen::Reply,
            { typing("Draft"), ctrlC(), ctrlC(0.1), typing("x") },
            [](const World& w) {
                EXPECT_EQ(w.quits, 0);
                EXPECT_NE(w.message.find("Ctrl-C quits"), std::string::npos) << w.message;
                EXPECT_EQ(w.composer->body(), "Draft");
            } },
        { "CtrlCAgainAfterAPauseQuits", Screen::Reply, { typing("Draft"), ctrlC(), ctrlC(1.0) },
            [](const World& w) { EXPECT_EQ(w.quits, 1); } },
        { "CtrlCWithoutADraftQuitsAtOnce", Screen::List, { key('j'), ctrlC() },
            [](const World& w) { EXPECT_EQ(w.quits, 1); } },
        { "ADigitOnAListOpensItsRow", Screen::List, { key('3') },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 3"); } },
        { "MoreDigitsWaitForEnterWhereTheyCouldFollow", Screen::List, { key('1'), key('2') },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 12"); } },
        { "EnterOpensTheNumberTypedSoFar", Screen::List, { key('1'), key(Enter) },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 1"); } },
        // A number complete at once opens its row: the Enter typed fast
        // behind it out of habit must not open (or choose) the first row of
        // the screen it opened.
        { "EnterRightBehindANumberThatOpenedAtOnceOpensNothingMore", Screen::List, { paste("3\r") },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 3"); } },
        { "EnterTypedFastBehindSuchANumberOpensNothingMore", Screen::List, { key('3'), key(Enter, 0.1) },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 3"); } },
        { "EnterTypedTwiceBehindANumberOpensItOnce", Screen::List, { key('1'), paste("\r\r") },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 1");
                EXPECT_EQ(w.visible->navigationController()->viewControllers().size(), 2u);
            } },
        { "EntersTypedFastBehindANumberThatOpenedAtOnceOpenNothing", Screen::List, { paste("12\r\r") },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 12"); } },
        // The number's Enter is left out, not the field's return after text.
        { "AFieldOpenedByNumberTakesItsReturnAfterText", Screen::Login,
            { key(Esc), afterPause('1'), key(Enter, 0.1), typing("demo"), key(Enter), typing("pw") },
            [](const World& w) {
                EXPECT_EQ(w.login->username()->text(), "demo");
                EXPECT_EQ(w.login->password()->text(), "pw");
            } },
        { "EnterOnItsOwnAfterSuchANumberOpensTheRowThere", Screen::List, { key('3'), afterPause(Enter) },
            [](const World& w) { EXPECT_EQ(w.visible->title(), "Row 1"); } },
        { "TheShowingTabsKeyKeepsThePathUnlessAskedTwice", Screen::List,
            { key('2'), key(F1), afterPause(Esc), afterPause('1'), paste("\x1b" "1"), afterPause(Enter) },
            [](const World& w) {
                EXPECT_EQ(w.visible->title(), "Row 2");
                EXPECT_EQ(w.visible->navigationController()->viewControllers().size(), 2u);
            } },
        { "TheShowingTabsKeyTwiceGoesBackToItsFirstScreen", Screen::List, { key('2'), key(F1), afterPause(F1) },
            [](const World& w) { EXPECT_EQ(w.visible, w.list); } },
        { "ThePhotoViewerSaysNAndPAndAStrayDigitKeepsItsPath", Screen::Photos, { key('1') },
            [](const World& w) {
                EXPECT_EQ(w.visible->typeName(), "PhotoViewController");
                EXPECT_NE(w.keyLine.find("n/p next, previous"), std::string::npos);
                EXPECT_EQ(w.keyLine.find("s send"), std::string::npos);
            } },
        { "NOnAListThatLoadsMoreLoadsMore", Screen::List, { key('n') },
            [](const World& w) {
                EXPECT_EQ(w.list->loads, 1);
                EXPECT_EQ(w.list->tableView()->numberOfRowsInSection(0), 18);
                // What was loaded shows: the cursor is on its first row.
                EXPECT_NE(w.frame.find("> 13   Thread 13"), std::string::npos) << w.frame;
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
            [](const World& w) { EXPECT_EQ(w.keyLine.find("bar buttons"), std::string::npos) << w.keyLine; } },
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
        // The second d deletes, so like an answer it counts only on its own:
        // "dd" in a paste or typed fast takes nothing away.
        { "DdInABurstDeletesNothing", Screen::Swipeable, { paste("dd") },
            [](const World& w) {
                EXPECT_EQ(w.swipeableRows, 3);
                EXPECT_NE(w.message.find("nothing was deleted"), std::string::npos) << w.message;
            } },
        { "DdTypedFastDeletesNothing", Screen::Swipeable, { typing("dd") },
            [](const World& w) { EXPECT_EQ(w.swipeableRows, 3); } },
        { "DThenDOnItsOwnDeletes", Screen::Swipeable, { key('d'), afterPause('d') },
            [](const World& w) { EXPECT_EQ(w.swipeableRows, 2); } },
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
        { "ABracketedPasteIntoAFieldOfOneLineStaysInIt", Screen::Login, { bracketed("demo\tx\n\ny\n") },
            [](const World& w) {
                EXPECT_EQ(w.login->username()->text(), "demo x y");
                EXPECT_EQ(w.login->password()->text(), "");
            } },
        { "ABracketedPasteTakesALeftTextBack", Screen::Reply, { typing("Draft"), key(Esc), bracketed(" two\nthree\ts") },
            [](const World& w) {
                EXPECT_EQ(w.composer->body(), "Draft two\nthree\ts");
                EXPECT_EQ(w.sends, 0);
            } },
        { "TheCaptionQuestionKeepsTheTextOnEsc", Screen::Caption,
            { typing("A pier"), key(Esc), key(Esc), afterPause(Esc) },
            [](const World& w) {
                EXPECT_EQ(w.visible, w.caption);
                EXPECT_EQ(w.caption->text(), "A pier");
            } },
        { "TheCaptionIsThrownAwayOnlyOnY", Screen::Caption, { typing("A pier"), key(Esc), key('q'), afterPause('y') },
            [](const World& w) { EXPECT_NE(w.visible, w.caption); } },
    };
    return all;
}

class KeyTableTest : public cqtest::ComposerFixture, public ::testing::WithParamInterface<KeyCase> {
protected:
    void SetUp() override
    {
        ComposerFixture::SetUp();
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter_->setColumns(80);
        actions_ = std::make_unique<console::ConsoleActions>(*presenter_);
        interpreter_ = std::make_unique<console::CommandInterpreter>(*actions_);
        keys_ = std::make_unique<console::KeyHandler>(*presenter_, *actions_, *interpreter_,
            console::KeyHandler::Hooks { .quit = [this] { ++world_.quits; }, .edit = {}, .repaint = {} },
            console::KeyHandler::Options {});
    }

    void TearDown() override
    {
        keys_.reset();
        interpreter_.reset();
        actions_.reset();
        presenter_.reset();
        ComposerFixture::TearDown();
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
        case Screen::Caption: {
            world_.caption = std::make_shared<kit::PostController>();
            window().rootViewController()->presentModalViewController(world_.caption, false);
            break;
        }
        case Screen::Login:
        case Screen::ErrorOverLogin:
            mapStandardRoutes({ "lk://loginView" });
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
        case Screen::Photos: {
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
            if (screen == Screen::Photos)
                nav->pushViewController(std::make_shared<kit::PhotoViewController>(), false);
            break;
        }
        }
        runUntilIdle();
        presenter_->render();
    }

    void play(const std::vector<Step>& steps)
    {
        for (const auto& step : steps) {
            if (step.interrupt) {
                now_ += step.gap;
                keys_->interrupt(now_);
                runUntilIdle();
                continue;
            }
            if (!step.oneByOne) {
                now_ += step.gap;
                keys_->handle(step.keys, now_);
                runUntilIdle();
                continue;
            }
            for (const auto& k : step.keys) {
                now_ += step.gap;
                keys_->handle({ k }, now_);
                runUntilIdle();
            }
        }
    }

    const World& look()
    {
        world_.cancels = receiver->cancels;
        world_.sends = static_cast<int>(receiver->sent.size());
        world_.visible = visibleScreen();
        world_.frame = presenter_->render().text();
        world_.alert = !presenter_->frame().alert.expired();
        world_.message = keys_->message();
        world_.keyLine = keys_->keyLine(200);
        if (world_.swipeable)
            world_.swipeableRows = world_.swipeable->tableView()->numberOfRowsInSection(0);
        return world_;
    }

    World world_;
    double now_ = 100;
    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::ConsoleActions> actions_;
    std::unique_ptr<console::CommandInterpreter> interpreter_;
    std::unique_ptr<console::KeyHandler> keys_;
};

TEST_P(KeyTableTest, KeysDoWhatTheKeyLineSays)
{
    openScreen(GetParam().screen);
    play(GetParam().steps);
    GetParam().check(look());
    if (HasFailure())
        ADD_FAILURE() << "the screen:\n" << world_.frame << "\nthe key line: " << world_.keyLine << "\nthe status line: " << world_.message
                      << "\n" << describeScreens();
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeyTableTest, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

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
        if (line.plain() == "Moving")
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

}
