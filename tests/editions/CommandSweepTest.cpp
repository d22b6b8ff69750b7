// Every screen the route table makes, in both editions, against the sample
// forum: each control and key action pressed twice while the replies are
// held, the replies released newest first, and each command refused.

#include "SampleForum.h"

#include "core/Branding.h"
#include "core/BuildSettings.h"
#include "core/ColloquoDelegate.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "editions/colloquo/ColloquoBranding.h"
#include "editions/slatewise/SlatewiseBranding.h"
#include "kit/base/Bundle.h"
#include "support/LoopbackResponder.h"
#include "support/ScopedEnvironment.h"
#include "support/ScreenSweep.h"

#include <SQLiteCpp/Backup.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The sample forum's main forum as the branded forum and in the store.
constexpr int kSweptForumID = 101;

// One argument for each initialiser of the route table's patterns: a thing
// the sample forum holds. A new pattern needs its line here, not a test.
const std::map<std::string, std::string>& sampleArguments()
{
    static const std::map<std::string, std::string> arguments {
        { "initWithCategoryID:", "4" },
        { "initWithForumID:", "12" },
        { "initWithForumIDJump:", "12" },
        { "initWithSectionID:", "-1" },
        { "initWithThreadID:", "3" },
        { "initWithPostID:", "4" },
        { "initWithPMID:", "24" },
        { "initWithUserID:", "3" },
    };
    return arguments;
}

struct SweptRoute {
    bool branded;
    std::string pattern;
    std::string url;
    // The forum software the sample forum plays.
    std::string platform = "vb40";
};

void PrintTo(const SweptRoute& route, std::ostream* os)
{
    *os << (route.branded ? "slatewise " : "colloquo ") << route.url << " on " << route.platform;
}

std::vector<SweptRoute> sweptRoutes()
{
    std::vector<SweptRoute> routes;
    for (const bool branded : { true, false }) {
        for (const auto& entry : cq::RouteTable::standard()) {
            std::string url = entry.pattern;
            if (url == "*") {
                url = "https://www.example.org/";
            } else if (const auto open = url.find('('); open != std::string::npos) {
                const auto close = url.find(')', open);
                const auto argument = sampleArguments().find(url.substr(open + 1, close - open - 1));
                url = url.substr(0, open) + (argument == sampleArguments().end() ? "?" : argument->second) + url.substr(close + 1);
            }
            if (entry.pattern == "lk://forumTabBar/(initWithForumID:)") {
                url = "lk://forumTabBar/" + std::to_string(kSweptForumID);
            }
            routes.push_back({ branded, entry.pattern, url });
        }
        // The forum screen's other lists, and conversations where a forum has them.
        for (const char* url : { "lk://forumTableView/index", "lk://forumTableView/newthreads", "lk://forumTableView/searchresults?query=talk" }) {
            routes.push_back({ branded, "lk://forumTableView/(initWithForumID:)", url });
        }
        routes.push_back({ branded, "lk://conversations", "lk://conversations", "xen10" });
    }
    return routes;
}

// The requests that only read: lists, a form's data, checks.
bool onlyReads(const cqtest::FakeRequest& request)
{
    static const std::vector<std::string> reads { "getpush", "p", "online", "search", "search_getnew", "search_finduser",
        "search_searchid", "search_forums" };
    const auto cmd = request.command();
    if (cmd.rfind("get_", 0) == 0 || std::find(reads.begin(), reads.end(), cmd) != reads.end()) {
        return true;
    }
    // The guest sign-in, the registration form's fields, the moderation
    // form's forums and the launcher's badge report.
    return (cmd == "login" && !request.field("username")) || (cmd == "register" && !request.field("username"))
        || (cmd == "moderation" && request.field("do") == "getforums") || (cmd == "push" && !request.field("active"));
}

bool quietReads(const cqtest::FakeRequest& request)
{
    const auto cmd = request.command();
    return cmd == "p" || cmd == "get_new_updates" || cmd == "push";
}

// The moderator the sample forum publishes (its README): the sweep reaches
// the moderation forms too.
const std::pair<std::string, std::string> kModerator { "Marta", "sample-mod" };

// The sample forum of a platform, started once for the program and signed
// in to once (a member's password check is slow on purpose): each sweep
// puts its database back as it was before the first.
struct SweptForum {
    std::unique_ptr<sample::SampleForum> forum;
    std::shared_ptr<cqtest::LoopbackResponder> responder;
    SQLite::Database pristine { ":memory:", SQLite::OPEN_READWRITE };

    explicit SweptForum(const std::string& platform)
    {
        sample::SampleForum::Options options;
        options.platform = platform;
        forum = std::make_unique<sample::SampleForum>(options);
        forum->start(0);
        responder = std::make_shared<cqtest::LoopbackResponder>(forum->port());
        responder->setKeepsSignIns(true);
        // The moderator's subscriptions, for the list's swipes.
        send({ { "cmd", "login" }, { "username", kModerator.first }, { "password", kModerator.second } });
        for (const char* thread : { "3", "5", "6" }) {
            send({ { "cmd", "subscribe_thread" }, { "threadid", thread } });
        }
        forum->withDatabase([this](sample::SampleDatabase& db) { SQLite::Backup(pristine, db.connection()).executeStep(); });
    }

    void send(std::vector<kit::FormField> fields)
    {
        kit::TransportRequest request;
        request.url = forum->forumURL() + "/colloquo/request.php";
        request.fields = std::move(fields);
        auto reply = responder->answer(request);
        EXPECT_TRUE(reply && reply->body.find("\"success\":true") != std::string::npos) << (reply ? reply->body : "no reply");
    }

    void reset()
    {
        forum->withDatabase([this](sample::SampleDatabase& db) { SQLite::Backup(db.connection(), pristine).executeStep(); });
    }

    static SweptForum& of(const std::string& platform)
    {
        static std::map<std::string, std::unique_ptr<SweptForum>> forums;
        auto& slot = forums[platform];
        if (!slot) {
            slot = std::make_unique<SweptForum>(platform);
        }
        return *slot;
    }
};

class CommandSweep : public cqtest::ScreenSweep, public testing::WithParamInterface<SweptRoute> {
protected:
    void SetUp() override
    {
        ScreenSweep::SetUp();
        auto& swept = SweptForum::of(GetParam().platform);
        swept.reset();
        forum_ = swept.forum.get();
        responder_ = swept.responder;

        environment_.emplace_back(std::make_unique<cqtest::ScopedEnvironment>("CQ_BRANDED_FORUM_URL", forum_->forumURL()));
        environment_.emplace_back(std::make_unique<cqtest::ScopedEnvironment>("CQ_CENTRAL_URL", forum_->centralURL()));
        environment_.emplace_back(std::make_unique<cqtest::ScopedEnvironment>("CQ_BRANDED_FORUM_ID", std::to_string(kSweptForumID)));
    }

    void TearDown() override
    {
        delegate_.reset();
        ScreenSweep::TearDown();
        environment_.clear();
        cq::BuildSettings::reset();
    }

    // A fresh world with the edition started against the sample forum as its
    // moderator, and the route opened over the forum.
    bool openRoute(const SweptRoute& route)
    {
        delegate_.reset();
        freshWorld();
        cq::BuildSettings::reset();
        transport().setResponder([this](const kit::TransportRequest& request) -> std::optional<cqtest::FakeReply> {
            for (const auto& [key, value] : request.fields) {
                if (key == "cmd") {
                    if (auto refused = refusals_.find(value); refused != refusals_.end()) {
                        return refused->second;
                    }
                    // The forum does it; its answer never comes back.
                    if (auto lost = unanswered_.find(value); lost != unanswered_.end()) {
                        responder_->answer(request);
                        return lost->second;
                    }
                    break;
                }
            }
            auto reply = responder_->answer(request);
            // Each command a screen sends is one the sample forum knows.
            if (reply && reply->body.find("Unknown command: ") != std::string::npos) {
                unknown_.insert(reply->body);
            }
            return reply;
        });
        cq::cqIsBranded = route.branded ? 1 : 0;
        cq::cqIsSimulator = 1;
        cq::Branding::setCurrent(route.branded ? cq::slatewise::branding() : cq::colloquo::branding());
        auto& hub = cq::DataManager::sharedDataManager();
        const auto& [name, password] = kModerator;
        EXPECT_TRUE(hub.cacheForumInfo(kSweptForumID, "Sample Forum", forum_->forumURL(), std::nullopt, std::nullopt));
        EXPECT_TRUE(hub.saveCredentials(kSweptForumID, name, password));

        // A launch after the last one: no notice of what is new covers the screens.
        defaults().setObject("CQ_LAST_LAUNCHED_VERSION", kit::Bundle::main().shortVersion());
        defaults().setObject("CQ_SHOWN_PUSH_NOTICE", true);
        delegate_ = std::make_shared<cq::ColloquoDelegate>();
        delegate_->didFinishLaunchingWithOptions(kit::Value::object());
        advance(1.0);
        runUntilIdle();
        // The branded edition opens its forum at launch; the multi-forum one
        // opens on its launcher, and the forum from there.
        const bool shell = route.pattern == "lk://forumTabBar/(initWithForumID:)";
        openedAt_ = 0;
        if (route.pattern == "lk://home" || (route.branded && shell)) {
            return visibleScreen() != nullptr;
        }
        if (!route.branded) {
            openedAt_ = transport().requests().size();
            open("lk://forumTabBar/" + std::to_string(kSweptForumID));
            runUntilIdle();
            if (shell) {
                return visibleScreen() != nullptr;
            }
        }
        return openOver(route);
    }

    // The route over the forum shell, in the world as it is.
    bool openOver(const SweptRoute& route)
    {
        openedAt_ = transport().requests().size();
        if (!navigator().open(route.url)) {
            return false;
        }
        runUntilIdle();
        return visibleScreen() != nullptr;
    }

    sample::SampleForum* forum_ = nullptr;
    std::shared_ptr<cqtest::LoopbackResponder> responder_;
    std::vector<std::unique_ptr<cqtest::ScopedEnvironment>> environment_;
    std::shared_ptr<cq::ColloquoDelegate> delegate_;
    std::map<std::string, cqtest::FakeReply> refusals_;
    std::map<std::string, cqtest::FakeReply> unanswered_;
    std::set<std::string> unknown_;

};

TEST_P(CommandSweep, EveryCommandGoesOnceTheNewestListShowsAndARefusalLeavesAWayForward)
{
    const auto& route = GetParam();
    ASSERT_EQ(route.url.find('?'), route.url.find("?query")) << "no sample argument for " << route.pattern;
    Rules rules;
    rules.open = [this, &route] { return openRoute(route); };
    if (route.pattern != "lk://home" && route.pattern != "lk://forumTabBar/(initWithForumID:)") {
        rules.reopen = [this, &route] { return openOver(route); };
    }
    rules.isRead = onlyReads;
    rules.quietRead = quietReads;
    rules.resetPeer = [this] { SweptForum::of(GetParam().platform).reset(); };
    rules.refuse = [this](const std::string& cmd, std::optional<cqtest::FakeReply> refusal) {
        if (refusal) {
            refusals_[cmd] = *refusal;
        } else {
            refusals_.erase(cmd);
        }
    };
    rules.unanswered = [this](const std::string& cmd, std::optional<cqtest::FakeReply> failure) {
        if (failure) {
            unanswered_[cmd] = *failure;
        } else {
            unanswered_.erase(cmd);
        }
    };
    const auto report = sweep(rules);
    RecordProperty("scenarios", report.scenarios);
    EXPECT_TRUE(unknown_.empty()) << "the sample forum does not answer: " << *unknown_.begin();
}

INSTANTIATE_TEST_SUITE_P(Routes, CommandSweep, testing::ValuesIn(sweptRoutes()),
    [](const testing::TestParamInfo<SweptRoute>& info) {
        std::string name = (info.param.branded ? "slatewise_" : "colloquo_") + info.param.url + "_" + info.param.platform;
        for (auto& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name + "_" + std::to_string(info.index);
    });

}
