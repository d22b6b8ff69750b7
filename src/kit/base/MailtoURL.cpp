/*
 * Converts mailto: URLs to and from recipient lists, a subject and a body. parse checks the scheme
 * without regard to case and drops any fragment. It then splits the address part on commas and the
 * query on ampersands, percent-decoding each piece and passing it through withoutControls.
 * string() sends every field through the same filter again, then escapes the fields and joins
 * them. A value set directly on the struct is therefore cleaned before it is written out.
 */
#include "kit/base/MailtoURL.h"

#include "kit/base/Text.h"
#include "kit/base/URL.h"

namespace kit {

namespace {

    // The text without control characters (C0, DEL, C1); bytes that are no
    // UTF-8 become U+FFFD. In a body, line breaks stay, as "\n", and tabs.
    std::string withoutControls(std::string_view text, bool body)
    {
        std::string out;
        out.reserve(text.size());
        // decodeUtf8At gives the code point and how many bytes it used, and i moves past them.
        for (std::size_t i = 0; i < text.size();) {
            const auto c = decodeUtf8At(text, i);
            i += c.length;
            if (c.cp == '\r' || c.cp == '\n') {
                if (body)
                    out += '\n';
                // CR LF is one break.
                if (c.cp == '\r' && i < text.size() && text[i] == '\n')
                    ++i;
                continue;
            }
            if (c.cp == '\t' && body) {
                out += '\t';
                continue;
            }
            // Drops C0, DEL and C1 (0x7F to 0x9F). U+FFFD and everything from 0xA0 up are kept.
            if (c.cp < 0x20 || (c.cp >= 0x7F && c.cp < 0xA0))
                continue;
            appendUtf8(out, c.cp);
        }
        return out;
    }

    void addRecipients(std::vector<std::string>& list, std::string_view escaped)
    {
        std::size_t start = 0;
        // Using <= visits the empty piece after a trailing comma. "a,,b" gives "a", "" and "b",
        // and the empty piece is skipped.
        while (start <= escaped.size()) {
            std::size_t end = escaped.find(',', start);
            if (end == std::string_view::npos)
                end = escaped.size();
            // Pieces are split before they are decoded, so "%2C" stays inside one address.
            // Decoding comes before filtering, so an encoded "%0A" is removed too.
            const std::string one(trim(withoutControls(unescapePercent(escaped.substr(start, end - start)), false)));
            if (!one.empty())
                list.push_back(one);
            start = end + 1;
        }
    }

    // RFC 6068: "@" may stay in an address.
    std::string escapedAddress(const std::string& address)
    {
        std::string out = escapeQueryComponent(address);
        // Searching resumes just past the "@" that replaced the three characters.
        for (auto at = out.find("%40"); at != std::string::npos; at = out.find("%40", at + 1))
            out.replace(at, 3, "@");
        return out;
    }

    std::string joined(const std::vector<std::string>& addresses)
    {
        std::string out;
        for (const auto& a : addresses)
            if (const std::string one(trim(withoutControls(a, false))); !one.empty())
                out += (out.empty() ? "" : ",") + escapedAddress(one);
        return out;
    }

}

std::optional<MailtoURL> MailtoURL::parse(std::string_view url)
{
    constexpr std::string_view scheme = "mailto:";
    if (url.size() < scheme.size() || asciiLowercase(url.substr(0, scheme.size())) != scheme)
        return std::nullopt;
    url.remove_prefix(scheme.size());
    // A fragment is nobody's field.
    url = url.substr(0, url.find('#'));
    MailtoURL out;
    const auto question = url.find('?');
    // If there is no '?', the whole remainder is the address part.
    addRecipients(out.to, url.substr(0, question));
    if (question == std::string_view::npos)
        return out;
    const std::string_view query = url.substr(question + 1);
    bool subject = false;
    bool body = false;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view field = query.substr(start, end - start);
        const auto eq = field.find('=');
        // The key is decoded and lowercased, so "SUBJECT" counts as "subject". Unknown keys,
        // including empty ones, are ignored.
        const std::string key = asciiLowercase(unescapePercent(field.substr(0, eq)));
        // A field without '=' has an empty value.
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1);
        if (key == "to") {
            addRecipients(out.to, value);
        } else if (key == "cc") {
            addRecipients(out.cc, value);
        } else if (key == "subject" && !subject) {
            out.subject = withoutControls(unescapePercent(value), false);
            subject = true;
        } else if (key == "body" && !body) {
            out.body = withoutControls(unescapePercent(value), true);
            body = true;
        }
        start = end + 1;
    }
    return out;
}

std::string MailtoURL::string() const
{
    // joined filters and trims each address again and leaves out empty ones.
    std::string url = "mailto:" + joined(to);
    char separator = '?';
    auto add = [&](const char* key, const std::string& value) {
        url += separator + std::string(key) + "=" + value;
        separator = '&';
    };
    if (!cc.empty())
        add("cc", joined(cc));
    if (const std::string s = withoutControls(subject, false); !s.empty())
        add("subject", escapeQueryComponent(s));
    if (const std::string b = withoutControls(body, true); !b.empty()) {
        std::string lines;
        for (char c : b)
            lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        add("body", escapeQueryComponent(lines));
    }
    return url;
}

}
