#pragma once

#include "kit/base/Value.h"
#include "kit/net/CurlHandles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class CurlShare;

// The process's cookies: curl's own cookie engine on the shared handle, so
// every transfer sends and takes them. Cookies travel as property
// dictionaries with "Name", "Value", "Domain", "Path", "Expires" (seconds
// since 1970; absent for a session cookie), "Secure" and "HttpOnly".
// A "Domain" that starts with "." also covers the domain's sub-domains.
class CookieJar {
public:
    explicit CookieJar(std::shared_ptr<CurlShare> share);

    // Every live cookie.
    Array cookies() const;
    // Adds or replaces the cookie; false, with nothing added, when the
    // dictionary makes no valid cookie or the cookie has already expired.
    bool addCookie(const Value& properties);
    // Deletes the cookie with the dictionary's name, domain and path;
    // false when there was none.
    bool deleteCookie(const Value& properties);
    void deleteAllCookies();

    // A cookie line of curl's jar as a dictionary; nullopt when unreadable.
    static std::optional<Value> propertiesFromLine(const std::string& line);
    // The jar line for a dictionary; nullopt when it makes no valid cookie.
    static std::optional<std::string> lineFromProperties(const Value& properties);

private:
    std::vector<std::string> lines() const;
    void addLine(const std::string& line);

    std::shared_ptr<CurlShare> share_;
    CurlEasyHandle easy_;
};

}
