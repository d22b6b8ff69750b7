#pragma once

#include "support/FakeTransport.h"

#include "kit/net/Transport.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Client;
}

namespace cqtest {

// Answers the fake transport's form requests to a loopback server (a sample
// forum the test runs) by sending them there over HTTP as one visitor, with
// the cookies its replies set: a screen test then meets a real peer's
// replies and can still hold and release them. Requests to other addresses,
// and GETs, get no answer from it.
//
//     auto responder = std::make_shared<LoopbackResponder>(forum.port());
//     transport().setResponder([responder](const auto& request) { return responder->answer(request); });
class LoopbackResponder {
public:
    explicit LoopbackResponder(int port);
    ~LoopbackResponder();
    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

    std::optional<FakeReply> answer(const kit::TransportRequest& request);

    // The server's answer to a sign-in is kept by its fields and given
    // again (with its session cookie) without asking, until a sign-out is
    // sent: a member's password check is slow on purpose.
    void setKeepsSignIns(bool keeps) { keepsSignIns_ = keeps; }

private:
    void takeCookies(const kit::HttpHeaders& headers);
    std::string cookiesFor(const std::string& path) const;

    std::string origin_;
    std::unique_ptr<httplib::Client> client_;
    // Cookie name and path to value.
    std::map<std::pair<std::string, std::string>, std::string> cookies_;
    bool keepsSignIns_ = false;
    std::map<std::string, FakeReply> signIns_;
};

}
