#include "SampleForum.h"

#include "CentralCommands.h"
#include "SampleAssets.h"
#include "SignInCommands.h"

#include "kit/base/Log.h"

#include <stdexcept>

namespace sample {

SampleForum::SampleForum()
    : SampleForum(Options {})
{
}

SampleForum::SampleForum(Options options)
    : options_(std::move(options))
{
    // Uploads will come as multipart bodies of a few megabytes at most.
    server_.set_payload_max_length(16 * 1024 * 1024);

    const std::string forumRequest = std::string(forumPath) + "/colloquo/request.php";
    const std::string centralRequest = std::string(centralPath) + "/colloquo/request.php";
    auto forumHandler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(commands_, true, request, response);
    };
    auto centralHandler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(centralCommands_, false, request, response);
    };
    // GET is answered too, so a person can try a command from a browser.
    server_.Post(forumRequest, forumHandler);
    server_.Get(forumRequest, forumHandler);
    server_.Post(centralRequest, centralHandler);
    server_.Get(centralRequest, centralHandler);
    SampleAssets::install(server_, *this);

    SignInCommands::install(*this);
    CentralCommands::install(*this);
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
        database_ = std::make_unique<SampleDatabase>(options_.fixtureDir, forumURL());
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

std::string SampleForum::centralURL() const
{
    return rootURL() + centralPath;
}

std::pair<std::string, std::string> SampleForum::account()
{
    std::lock_guard lock(mutex_);
    return database_ ? database_->account() : std::pair<std::string, std::string> {};
}

void SampleForum::addNotices(SampleReply& reply, const SampleUser* user)
{
    if (!reply.succeeded()) {
        return;
    }
    if (!reply.has("pm_notices")) {
        reply.set("pm_notices", user ? database_->unreadMessages(user->id) : 0);
    }
    if (!reply.has("sub_notices")) {
        reply.set("sub_notices", user ? database_->subscriptionsWithNews(user->id) : 0);
    }
}

void SampleForum::answer(const Table& table, bool forumReply, const httplib::Request& request,
    httplib::Response& response)
{
    std::lock_guard lock(mutex_);
    SampleCall call(*this, request);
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
    if (forumReply) {
        addNotices(reply, call.user());
    }
    for (const auto& cookie : call.cookies()) {
        response.set_header("Set-Cookie", cookie);
    }
    // Clients read the text with the charset the reply names.
    response.set_content(reply.json(), "application/json; charset=utf-8");
}

}
