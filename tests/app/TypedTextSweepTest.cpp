// Every screen the route table makes, in both editions, against the sample
// forum, and the screens that a press (or a press and a menu entry) opens
// from them: text typed into each of their text places, then every key and
// command that leaves pressed on its own. After each, every text typed is
// still on a screen, or a question came first whose keeping answer kept it.

#include "SampleForum.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/KeyHandler.h"
#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "core/Branding.h"
#include "core/BuildSettings.h"
#include "core/ColloquoDelegate.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "editions/colloquo/ColloquoBranding.h"
#include "editions/slatewise/SlatewiseBranding.h"
#include "kit/base/Bundle.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/SearchBar.h"
#include "support/LoopbackResponder.h"
#include "support/ScopedEnvironment.h"
#include "support/ScreenSweep.h"

#include <SQLiteCpp/Backup.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using console::Key;
using Code = Key::Code;

// The forum number under which each world caches the sample forum's info and credentials, which
// the environment names as the branded forum and on which the forum tab bar route is opened.
constexpr int kForumID = 101;

// One sweep parameter: the edition (branded prints as slatewise, otherwise colloquo), the route
// table's pattern, and the openable address made from it.
struct Route {
    bool branded;
    std::string pattern;
    std::string url;
};

// Lets gtest print a parameter in failure messages as the edition followed by the address.
void PrintTo(const Route& route, std::ostream* os)
{
    *os << (route.branded ? "slatewise " : "colloquo ") << route.url;
}

// A sample argument for each initialiser, as the command sweep has them.
std::vector<Route> routes()
{
    // Keyed by the text between a pattern's parentheses; a key missing here leaves '?' in the
    // address, which the test asserts against.
    static const std::map<std::string, std::string> arguments {
        { "initWithCategoryID:", "4" }, { "initWithForumID:", "12" }, { "initWithForumIDJump:", "12" }, { "initWithSectionID:", "-1" },
        { "initWithThreadID:", "3" }, { "initWithPostID:", "4" }, { "initWithPMID:", "24" }, { "initWithUserID:", "3" },
    };
    std::vector<Route> out;
    // Each pattern yields two routes, the branded one first, so every screen is swept under both
    // editions.
    for (const bool branded : { true, false }) {
        for (const auto& entry : cq::RouteTable::standard()) {
            std::string url = entry.pattern;
            // The catch-all pattern has no address of its own to open.
            if (url == "*")
                continue;
            // Only the first parenthesised part is filled in: for a pattern ending in
            // (initWithThreadID:), the key initWithThreadID: is looked up and the whole
            // parenthesis replaced by 3.
            if (const auto open = url.find('('); open != std::string::npos) {
                const auto close = url.find(')', open);
                const auto argument = arguments.find(url.substr(open + 1, close - open - 1));
                url = url.substr(0, open) + (argument == arguments.end() ? "?" : argument->second) + url.substr(close + 1);
            }
            // The tab bar is opened on 101 rather than the sample 12, since 101 is the forum whose
            // credentials each world saves.
            if (entry.pattern == "lk://forumTabBar/(initWithForumID:)")
                url = "lk://forumTabBar/" + std::to_string(kForumID);
            out.push_back({ branded, entry.pattern, url });
        }
    }
    return out;
}

// The sample forum, started once for the program; each world puts its
// database back as it was.
struct Forum {
    std::unique_ptr<sample::SampleForum> forum;
    std::shared_ptr<cqtest::LoopbackResponder> responder;
    // An in-memory copy of the database as it stood right after start, taken once and copied back
    // by reset().
    SQLite::Database pristine { ":memory:", SQLite::OPEN_READWRITE };

    Forum()
    {
        forum = std::make_unique<sample::SampleForum>();
        forum->start(0);
        // Built after start(), on the port the running forum reports.
        responder = std::make_shared<cqtest::LoopbackResponder>(forum->port());
        responder->setKeepsSignIns(true);
        // Backup(destination, source) with executeStep() and no page count copies every page, so
        // this snapshots the live database into pristine.
        forum->withDatabase([this](sample::SampleDatabase& db) { SQLite::Backup(pristine, db.connection()).executeStep(); });
    }

    void reset()
    {
        // The same copy in the other direction, throwing away whatever the previous test wrote to
        // the forum.
        forum->withDatabase([this](sample::SampleDatabase& db) { SQLite::Backup(db.connection(), pristine).executeStep(); });
    }

    static Forum& shared()
    {
        // A function-local static, built on first use and shared by every test in the program, so
        // the server starts once.
        static Forum forum;
        return forum;
    }
};

// A way out: keys pressed on their own, or a line typed at ':'.
struct WayOut {
    std::string name;
    std::vector<Key> keys;
    // Set only for Ctrl-C, which take() sends through interrupt() before any keys rather than as a
    // key press.
    bool interrupt = false;
    // Changes which screen is in front: tried last.
    bool last = false;
};

// Tried in this order after the text is typed; a way that loses text or quits stops the rest
// unless it is marked last, so the last ones sit at the end.
std::vector<WayOut> waysOut()
{
    return {
        { "Esc", { Key::of(Code::Escape) } },
        { "q", { Key::character('q') } },
        { "h", { Key::character('h') } },
        { "Left", { Key::of(Code::Left) } },
        { "Backspace", { Key::of(Code::Backspace) } },
        { "] then Esc", { Key::character(']'), Key::of(Code::Escape) } },
        { "] then q", { Key::character(']'), Key::character('q') } },
        { "F1 twice", { Key::function(1), Key::function(1) } },
        { "Ctrl-C", {}, true },
        { ":url lk://home", { Key::character(':') }, false, true },
        { "F2", { Key::function(2) }, false, true },
    };
}

class TypedTextSweep : public cqtest::ScreenSweep, public testing::WithParamInterface<Route> {
protected:
    void SetUp() override
    {
        ScreenSweep::SetUp();
        auto& forum = Forum::shared();
        forum.reset();
        forum_ = forum.forum.get();
        // The three variables point the editions at the sample forum; they stay set until TearDown
        // clears the vector, after the base teardown.
        environment_.emplace_back(std::make_unique<cqtest::ScopedEnvironment>("CQ_BRANDED_FORUM_URL", forum_->forumURL()));
        environment_.emplace_back(std::make_unique<cqtest::ScopedEnvironment>("CQ_CENTRAL_URL", forum_->centralURL()));
        environment_.emplace_back(std::make_unique<cqtest::ScopedEnvironment>("CQ_BRANDED_FORUM_ID", std::to_string(kForumID)));
    }

    void TearDown() override
    {
        // Console and delegate are dropped before the base class tears down the world they were
        // built on.
        dropConsole();
        delegate_.reset();
        ScreenSweep::TearDown();
        environment_.clear();
        cq::BuildSettings::reset();
    }

    // Resets in reverse of the build order in openRoute: the key handler holds the interpreter,
    // actions and presenter by reference, so each goes before what it refers to.
    void dropConsole()
    {
        keys_.reset();
        interpreter_.reset();
        actions_.reset();
        presenter_.reset();
    }

    // A fresh world with the edition started as a member of the sample
    // forum, the route opened over the forum, and a console drawing it.
    bool openRoute(const Route& route)
    {
        // Every call starts from scratch, with console, delegate and world dropped and the forum
        // database restored, so paths replayed by reach() meet the same state.
        dropConsole();
        delegate_.reset();
        freshWorld();
        Forum::shared().reset();
        cq::BuildSettings::reset();
        auto responder = Forum::shared().responder;
        // Every request the world makes is answered by the sample forum through the shared
        // responder.
        transport().setResponder([responder](const kit::TransportRequest& request) { return responder->answer(request); });
        cq::cqIsBranded = route.branded ? 1 : 0;
        cq::cqIsSimulator = 1;
        cq::Branding::setCurrent(route.branded ? cq::slatewise::branding() : cq::colloquo::branding());
        auto& hub = cq::DataManager::sharedDataManager();
        const auto [name, password] = forum_->account();
        // Info and credentials are cached before launch, so the edition starts already a member of
        // forum 101.
        EXPECT_TRUE(hub.cacheForumInfo(kForumID, "Sample Forum", forum_->forumURL(), std::nullopt, std::nullopt));
        EXPECT_TRUE(hub.saveCredentials(kForumID, name, password));
        defaults().setObject("CQ_LAST_LAUNCHED_VERSION", kit::Bundle::main().shortVersion());
        defaults().setObject("CQ_SHOWN_PUSH_NOTICE", true);
        delegate_ = std::make_shared<cq::ColloquoDelegate>();
        delegate_->didFinishLaunchingWithOptions(kit::Value::object());
        // One simulated second then idle lets launch-time work settle before any route is opened.
        advance(1.0);
        runUntilIdle();
        const bool shell = route.pattern == "lk://forumTabBar/(initWithForumID:)";
        // Home, and the branded tab bar, are what launch itself shows, so nothing is opened for
        // them; Colloquo first opens forum 101's tab bar, then opens the route over it unless the
        // route is that tab bar.
        if (!(route.pattern == "lk://home" || (route.branded && shell))) {
            if (!route.branded) {
                open("lk://forumTabBar/" + std::to_string(kForumID));
                runUntilIdle();
            }
            // A route the navigator refuses ends here, which the test reports as a skip.
            if (!shell && !navigator().open(route.url))
                return false;
            runUntilIdle();
        }
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter_->setColumns(80);
        actions_ = std::make_unique<console::ConsoleActions>(*presenter_);
        interpreter_ = std::make_unique<console::CommandInterpreter>(*actions_);
        // The quit hook only counts, so a way out that would quit shows up as quits_ above zero.
        keys_ = std::make_unique<console::KeyHandler>(*presenter_, *actions_, *interpreter_,
            console::KeyHandler::Hooks { .quit = [this] { ++quits_; }, .edit = {}, .repaint = {} }, console::KeyHandler::Options {});
        presenter_->render();
        return visibleScreen() != nullptr;
    }

    // The route opened and the path pressed.
    bool reach(const Route& route, const cqtest::SweepPath& path)
    {
        // The path is always replayed from a freshly opened route, never from the current screen;
        // any step that cannot be applied abandons it.
        if (!openRoute(route))
            return false;
        for (const auto& step : path)
            if (!apply(step))
                return false;
        presenter_->render();
        return true;
    }

    // The text places shown that are empty and no password, by field number.
    std::vector<int> emptyTexts()
    {
        std::vector<int> out;
        // Rendered first so field numbers match the frame the interpreter's field command refers
        // to.
        const auto& frame = presenter_->render();
        for (int n = 1; n <= static_cast<int>(frame.fields.size()); ++n) {
            auto input = console::TextInput::of(actions_->fields().fieldView(n));
            // Kept only when it is a text input, not secure, empty, and not a search bar's view.
            if (input && !input->isSecure() && input->text().empty() && !std::dynamic_pointer_cast<kit::SearchBar>(input->view()))
                out.push_back(n);
        }
        return out;
    }

    // Types a text of its own into each, through the console; answers them.
    std::vector<std::string> typeIntoEach(const std::vector<int>& fields)
    {
        std::vector<std::string> typed;
        for (int n : fields) {
            // Each field gets its own words, e.g. field 3 gets "typed words 3", so lost() can tell
            // which field's text went missing.
            const std::string text = "typed words " + std::to_string(n);
            presenter_->render();
            // Only a command answered with no message counts as typed; a refused field is left out
            // of the check.
            if (interpreter_->execute("field " + std::to_string(n) + " " + text).message.empty())
                typed.push_back(text);
            interpreter_->execute("leave");
            runUntilIdle();
        }
        return typed;
    }

    void press(const Key& key)
    {
        // Each press is stamped one simulated second after the last; the test's first press is at
        // 101.
        now_ += 1.0;
        keys_->handle({ key }, now_, true, false);
        runUntilIdle();
    }

    void take(const WayOut& way)
    {
        if (way.interrupt) {
            now_ += 1.0;
            // Ctrl-C arrives through interrupt(), after which any keys of the way follow.
            keys_->interrupt(now_);
            runUntilIdle();
        }
        for (const auto& key : way.keys)
            press(key);
        if (way.name.starts_with(":url")) {
            // After the ':' pressed above, the command is typed 0.05 simulated seconds per key and
            // sent with Enter.
            for (const auto& key : Key::typed("url lk://home"))
                keys_->handle({ key }, now_ += 0.05, true, false);
            press(Key::of(Code::Enter));
        }
        // A question: keep.
        for (int i = 0; i < 3 && keys_->mode() == console::KeyMode::Question; ++i)
            press(Key::of(Code::Enter));
    }

    // What of `typed` no screen holds any more.
    std::vector<std::string> lost(const std::vector<std::string>& typed)
    {
        // Everything any screen still holds, as the console's guard reports it; a typed text
        // counts as kept only if a held text equals it exactly.
        const auto held = actions_->guard().heldAnywhere();
        std::vector<std::string> out;
        for (const auto& text : typed)
            if (std::none_of(held.begin(), held.end(), [&](const auto& h) { return h.text == text; }))
                out.push_back(text);
        return out;
    }

    sample::SampleForum* forum_ = nullptr;
    std::vector<std::unique_ptr<cqtest::ScopedEnvironment>> environment_;
    std::shared_ptr<cq::ColloquoDelegate> delegate_;
    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::ConsoleActions> actions_;
    std::unique_ptr<console::CommandInterpreter> interpreter_;
    std::unique_ptr<console::KeyHandler> keys_;
    // Simulated clock for key presses; it only grows, across every route a test opens.
    double now_ = 100;
    // Counted by the quit hook; the sweep expects zero and clears it after a failure so later ways
    // are judged alone.
    int quits_ = 0;
};

TEST_P(TypedTextSweep, NoWayOutThrowsTypedTextAwayUnasked)
{
    const auto& route = GetParam();
    // A '?' left by routes() means the pattern's initialiser has no sample argument.
    ASSERT_EQ(route.url.find('?'), std::string::npos) << "no sample argument for " << route.pattern;
    if (!openRoute(route))
        GTEST_SKIP() << "the route opens nothing here";

    // The screen and those one press (and a menu's entry) away that hold
    // text places.
    std::vector<cqtest::SweepPath> paths;
    // The route's own screen is swept when it already shows an empty text place.
    if (!emptyTexts().empty())
        paths.push_back({});
    // Taken before the loop, since each reach() below rebuilds the world and changes what
    // controls() reports.
    const auto first = controls();
    for (const auto& step : first) {
        // Rows, swipes, pulls, tiles, and row buttons on any row but the first, are not followed.
        if (step.kind == cqtest::SweepStep::Kind::Row || step.kind == cqtest::SweepStep::Kind::Swipe || step.kind == cqtest::SweepStep::Kind::Pull
            || step.kind == cqtest::SweepStep::Kind::Tile || (step.kind == cqtest::SweepStep::Kind::RowButton && step.row > 0))
            continue;
        if (!reach(route, { step }))
            continue;
        // A screen one press away with empty text places is swept as it is; only one without them
        // is searched a level deeper.
        if (!emptyTexts().empty()) {
            paths.push_back({ step });
            continue;
        }
        for (const auto& inner : controls()) {
            // Stops at the first control that is neither a sheet nor an alert button, so only a
            // leading run of them is tried.
            if (inner.kind != cqtest::SweepStep::Kind::SheetButton && inner.kind != cqtest::SweepStep::Kind::AlertButton)
                break;
            if (reach(route, { step, inner }) && !emptyTexts().empty())
                paths.push_back({ step, inner });
        }
    }

    int swept = 0;
    for (const auto& path : paths) {
        std::string where = route.url;
        for (const auto& step : path)
            where += " > " + step.describe();
        SCOPED_TRACE(where);
        // Each path is replayed from scratch, so what one path typed cannot carry into the next.
        ASSERT_TRUE(reach(route, path));
        const auto typed = typeIntoEach(emptyTexts());
        // A path where every field refused typing is not counted and gets no ways out.
        if (typed.empty())
            continue;
        ++swept;
        for (const auto& way : waysOut()) {
            SCOPED_TRACE(way.name);
            // Ways are taken one after another on the same screens without reopening, so each acts
            // on what the earlier ones left.
            take(way);
            EXPECT_EQ(quits_, 0);
            const auto gone = lost(typed);
            // gtest builds the streamed message only when the check fails, so front() is only read
            // when something was lost.
            EXPECT_TRUE(gone.empty()) << "lost \"" << gone.front() << "\"; now:\n" << describeScreens();
            // After a loss or a quit the count is cleared, and the remaining ways are skipped
            // unless this one is marked last.
            if (!gone.empty() || quits_ > 0) {
                quits_ = 0;
                if (!way.last)
                    break;
            }
        }
    }
    // Attaches the number of paths actually swept to the test's result.
    RecordProperty("swept", swept);
}

using TypedTextExitTest = TypedTextSweep;

// Exit leaves the forum with all its tabs: words typed into the search
// form of another tab are asked about first.
TEST_F(TypedTextExitTest, ExitAsksAboutTextTypedOnAnotherTab)
{
    ASSERT_TRUE(openRoute({ false, "lk://forumTabBar/(initWithForumID:)", "lk://forumTabBar/" + std::to_string(kForumID) }));
    ASSERT_EQ(interpreter_->execute("tab Search").message, "");
    runUntilIdle();
    const auto typed = typeIntoEach(emptyTexts());
    ASSERT_FALSE(typed.empty());
    // The typed text now sits on a tab that is not in front.
    ASSERT_EQ(interpreter_->execute("tab 1").message, "");
    runUntilIdle();
    presenter_->render();
    const auto left = visibleScreen()->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left);
    ASSERT_EQ(left->displayTitle(), "Exit");

    // Pressing Exit answers with a question about the text rather than leaving at once.
    const std::string asked = interpreter_->execute("left").message;
    EXPECT_NE(asked.find("throw away the text of"), std::string::npos) << asked;
    presenter_->render();
    // Answering No keeps every typed text held.
    ASSERT_EQ(interpreter_->execute("press No").message, "");
    runUntilIdle();
    EXPECT_TRUE(lost(typed).empty());

    interpreter_->execute("left");
    presenter_->render();
    ASSERT_EQ(interpreter_->execute("press Yes").message, "");
    runUntilIdle();
    // Answering Yes leaves the forum: every typed text is gone, in the order typed.
    EXPECT_EQ(lost(typed), typed);
}

INSTANTIATE_TEST_SUITE_P(Routes, TypedTextSweep, testing::ValuesIn(routes()), [](const testing::TestParamInfo<Route>& info) {
    std::string name = (info.param.branded ? "slatewise_" : "colloquo_") + info.param.url;
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + std::to_string(info.index);
});

}
