#pragma once

#include "SampleDatabase.h"
#include "SampleSite.h"

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

class SampleForum;

// One command as a handler sees it: the posted fields (form-urlencoded or
// multipart), the signed-in user from the session cookie, and the cookies the
// reply will set. Made and used while the forum's lock is held. A command of
// the central service sees the main forum as its site.
class SampleCall {
public:
    SampleCall(SampleForum& forum, const httplib::Request& request, SampleSite& site);

    const std::string& command() const { return command_; }
    bool has(std::string_view name) const;
    // The field's text, empty when absent.
    std::string field(std::string_view name) const;
    // The field as a decimal integer (optional sign, digits only), else nothing.
    std::optional<std::int64_t> integer(std::string_view name) const;

    // The signed-in user, or null for a guest.
    const SampleUser* user() const;
    // Opens a session for the user, replacing the caller's, and sets its cookie.
    void signIn(const SampleUser& user);
    // Ends the caller's session, if any, and expires its cookie.
    void signOut();

    SampleForum& forum() { return forum_; }
    // The database of the forum the command came to.
    SampleDatabase& database();
    // That forum's base URL.
    std::string forumURL() const;
    // Stored post HTML as a reply sends it: the forum's own addresses made
    // whole (SampleText::withForumURL).
    std::string shownHTML(const std::string& stored) const;
    const SampleSite& site() const { return site_; }
    const httplib::Request& request() const { return request_; }
    // A cookie the client sent; empty when it sent none of that name.
    std::string cookie(std::string_view name) const;
    // Adds a "Set-Cookie" header value to the reply.
    void setCookie(std::string header) { cookies_.push_back(std::move(header)); }
    // "Set-Cookie" header values for the reply.
    const std::vector<std::string>& cookies() const { return cookies_; }

    static std::optional<std::int64_t> parseInteger(std::string_view text);

private:
    SampleForum& forum_;
    const httplib::Request& request_;
    SampleSite& site_;
    std::string command_;
    std::string token_;
    std::vector<std::string> cookies_;
};

}
