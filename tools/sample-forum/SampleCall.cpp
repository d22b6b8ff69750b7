/*
 * Wraps one httplib request for a command handler: fields from the query, the form or multipart
 * parts, the session token read once from the Cookie headers, and the Set-Cookie values gathered
 * for the reply. The constructor reads "cmd" and the token at once. user, signIn and signOut go
 * through the forum's sessions with that token, and signIn and signOut keep the token and the
 * reply's cookies in step. The database and URLs follow the site the call was made for.
 */
#include "SampleCall.h"

#include "SampleForum.h"
#include "SampleText.h"

#include "kit/base/Text.h"

#include <charconv>

namespace sample {

namespace {

    // The value of one cookie from the request's "Cookie" headers.
    std::string cookieValue(const httplib::Request& request, std::string_view name)
    {
        // Looks through every Cookie header, splitting on ';' and trimming around names and
        // values; the first pair whose name matches wins. Asked for "sid", "a=1; sid = x" gives
        // "x". A pair without '=' is skipped, and no match gives empty.
        const std::size_t headers = request.get_header_value_count("Cookie");
        for (std::size_t h = 0; h < headers; ++h) {
            const std::string line = request.get_header_value("Cookie", h);
            std::string_view rest(line);
            while (!rest.empty()) {
                const std::size_t end = rest.find(';');
                std::string_view pair = kit::trim(rest.substr(0, end));
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                const std::size_t eq = pair.find('=');
                if (eq != std::string_view::npos && kit::trim(pair.substr(0, eq)) == name) {
                    return std::string(kit::trim(pair.substr(eq + 1)));
                }
            }
        }
        return {};
    }

}

SampleCall::SampleCall(SampleForum& forum, const httplib::Request& request, SampleSite& site)
    : forum_(forum)
    , request_(request)
    , site_(site)
    , command_(field("cmd"))
    , token_(cookieValue(request, SampleSessions::cookieName))
{
}

bool SampleCall::has(std::string_view name) const
{
    const std::string key(name);
    return request_.has_param(key) || request_.has_file(key);
}

// A plain parameter is preferred over a multipart part of the same name. An absent field reads as
// empty, so a caller that must tell empty from absent uses has.
std::string SampleCall::field(std::string_view name) const
{
    const std::string key(name);
    if (request_.has_param(key)) {
        return request_.get_param_value(key);
    }
    if (request_.has_file(key)) {
        return request_.get_file_value(key).content;
    }
    return {};
}

// The text is checked first, so from_chars sees only an optional '-' and digits; from_chars does
// not accept a leading '+', so that sign is stripped after the check. A value out of range sets an
// error code and gives nothing. "+42" gives 42 and "-7" gives -7, while "4a", "" and "-" give
// nothing.
std::optional<std::int64_t> SampleCall::parseInteger(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string SampleCall::cookie(std::string_view name) const
{
    return cookieValue(request_, name);
}

std::optional<std::int64_t> SampleCall::integer(std::string_view name) const
{
    if (!has(name)) {
        return std::nullopt;
    }
    return parseInteger(field(name));
}

const SampleUser* SampleCall::user() const
{
    // An empty token means no session cookie came, so there is no lookup.
    return token_.empty() ? nullptr : forum_.sessions().find(token_);
}

// The old session is closed first, so a caller never holds two. Earlier queued cookies are
// dropped, leaving only the new session cookie, scoped to the site's path.
void SampleCall::signIn(const SampleUser& user)
{
    if (!token_.empty()) {
        forum_.sessions().close(token_);
    }
    token_ = forum_.sessions().open(user);
    cookies_.clear();
    cookies_.push_back(std::string(SampleSessions::cookieName) + "=" + token_ + "; Path=" + site_.path + "; HttpOnly");
}

void SampleCall::signOut()
{
    // Without a session nothing is sent, not even an expiring cookie.
    if (token_.empty()) {
        return;
    }
    forum_.sessions().close(token_);
    token_.clear();
    cookies_.clear();
    // An expiry in the past together with Max-Age=0 tells the client to drop the cookie at this
    // path.
    cookies_.push_back(std::string(SampleSessions::cookieName)
        + "=deleted; Path=" + site_.path + "; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly");
}

SampleDatabase& SampleCall::database()
{
    return *site_.database;
}

std::string SampleCall::forumURL() const
{
    return forum_.rootURL() + site_.path;
}

std::string SampleCall::shownHTML(const std::string& stored) const
{
    return SampleText::withForumURL(stored, forumURL());
}

}
