#include "support/LoopbackServer.h"

#include "kit/base/RunLoop.h"

#include <httplib.h>

#include <openssl/evp.h>

#include <strings.h>

namespace cqtest {

namespace {

    // Decodes %XX hex escapes and turns '+' into a space, so "a%20b+c" gives "a b c"; any other
    // character is copied as it is.
    std::string percentDecode(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else if (text[i] == '+') {
                out.push_back(' ');
            } else {
                out.push_back(text[i]);
            }
        }
        return out;
    }

}

// Names compare without regard to case, and the first header that matches wins; when no header
// matches the result is nullopt.
std::optional<std::string> LoopbackRequest::header(const std::string& name) const
{
    for (const auto& [k, v] : headers) {
        if (::strcasecmp(k.c_str(), name.c_str()) == 0) {
            return v;
        }
    }
    return std::nullopt;
}

// Splits the body at each '&', then each pair at its first '='. For example "a=1&b" gives (a,1)
// and (b,""), and "a&&b" gives an empty pair between the two. An empty body gives no pairs at all.
std::vector<std::pair<std::string, std::string>> LoopbackRequest::formFields() const
{
    std::vector<std::pair<std::string, std::string>> out;
    if (body.empty()) {
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        auto amp = body.find('&', start);
        std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = pair.find('=');
        out.emplace_back(percentDecode(pair.substr(0, eq)), eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1)));
        if (amp == std::string::npos) {
            return out;
        }
        start = amp + 1;
    }
}

// Returns the first part with that name. The pointer points into parts, so it is valid only while
// this request lives.
const LoopbackPart* LoopbackRequest::part(const std::string& name) const
{
    for (const auto& p : parts) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

LoopbackServer::LoopbackServer(Security security)
    : security_(security)
{
    if (security_ == Security::SelfSignedTls) {
        server_ = std::make_unique<httplib::SSLServer>(certificate_.certificate(), certificate_.key());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Idle keep-alive connections are held open for at most one second.
    server_->set_keep_alive_timeout(1);
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        LoopbackRequest seen;
        seen.method = request.method;
        seen.path = request.path;
        for (const auto& [k, v] : request.headers) {
            seen.headers.emplace_back(k, v);
        }
        seen.body = request.body;
        for (const auto& [name, file] : request.files) {
            seen.parts.push_back(LoopbackPart { file.name, file.filename, file.content_type, file.content });
        }
        Handler handler;
        {
            // Recording the request and looking up its handler happen under one lock, so
            // requests() never sees a half-added entry. The handler is copied out so that it runs
            // with the lock released, which lets on(), requests() and release() go on while a
            // handler waits.
            std::lock_guard lock(mutex_);
            requests_.push_back(seen);
            if (auto it = handlers_.find(request.path); it != handlers_.end()) {
                handler = it->second;
            }
        }
        // The request is already in the log when the main loop wakes, so a test that runs the loop
        // until requestCount() changes will find it.
        kit::RunLoop::main().post([] { });
        if (!handler) {
            response.status = 404;
            return;
        }
        LoopbackReply reply = handler(seen);
        response.status = reply.status;
        for (const auto& [k, v] : reply.headers) {
            response.set_header(k, v);
        }
        response.set_content(reply.body, reply.contentType);
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::on(const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void LoopbackServer::start()
{
    // Binding to any free port sets port_ before listening starts, so url() is usable as soon as
    // start() returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is ignored until the server runs.
    while (!server_->is_running()) {
        std::this_thread::yield();
    }
}

void LoopbackServer::stop()
{
    // Releasing first lets a handler blocked in waitForRelease return, so the server thread can
    // finish and be joined. releasing_ is never set back to false, so any later waitForRelease
    // returns at once.
    release();
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string LoopbackServer::url(const std::string& path) const
{
    return std::string(security_ == Security::SelfSignedTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_)
        + path;
}

std::vector<LoopbackRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

LoopbackRequest LoopbackServer::lastRequest() const
{
    std::lock_guard lock(mutex_);
    return requests_.empty() ? LoopbackRequest {} : requests_.back();
}

void LoopbackServer::waitForRelease()
{
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock, so a release() made before this wait also ends it,
    // and spurious wakeups are ignored.
    released_.wait(lock, [this] { return releasing_; });
}

void LoopbackServer::release()
{
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    released_.notify_all();
}

std::string LoopbackServer::basicAuthorization(const std::string& user, const std::string& password)
{
    const std::string plain = user + ":" + password;
    // Sizes the buffer for base64: four characters for each started group of three bytes, plus the
    // NUL that EVP_EncodeBlock writes. For example "a:b" (3 bytes) gives 5; the call returns 4,
    // and the resize drops the NUL.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    encoded.resize(static_cast<std::size_t>(n));
    return "Basic " + encoded;
}

}
