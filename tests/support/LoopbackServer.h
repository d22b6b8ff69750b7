#pragma once

#include "kit/net/HttpReply.h"
#include "support/SelfSignedCertificate.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace cqtest {

// One part of a multipart request, as the server library parsed it.
struct LoopbackPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;
};

// What the server received.
struct LoopbackRequest {
    std::string method;
    std::string path;
    kit::HttpHeaders headers;
    std::string body;                // url-encoded and other bodies
    std::vector<LoopbackPart> parts; // multipart bodies, by name

    std::optional<std::string> header(const std::string& name) const;
    // The url-encoded pairs, decoded, in order.
    std::vector<std::pair<std::string, std::string>> formFields() const;
    const LoopbackPart* part(const std::string& name) const;
};

struct LoopbackReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    kit::HttpHeaders headers;
};

// An HTTP(S) server on 127.0.0.1 at a free port for one test, with a
// handler per path (GET and POST). It records every request and wakes the
// main loop when one arrives, so a test can wait for it without sleeping.
class LoopbackServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;
    enum class Security { Plain, SelfSignedTls };

    explicit LoopbackServer(Security security = Security::Plain);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A path without a handler answers 404.
    void on(const std::string& path, Handler handler);
    void start();
    void stop();

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;

    std::vector<LoopbackRequest> requests() const;
    std::size_t requestCount() const;
    LoopbackRequest lastRequest() const;

    // Called in a handler: blocks it until release() or stop(), a server
    // that is slow to answer.
    void waitForRelease();
    void release();

    static std::string basicAuthorization(const std::string& user, const std::string& password);

private:
    Security security_;
    SelfSignedCertificate certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::map<std::string, Handler> handlers_;
    std::vector<LoopbackRequest> requests_;
};

}
