/*
 * Forwards the fake transport's POST form requests for one loopback origin to a local server
 * through an httplib client and turns the server's reply into a FakeReply. Set-Cookie headers are
 * stored by name and path in cookies_. They are sent back on later requests whose path starts with
 * the cookie's path, so the server sees one visitor. Successful sign-ins can be replayed from
 * signIns_ without asking the server again, until a logout clears them.
 */
#include "support/LoopbackResponder.h"

#include "kit/base/Json.h"

#include <httplib.h>

#include <fstream>
#include <iterator>

namespace cqtest {

namespace {

// Returns the first value posted under key, or an empty string.
std::string fieldOf(const kit::TransportRequest& request, const std::string& key)
{
    for (const auto& [k, v] : request.fields) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

std::string fileBytes(const kit::FormFile& file)
{
    // In-memory data wins. A file with neither data nor a path gives an empty body.
    if (!file.data.empty() || file.path.empty()) {
        return { file.data.begin(), file.data.end() };
    }
    std::ifstream in(file.path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

}

LoopbackResponder::LoopbackResponder(int port)
    : origin_("http://127.0.0.1:" + std::to_string(port))
    , client_(std::make_unique<httplib::Client>("127.0.0.1", port))
{
    // A password check on a loaded machine may take longer than httplib's 5 s.
    client_->set_read_timeout(30, 0);
    // Keeps one connection open across requests instead of reconnecting each time.
    client_->set_keep_alive(true);
    // Small requests go at once, not after the peer's delayed acknowledgement.
    client_->set_tcp_nodelay(true);
}

LoopbackResponder::~LoopbackResponder() = default;

std::optional<FakeReply> LoopbackResponder::answer(const kit::TransportRequest& request)
{
    if (request.method != kit::HttpMethod::Post || request.url.rfind(origin_ + "/", 0) != 0) {
        return std::nullopt;
    }
    const std::string path = request.url.substr(origin_.size());
    const std::string cmd = fieldOf(request, "cmd");
    std::string signInKey;
    if (cmd == "login" && !fieldOf(request, "username").empty()) {
        signInKey = request.url;
        // The key is the address plus every field in order, so a different password makes a
        // different key.
        for (const auto& [k, v] : request.fields) {
            signInKey += "&" + k + "=" + v;
        }
        if (auto kept = signIns_.find(signInKey); keepsSignIns_ && kept != signIns_.end()) {
            // Cookies from the kept reply are applied again, so the session cookie is current even
            // after other replies changed cookies_.
            takeCookies(kept->second.headers);
            return kept->second;
        }
    }
    if (cmd == "logout") {
        // Kept sign-ins are dropped, and the logout itself is still sent to the server.
        signIns_.clear();
    }

    httplib::Headers headers;
    if (const auto cookies = cookiesFor(path); !cookies.empty()) {
        headers.emplace("Cookie", cookies);
    }
    // Multipart only when files are attached; otherwise the fields go as plain form parameters.
    auto post = [&] {
        if (request.files.empty()) {
            httplib::Params params;
            for (const auto& [k, v] : request.fields) {
                params.emplace(k, v);
            }
            return client_->Post(path, headers, params);
        }
        httplib::MultipartFormDataItems items;
        for (const auto& [k, v] : request.fields) {
            items.push_back({ k, v, {}, {} });
        }
        for (const auto& file : request.files) {
            items.push_back({ file.key, fileBytes(file), file.fileName, file.contentType });
        }
        return client_->Post(path, headers, items);
    };
    auto result = post();
    if (!result) {
        // A missing result counts as a failure that reached the server.
        return FakeReply::connectionFailure("The loopback server did not answer.", true);
    }
    // Only Content-Type and the Set-Cookie headers are carried over from the server's reply.
    FakeReply reply = FakeReply::text(result->body, result->get_header_value("Content-Type"), result->status);
    for (const auto& [name, value] : result->headers) {
        if (name == "Set-Cookie") {
            reply.headers.emplace_back(name, value);
        }
    }
    takeCookies(reply.headers);
    if (!signInKey.empty()) {
        // Only replies whose JSON data.authenticated is true are kept, so failed sign-ins reach
        // the server every time.
        if (auto parsed = kit::Json::parse(result->body); parsed && (*parsed)["data"]["authenticated"].boolValue()) {
            signIns_[signInKey] = reply;
        }
    }
    return reply;
}

void LoopbackResponder::takeCookies(const kit::HttpHeaders& headers)
{
    for (const auto& [name, value] : headers) {
        if (name != "Set-Cookie") {
            continue;
        }
        // For "sid=abc; Path=/forum; HttpOnly": eq is 3 and end is 7, giving name sid, value abc
        // and path /forum.
        const auto eq = value.find('=');
        const auto end = value.find(';');
        // Skips headers with no '=', or whose first '=' comes after the first ';'.
        if (eq == std::string::npos || eq > end) {
            continue;
        }
        std::string cookiePath = "/";
        if (const auto at = value.find("Path="); at != std::string::npos) {
            // When Path is the last attribute, find returns npos and the rest of the header is
            // taken.
            cookiePath = value.substr(at + 5, value.find(';', at) - at - 5);
        }
        const std::pair<std::string, std::string> key { value.substr(0, eq), cookiePath };
        // Max-Age=0 deletes the cookie stored under that name and path instead of storing an empty
        // value.
        if (value.find("Max-Age=0") != std::string::npos) {
            cookies_.erase(key);
        } else {
            cookies_[key] = value.substr(eq + 1, end - eq - 1);
        }
    }
}

std::string LoopbackResponder::cookiesFor(const std::string& path) const
{
    std::string out;
    for (const auto& [key, value] : cookies_) {
        // Prefix match: a cookie with path "/" goes with every request. Matching pairs are joined
        // with "; ".
        if (path.rfind(key.second, 0) == 0) {
            out += (out.empty() ? "" : "; ") + key.first + "=" + value;
        }
    }
    return out;
}

}
