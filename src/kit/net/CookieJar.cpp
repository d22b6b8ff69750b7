/*
 * Maps between curl's cookie list and the property dictionaries callers use, reading and changing
 * the list through a private easy handle attached to the shared handle. Reading goes through
 * lines(), which copies curl's jar lines, then propertiesFromLine, which splits each line into
 * seven tab-separated fields. Writing goes the other way, through lineFromProperties and addLine.
 * The jar lives on the share, so every change made here is seen by every transfer attached to that
 * share. Deleting one cookie empties the jar and adds every other line back.
 */
#include "kit/net/CookieJar.h"

#include "kit/net/CurlShare.h"

#include <chrono>
#include <cstdlib>

namespace kit {

namespace {

    // curl marks an HttpOnly cookie with this prefix on its jar line; the rest of the line keeps
    // the usual seven fields.
    constexpr std::string_view kHttpOnly = "#HttpOnly_";

    // Splits at every separator and keeps empty fields, so the field count stays exact: "a\t\tb"
    // gives "a", "" and "b", and an empty line gives one empty part.
    std::vector<std::string> split(const std::string& line, char separator)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            auto pos = line.find(separator, start);
            parts.push_back(line.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
            if (pos == std::string::npos) {
                return parts;
            }
            start = pos + 1;
        }
    }

    // Jar lines are tab-separated and cookie headers are ";"-separated:
    // text that holds either would forge other fields or cookies.
    bool safeText(const std::string& text, bool isName)
    {
        for (unsigned char c : text) {
            // Tab is below 0x20, so this single test keeps out both separators and any line break.
            if (c < 0x20 || c == 0x7F || c == ';') {
                return false;
            }
            if (isName && (c == '=' || c == ' ')) {
                return false;
            }
        }
        return true;
    }

    std::int64_t nowSeconds()
    {
        using namespace std::chrono;
        // Wall-clock seconds since the epoch, the same scale as the expiry field of a jar line.
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }

}

CookieJar::CookieJar(std::shared_ptr<CurlShare> share)
    : share_(std::move(share))
    , easy_(curl_easy_init())
{
    // Attaching makes this handle read and change the one jar every attached transfer uses; here
    // the handle is only used for that.
    share_->attach(easy_.get());
}

std::vector<std::string> CookieJar::lines() const
{
    std::vector<std::string> out;
    curl_slist* list = nullptr;
    // On failure the jar reads as empty, so cookies() returns nothing and deleteCookie finds
    // nothing.
    if (curl_easy_getinfo(easy_.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) {
        return out;
    }
    for (curl_slist* item = list; item; item = item->next) {
        out.emplace_back(item->data);
    }
    // The strings were copied above, so the list curl handed over is freed here.
    curl_slist_free_all(list);
    return out;
}

void CookieJar::addLine(const std::string& line)
{
    // The outcome is not reported back, which is why addCookie reads the jar again afterwards.
    curl_easy_setopt(easy_.get(), CURLOPT_COOKIELIST, line.c_str());
}

std::optional<Value> CookieJar::propertiesFromLine(const std::string& text)
{
    std::string line = text;
    bool httpOnly = false;
    // rfind at position 0 is a prefix test: "#HttpOnly_.example.com\t..." becomes
    // ".example.com\t..." with httpOnly set.
    if (line.rfind(kHttpOnly, 0) == 0) {
        httpOnly = true;
        line.erase(0, kHttpOnly.size());
    }
    auto fields = split(line, '\t');
    // The fields are domain, tail-match flag, path, secure flag, expiry, name and value, as
    // indexed below. Any other count, such as a comment line, is unreadable.
    if (fields.size() != 7) {
        return std::nullopt;
    }
    Value cookie = Value::object();
    cookie.set("Name", fields[5]);
    cookie.set("Value", fields[6]);
    cookie.set("Domain", fields[0]);
    cookie.set("Path", fields[2]);
    const std::int64_t expires = std::strtoll(fields[4].c_str(), nullptr, 10);
    // An expiry of 0, or text strtoll cannot read, leaves "Expires" absent, which marks a session
    // cookie.
    if (expires > 0) {
        cookie.set("Expires", static_cast<long long>(expires));
    }
    cookie.set("Secure", fields[3] == "TRUE");
    cookie.set("HttpOnly", httpOnly);
    return cookie;
}

std::optional<std::string> CookieJar::lineFromProperties(const Value& properties)
{
    if (!properties.isObject()) {
        return std::nullopt;
    }
    const Value& name = properties["Name"];
    const Value& value = properties["Value"];
    const Value& domain = properties["Domain"];
    const Value& path = properties["Path"];
    if (!name.isString() || name.string().empty() || !safeText(name.string(), true)) {
        return std::nullopt;
    }
    if (!value.isString() || !safeText(value.string(), false)) {
        return std::nullopt;
    }
    // A lone "." would leave no domain once the leading dot is read as the sub-domain flag.
    if (!domain.isString() || domain.string().empty() || domain.string() == "." || !safeText(domain.string(), true)) {
        return std::nullopt;
    }
    // Without "Path" the cookie covers the whole site, "/".
    std::string pathText = path.isNil() ? std::string("/") : path.string();
    if ((!path.isNil() && !path.isString()) || pathText.empty() || pathText.front() != '/' || !safeText(pathText, false)) {
        return std::nullopt;
    }
    const Value& expires = properties["Expires"];
    std::int64_t expiresAt = 0;
    if (!expires.isNil()) {
        if (!expires.isNumber() || expires.isBool()) {
            return std::nullopt;
        }
        // Any fraction is cut off, so 1000.9 becomes 1000.
        expiresAt = static_cast<std::int64_t>(expires.doubleValue());
        // An expiry equal to now already counts as past, the same test cookies() uses to hide
        // cookies. A session cookie skips this check and keeps 0.
        if (expiresAt <= nowSeconds()) {
            return std::nullopt;
        }
    }
    // The tail-match field follows the domain itself: ".example.com" gives TRUE and "example.com"
    // gives FALSE.
    const bool tailMatch = domain.string().front() == '.';
    std::string line;
    if (properties["HttpOnly"].boolValue()) {
        line += kHttpOnly;
    }
    // The field order mirrors propertiesFromLine, so a line built here reads back as the same
    // dictionary; a session cookie is written with expiry 0.
    line += domain.string() + '\t' + (tailMatch ? "TRUE" : "FALSE") + '\t' + pathText + '\t'
        + (properties["Secure"].boolValue() ? "TRUE" : "FALSE") + '\t' + std::to_string(expiresAt) + '\t'
        + name.string() + '\t' + value.string();
    return line;
}

Array CookieJar::cookies() const
{
    Array out;
    const std::int64_t now = nowSeconds();
    for (const auto& line : lines()) {
        auto cookie = propertiesFromLine(line);
        if (!cookie) {
            continue;
        }
        const Value& expires = (*cookie)["Expires"];
        // Cookies whose expiry has passed are left out even while the jar still lists them.
        if (expires.exists() && expires.int64Value() <= now) {
            continue;
        }
        out.push_back(std::move(*cookie));
    }
    return out;
}

bool CookieJar::addCookie(const Value& properties)
{
    auto line = lineFromProperties(properties);
    if (!line) {
        return false;
    }
    addLine(*line);
    // curl may still turn a line down; only a cookie it now lists was added.
    const std::string& name = properties["Name"].string();
    const std::string& domain = properties["Domain"].string();
    // Matching uses only name and domain, so a cookie with the same name and domain but another
    // path also counts as added.
    for (const auto& cookie : cookies()) {
        if (cookie["Name"].string() == name && cookie["Domain"].string() == domain) {
            return true;
        }
    }
    return false;
}

bool CookieJar::deleteCookie(const Value& properties)
{
    const std::string name = properties["Name"].stringValue();
    const std::string domain = properties["Domain"].stringValue();
    // The path defaults to "/" as in lineFromProperties, so a cookie that was added without a path
    // can be deleted without one.
    const std::string path = properties["Path"].isNil() ? std::string("/") : properties["Path"].stringValue();
    // curl cannot drop a single cookie: the jar is emptied and refilled
    // without it.
    std::vector<std::string> keep;
    bool found = false;
    for (const auto& line : lines()) {
        auto cookie = propertiesFromLine(line);
        if (cookie && (*cookie)["Name"].string() == name && (*cookie)["Domain"].string() == domain
            && (*cookie)["Path"].string() == path) {
            found = true;
            continue;
        }
        keep.push_back(line);
    }
    if (!found) {
        return false;
    }
    // Kept lines are added back unchanged, "#HttpOnly_" prefix included, so their flags and
    // expiries survive the refill.
    deleteAllCookies();
    for (const auto& line : keep) {
        addLine(line);
    }
    return true;
}

void CookieJar::deleteAllCookies()
{
    // "ALL" empties the whole shared jar, so every transfer on the share loses its cookies.
    curl_easy_setopt(easy_.get(), CURLOPT_COOKIELIST, "ALL");
}

}
