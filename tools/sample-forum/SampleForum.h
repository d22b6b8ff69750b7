#pragma once

#include "SampleBodyLimit.h"
#include "SampleCall.h"
#include "SampleDatabase.h"
#include "SampleReply.h"
#include "SampleSessions.h"
#include "SampleSite.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef CQ_SAMPLE_FIXTURE_DIR
#define CQ_SAMPLE_FIXTURE_DIR "tools/sample-forum/fixture"
#endif

namespace sample {

// A forum plug-in and the central service on one loopback HTTP server, for
// running the client without a real forum and for tests.
//
// The plug-in answers at "<forumURL>/colloquo/request.php" (with "image.php",
// "icons/" and "ad.php" beside it), the central service at
// "<centralURL>/colloquo/request.php" (with "icon.php" and "help/"). Each
// command is one handler in a table; an unknown command gets a failure reply
// naming it. Commands run one at a time under one lock.
//
// Besides the main forum at "/forum", the plug-in serves every forum that the
// fixture's table forum_sites lists, each at its own base path with a
// database of its own, so the client can switch between forums.
class SampleForum {
public:
    using Handler = std::function<SampleReply(SampleCall&)>;

    struct Options {
        // The platform code and plug-in version that the sign-in reports.
        std::string platform = "vb40";
        std::string pluginVersion = "1.8.0";
        // Navigation-bar colour as "red,green,blue".
        std::string navbarColour = "52,101,164";
        // The guest sign-in says the forum is for signed-in users only.
        bool guestRequiresLogin = false;
        // Affiliate-link settings of the check-in; sent only when both are set.
        std::string affiliateSubID;
        std::string affiliateKey;
        std::string fixtureDir = CQ_SAMPLE_FIXTURE_DIR;
        // A folder that keeps each forum's database from one start to the
        // next ("<path>.db"); empty keeps them in memory, afresh each start.
        std::string dataDir;
        // Deletes the kept databases at start (the files it writes there, by
        // name), so that the forums start afresh.
        bool fresh = false;
        // Commands answered only after this many seconds (a slow forum or
        // central service), by name; the others answer meanwhile.
        std::map<std::string, double, std::less<>> slowCommands;
        // How long a request may stand still (no byte of it arriving)
        // before the forum gives up on it.
        int idleSeconds = 5;
        // How long a request's body may take to arrive, all of it (408 after).
        int bodySeconds = 30;
    };
    // Adds "CMD[,CMD...]:SECONDS" to the slow commands; false when it is not
    // of that form.
    static bool addSlowCommands(std::string_view spec, Options& options);

    // The largest request body taken, fields or files: a larger one is cut
    // off there as it arrives (413).
    static constexpr std::size_t kPayloadMaxLength = 16 * 1024 * 1024;
    // Only this many bodies past kLargeBody are read at a time; a further
    // one is answered 503 before it is read, so the memory the bodies take
    // stays bounded.
    static constexpr std::size_t kLargeBody = 1024 * 1024;
    static constexpr int kLargeBodiesAtOnce = 4;
    // The most fields (or multipart parts) a body may carry: each is an
    // entry in memory once read, a few hundred bytes for a field of none.
    static constexpr std::size_t kMaxFields = 1000;
    // Connections served at once: a few slow senders, until their bodies'
    // time runs out, leave the others workers to spare.
    static constexpr std::size_t kWorkers = 32;
    static constexpr const char* forumPath = "/forum";
    static constexpr const char* centralPath = "/central";

    SampleForum();
    explicit SampleForum(Options options);
    ~SampleForum();

    SampleForum(const SampleForum&) = delete;
    SampleForum& operator=(const SampleForum&) = delete;

    // Handlers may be added or replaced at any time; the last one for a name wins.
    void registerCommand(std::string name, Handler handler);
    void registerCentralCommand(std::string name, Handler handler);
    // The slow commands of the options that no handler answers (a name
    // mistyped would slow nothing).
    std::vector<std::string> unknownSlowCommands() const;
    // What a command class serves by GET below every forum's base path (the
    // pictures it stored, pages), before start(); `subpath` may be a
    // pattern. The handler runs under the lock and sees the request as a
    // call to that forum: its database and the visitor's cookies.
    using FileHandler = std::function<void(SampleCall&, httplib::Response&)>;
    void serveForumFile(std::string subpath, FileHandler handler);
    // Serves POST at `path` with its body (a form, or multipart fields and
    // files) read as it arrives, within the body limits, before start().
    // This is the only way a body is taken: any other request that carries
    // one is refused before it is read.
    void postForm(const std::string& path, httplib::Server::Handler handler);

    // Binds 127.0.0.1 at `port` (0 picks a free one), builds the sample
    // database and serves on a thread of its own. Answers the port. Throws
    // std::runtime_error when the port cannot be bound or the fixture fails.
    int start(int port = 0);
    // Stops serving and waits for the server thread. Safe to call twice.
    void stop();
    bool running() const { return thread_.joinable(); }

    int port() const { return port_; }
    std::string rootURL() const;
    std::string forumURL() const;
    std::string centralURL() const;
    const Options& options() const { return options_; }

    // The account that can sign in: name and password.
    std::pair<std::string, std::string> account();

    // The base paths of the forums served, the main one first (the others
    // are known once started).
    std::vector<std::string> forumPaths();

    // Runs `f` with the main forum's database while no command runs (tests
    // read what the client sent this way).
    template<class F>
    auto withDatabase(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(*sites_.front()->database);
    }

    // For handlers, which run under the lock: the main forum's database (a
    // handler reaches its own forum's through SampleCall::database()).
    SampleDatabase& database() { return *sites_.front()->database; }
    SampleSessions& sessions() { return sessions_; }

private:
    using Table = std::map<std::string, Handler, std::less<>>;

    void answer(const Table& table, SampleSite* site, const httplib::Request& request, httplib::Response& response);
    void addNotices(SampleReply& reply, SampleDatabase& database, const SampleUser* user);
    void serveForum(SampleSite& site);
    bool takesBody(const httplib::Request& request) const;
    static void refuseBody(httplib::Response& response, SampleBodyLimit::Verdict verdict);
    // Adds the fields of a URL-encoded body, decoded, in their order, as
    // many as `limit` takes.
    static void addFormFields(std::string_view body, httplib::Params& params, SampleBodyLimit::Body& limit);
    void serveFile(SampleSite& site, const std::string& subpath, const FileHandler& handler);
    void addSites();
    // Where the forum's database is kept; empty in memory.
    std::string databaseFile(const SampleSite& site) const;
    // With --fresh: deletes the files that the database of `site` is kept
    // in, and nothing else.
    void startAfresh(const SampleSite& site) const;

    Options options_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> serverDone_ { false };
    int port_ = 0;

    mutable std::mutex mutex_;
    Table commands_;
    Table centralCommands_;
    // The main forum first; each made once and never moved.
    std::vector<std::unique_ptr<SampleSite>> sites_;
    std::vector<std::pair<std::string, FileHandler>> files_;
    // Set before the server listens.
    std::set<std::string> bodyPaths_;
    SampleBodyLimit bodies_ { { kPayloadMaxLength, kLargeBody, kLargeBodiesAtOnce, kMaxFields, std::chrono::seconds(options_.bodySeconds) } };
    SampleSessions sessions_;
};

}
