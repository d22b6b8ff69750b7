#include "SampleForum.h"

#include "CentralCommands.h"
#include "CommunityCommands.h"
#include "ConversationCommands.h"
#include "DirectoryCommands.h"
#include "ForumActionCommands.h"
#include "ForumListCommands.h"
#include "LauncherCommands.h"
#include "MessageCommands.h"
#include "PostCommands.h"
#include "ThreadCommands.h"
#include "ThreadPages.h"
#include "ModerationCommands.h"
#include "PollCommands.h"
#include "ProfileCommands.h"
#include "PushAccountCommands.h"
#include "SampleAssets.h"
#include "SignInCommands.h"
#include "UploadCommands.h"
#include "VoteCommands.h"

#include "kit/base/Log.h"
#include "kit/base/URL.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace sample {

SampleForum::SampleForum()
    : SampleForum(Options {})
{
}

SampleForum::SampleForum(Options options)
    : options_(std::move(options))
{
    // Uploads will come as multipart bodies of a few megabytes at most; a
    // form of fields may be as large (see postForm).
    server_.set_payload_max_length(kPayloadMaxLength);
    // One request a connection: the library keeps a connection open after
    // a reply that left part of the body unread, whatever the reply says,
    // and would read the rest as the next request, into memory without end.
    server_.set_keep_alive_max_count(1);
    server_.set_read_timeout(options_.idleSeconds, 0);
    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // The library would read any other body whole before routing: a chunked
    // one knows no limit there.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (takesBody(request)) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (request.method == "POST") {
            // Only the addresses of postForm take a POST at all.
            response.status = 404;
            response.set_content("Nothing is posted to here.", "text/plain; charset=utf-8");
        } else {
            refuseBody(response, SampleBodyLimit::Verdict::TooLarge);
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    // A reply's head and body go at once, not the body after the client's
    // delayed acknowledgement of the head (some 40 ms a request).
    server_.set_tcp_nodelay(true);

    const std::string centralRequest = std::string(centralPath) + "/colloquo/request.php";
    auto centralHandler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(centralCommands_, nullptr, request, response);
    };
    // GET is answered too, so a person can try a command from a browser.
    postForm(centralRequest, centralHandler);
    server_.Get(centralRequest, centralHandler);
    sites_.push_back(std::make_unique<SampleSite>(SampleSite { forumPath, {}, nullptr }));
    serveForum(*sites_.front());
    SampleAssets::install(server_, *this);

    SignInCommands::install(*this);
    CentralCommands::install(*this);
    DirectoryCommands::install(*this);
    LauncherCommands::install(*this);
    PushAccountCommands::install(*this);
    VoteCommands::install(*this);
    UploadCommands::install(*this);
    CommunityCommands::install(*this);
    ForumListCommands::install(*this);
    ForumActionCommands::install(*this);
    ProfileCommands::install(*this);
    ModerationCommands::install(*this);
    MessageCommands::install(*this);
    ThreadCommands::install(*this);
    ThreadPages::install(*this);
    ConversationCommands::install(*this);
    PollCommands::install(*this);
    PostCommands::install(*this);
}

void SampleForum::serveForum(SampleSite& site)
{
    auto handler = [this, &site](const httplib::Request& request, httplib::Response& response) {
        answer(commands_, &site, request, response);
    };
    const std::string forumRequest = site.path + "/colloquo/request.php";
    postForm(forumRequest, handler);
    server_.Get(forumRequest, handler);
    SampleAssets::installForum(server_, *this, site);
    for (const auto& [subpath, handler] : files_) {
        serveFile(site, subpath, handler);
    }
}

// The library caps a URL-encoded body at 8 KB, a limit built into it, and
// answers a larger one with 413 and no body: a long post would fail as an
// unreadable reply. The request addresses read their bodies themselves, up
// to the payload limit, and fill in the fields as the library would.
void SampleForum::postForm(const std::string& path, httplib::Server::Handler handler)
{
    bodyPaths_.insert(path);
    server_.Post(path,
        [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response,
            const httplib::ContentReader& reader) {
            std::optional<std::size_t> declared;
            if (request.has_header("Content-Length")) {
                declared = static_cast<std::size_t>(request.get_header_value<std::uint64_t>("Content-Length"));
            }
            // The library's multipart reader hands on only the parts' names
            // and contents, not what lies between them: the declared length
            // is what bounds every byte.
            if (request.is_multipart_form_data() && !declared) {
                response.status = 411;
                response.set_content("A multipart body says its length (Content-Length).", "text/plain; charset=utf-8");
                return;
            }
            SampleBodyLimit::Body body(bodies_, declared);
            if (body.verdict() != SampleBodyLimit::Verdict::Taken) {
                refuseBody(response, body.verdict());
                return;
            }
            httplib::Request filled = request;
            bool read = false;
            if (request.is_multipart_form_data()) {
                httplib::MultipartFormDataItems parts;
                read = reader(
                    [&](const httplib::MultipartFormData& part) {
                        if (!body.takeField()) {
                            return false;
                        }
                        parts.push_back(part);
                        return body.take(part.name.size() + part.filename.size() + part.content_type.size());
                    },
                    [&](const char* data, std::size_t length) {
                        if (!body.take(length)) {
                            return false;
                        }
                        parts.back().content.append(data, length);
                        return true;
                    });
                for (auto& part : parts) {
                    filled.files.emplace(part.name, std::move(part));
                }
            } else {
                read = reader([&](const char* data, std::size_t length) {
                    if (!body.take(length)) {
                        return false;
                    }
                    filled.body.append(data, length);
                    return true;
                });
                if (read && request.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0) {
                    addFormFields(filled.body, filled.params, body);
                    // Commands read the fields: the body would only double
                    // what a large form holds while it waits for the lock.
                    std::string().swap(filled.body);
                }
            }
            if (body.verdict() != SampleBodyLimit::Verdict::Taken) {
                refuseBody(response, body.verdict());
                return;
            }
            if (!read) {
                // The reader said why (413 for a body over the limit).
                if (response.status < 400) {
                    response.status = 400;
                }
                return;
            }
            handler(filled, response);
        });
}

bool SampleForum::takesBody(const httplib::Request& request) const
{
    const bool carries = request.has_header("Transfer-Encoding")
        || (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0");
    return !carries || (request.method == "POST" && bodyPaths_.contains(request.path));
}

void SampleForum::refuseBody(httplib::Response& response, SampleBodyLimit::Verdict verdict)
{
    switch (verdict) {
    case SampleBodyLimit::Verdict::Busy:
        response.status = 503;
        response.set_header("Retry-After", "1");
        response.set_content("The forum is taking other large requests; send this one again in a moment.",
            "text/plain; charset=utf-8");
        break;
    case SampleBodyLimit::Verdict::TooManyFields:
        response.status = 413;
        response.set_content("The request has more fields than this address takes.", "text/plain; charset=utf-8");
        break;
    case SampleBodyLimit::Verdict::TooSlow:
        response.status = 408;
        response.set_content("The request's body took too long to arrive.", "text/plain; charset=utf-8");
        break;
    default:
        response.status = 413;
        response.set_content("The request is larger than this address takes.", "text/plain; charset=utf-8");
        break;
    }
}

void SampleForum::addFormFields(std::string_view body, httplib::Params& params, SampleBodyLimit::Body& limit)
{
    // "+" is a blank in a form; "%2B" a plus.
    const auto decode = [](std::string_view text) {
        std::string blanks(text);
        std::replace(blanks.begin(), blanks.end(), '+', ' ');
        return kit::unescapePercent(blanks);
    };
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            if (!limit.takeField()) {
                return;
            }
            const std::size_t eq = pair.find('=');
            params.emplace(decode(pair.substr(0, eq)), eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
}

void SampleForum::serveForumFile(std::string subpath, FileHandler handler)
{
    for (const auto& site : sites_) {
        serveFile(*site, subpath, handler);
    }
    files_.emplace_back(std::move(subpath), std::move(handler));
}

void SampleForum::serveFile(SampleSite& site, const std::string& subpath, const FileHandler& handler)
{
    server_.Get(site.path + subpath, [this, &site, handler](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        if (!site.database) {
            response.status = 404;
            response.set_content("Nothing is stored here yet.", "text/plain; charset=utf-8");
            return;
        }
        SampleCall call(*this, request, site);
        handler(call, response);
    });
}

SampleForum::~SampleForum()
{
    stop();
}

void SampleForum::registerCommand(std::string name, Handler handler)
{
    std::lock_guard lock(mutex_);
    commands_[std::move(name)] = std::move(handler);
}

void SampleForum::registerCentralCommand(std::string name, Handler handler)
{
    std::lock_guard lock(mutex_);
    centralCommands_[std::move(name)] = std::move(handler);
}

std::vector<std::string> SampleForum::unknownSlowCommands() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, delay] : options_.slowCommands)
        if (!commands_.contains(name) && !centralCommands_.contains(name))
            out.push_back(name);
    return out;
}

int SampleForum::start(int port)
{
    if (thread_.joinable() || port_ != 0) {
        throw std::runtime_error("the sample forum was already started");
    }
    if (port < 0 || port > 65535) {
        throw std::runtime_error("port out of range");
    }
    if (port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            port_ = 0;
            throw std::runtime_error("cannot bind 127.0.0.1 to a free port");
        }
    } else {
        if (!server_.bind_to_port("127.0.0.1", port)) {
            throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port));
        }
        port_ = port;
    }

    {
        std::lock_guard lock(mutex_);
        startAfresh(*sites_.front());
        sites_.front()->database = std::make_unique<SampleDatabase>(options_.fixtureDir, std::string(), databaseFile(*sites_.front()));
        // Routes may still be added: the server does not listen yet.
        addSites();
        // The other forums' databases are made on first use.
        for (auto it = std::next(sites_.begin()); it != sites_.end(); ++it) {
            startAfresh(**it);
        }
    }

    serverDone_ = false;
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        serverDone_ = true;
    });
    // stop() only reaches a server that has begun listening, so wait for that.
    while (!server_.is_running() && !serverDone_) {
        std::this_thread::yield();
    }
    return port_;
}

void SampleForum::stop()
{
    if (!thread_.joinable()) {
        return;
    }
    server_.stop();
    thread_.join();
}

std::string SampleForum::rootURL() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string SampleForum::forumURL() const
{
    return rootURL() + forumPath;
}

std::vector<std::string> SampleForum::forumPaths()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& site : sites_)
        paths.push_back(site->path);
    return paths;
}

void SampleForum::addSites()
{
    auto& db = sites_.front()->database->connection();
    if (!db.tableExists("forum_sites"))
        return;
    SQLite::Statement query(db, "SELECT path, coalesce(overlay, '') FROM forum_sites ORDER BY rowid");
    while (query.executeStep()) {
        std::string path = query.getColumn(0).getString();
        std::string overlay = query.getColumn(1).getString();
        // The fixture's own rows, but a path becomes a route pattern: only
        // plain segments, never one that another route already serves.
        const bool plain = path.size() > 1 && path.front() == '/' && path.back() != '/'
            && path.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-/") == std::string::npos
            && path.find("//") == std::string::npos;
        const bool taken = std::any_of(sites_.begin(), sites_.end(), [&](const auto& s) { return s->path == path; })
            || path == centralPath;
        if (!plain || taken) {
            kit::Log::warning("sample forum: the forum site " + path + " is skipped");
            continue;
        }
        if (!overlay.empty()) {
            // A name, not a path: the script lives beside the fixture.
            if (overlay.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
                kit::Log::warning("sample forum: the overlay of " + path + " is not a plain name; it is skipped");
                continue;
            }
            overlay = options_.fixtureDir + "/sites/" + overlay + ".sql";
        }
        sites_.push_back(std::make_unique<SampleSite>(SampleSite { path, overlay, nullptr }));
        serveForum(*sites_.back());
    }
}

std::string SampleForum::databaseFile(const SampleSite& site) const
{
    if (options_.dataDir.empty()) {
        return {};
    }
    // "/forum" keeps "forum.db", "/central/forum" "central-forum.db".
    std::string name = site.path.substr(1);
    std::replace(name.begin(), name.end(), '/', '-');
    return options_.dataDir + "/" + name + ".db";
}

void SampleForum::startAfresh(const SampleSite& site) const
{
    const std::string file = databaseFile(site);
    if (!options_.fresh || file.empty()) {
        return;
    }
    // The database, what it is written to first, and the journal SQLite may
    // have left beside it: a journal that outlived its database would be
    // played back into the new one.
    for (const char* suffix : { "", ".part", "-journal" }) {
        std::error_code ec;
        std::filesystem::remove(file + suffix, ec);
    }
}

std::string SampleForum::centralURL() const
{
    return rootURL() + centralPath;
}

std::pair<std::string, std::string> SampleForum::account()
{
    std::lock_guard lock(mutex_);
    const auto& main = sites_.front()->database;
    return main ? main->account() : std::pair<std::string, std::string> {};
}

void SampleForum::addNotices(SampleReply& reply, SampleDatabase& database, const SampleUser* user)
{
    if (!reply.succeeded()) {
        return;
    }
    if (!reply.has("pm_notices")) {
        // Where messages are conversations, the badge counts those with news.
        const bool conversations = ConversationCommands::platformHasConversations(options_.platform);
        reply.set("pm_notices", !user ? 0 : conversations ? ConversationCommands::unreadConversations(database, user->id)
                                                          : database.unreadMessages(user->id));
    }
    if (!reply.has("sub_notices")) {
        reply.set("sub_notices", user ? database.subscriptionsWithNews(user->id, ForumListCommands::seesDeleted(database, user)) : 0);
    }
}

bool SampleForum::addSlowCommands(std::string_view spec, Options& options)
{
    const auto colon = spec.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string seconds(spec.substr(colon + 1));
    char* end = nullptr;
    const double delay = std::strtod(seconds.c_str(), &end);
    if (seconds.empty() || end != seconds.c_str() + seconds.size() || !(delay >= 0) || delay > 600)
        return false;
    std::string_view names = spec.substr(0, colon);
    while (!names.empty()) {
        const auto comma = names.find(',');
        const auto name = names.substr(0, comma);
        if (name.empty())
            return false;
        options.slowCommands[std::string(name)] = delay;
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 1);
    }
    return true;
}

void SampleForum::answer(const Table& table, SampleSite* site, const httplib::Request& request,
    httplib::Response& response)
{
    // A slow command waits before it takes the lock, so the others answer meanwhile.
    if (!options_.slowCommands.empty()) {
        const std::string cmd = request.has_param("cmd") ? request.get_param_value("cmd")
            : request.has_file("cmd")                     ? request.get_file_value("cmd").content
                                                          : std::string();
        if (auto slow = options_.slowCommands.find(cmd); slow != options_.slowCommands.end())
            std::this_thread::sleep_for(std::chrono::duration<double>(slow->second));
    }
    std::lock_guard lock(mutex_);
    SampleSite& at = site ? *site : *sites_.front();
    if (!at.database) {
        try {
            at.database = std::make_unique<SampleDatabase>(options_.fixtureDir, at.overlay, databaseFile(at));
        } catch (const std::exception& e) {
            kit::Log::error("sample forum: the forum at " + at.path + " cannot be built: " + e.what());
            response.status = 500;
            response.set_content("This forum is not available.", "text/plain; charset=utf-8");
            return;
        }
    }
    SampleCall call(*this, request, at);
    SampleReply reply = SampleReply::failure("No command given.");
    if (!call.command().empty()) {
        auto it = table.find(call.command());
        if (it == table.end()) {
            reply = SampleReply::failure("Unknown command: " + call.command());
        } else {
            try {
                reply = it->second(call);
            } catch (const std::exception& e) {
                kit::Log::error("sample forum: command " + call.command() + " failed: " + e.what());
                reply = SampleReply::failure("The sample forum could not carry out " + call.command() + ".");
            }
        }
    }
    if (site) {
        addNotices(reply, *at.database, call.user());
    }
    for (const auto& cookie : call.cookies()) {
        response.set_header("Set-Cookie", cookie);
    }
    // Clients read the text with the charset the reply names.
    response.set_content(reply.json(), "application/json; charset=utf-8");
}

}
