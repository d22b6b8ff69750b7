#include "SampleText.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iterator>
#include <string_view>
#include <utility>

namespace sample {

namespace {

    bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
    {
        if (text.size() - std::min(at, text.size()) < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
                return false;
            }
        }
        return true;
    }

    void appendUTF8(std::string& out, unsigned long code)
    {
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // The entity at `at` read into `out`; its length, or 0 when it is none
    // that this forum writes as a character.
    std::size_t readEntity(std::string_view html, std::size_t at, std::string& out)
    {
        static const std::pair<std::string_view, std::string_view> named[] = {
            { "&amp;", "&" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&nbsp;", " " },
            { "&euro;", "\xE2\x82\xAC" }, { "&pound;", "\xC2\xA3" }, { "&mdash;", "\xE2\x80\x94" }, { "&hellip;", "\xE2\x80\xA6" },
            { "&eacute;", "\xC3\xA9" }, { "&copy;", "\xC2\xA9" },
        };
        for (const auto& [entity, text] : named) {
            if (html.substr(at, entity.size()) == entity) {
                out += text;
                return entity.size();
            }
        }
        if (html.substr(at, 2) == "&#") {
            const std::size_t end = html.find(';', at);
            if (end != std::string_view::npos && end - at <= 8) {
                const std::string digits(html.substr(at + 2, end - at - 2));
                if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
                    appendUTF8(out, std::stoul(digits));
                    return end - at + 1;
                }
            }
        }
        return 0;
    }

    std::string attribute(std::string_view tag, std::string_view name)
    {
        const std::string key = std::string(name) + "=\"";
        const std::size_t at = tag.find(key);
        if (at == std::string_view::npos) {
            return {};
        }
        const std::size_t end = tag.find('"', at + key.size());
        return std::string(tag.substr(at + key.size(), end == std::string_view::npos ? std::string_view::npos : end - at - key.size()));
    }

    std::string tagName(std::string_view tag)
    {
        std::size_t i = 1;
        std::string name;
        if (i < tag.size() && tag[i] == '/') {
            name.push_back('/');
            ++i;
        }
        while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i]))) {
            name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i++]))));
        }
        return name;
    }

    bool isWebAddress(std::string_view text)
    {
        return startsWithNoCase(text, 0, "http://") || startsWithNoCase(text, 0, "https://");
    }

}

std::string SampleText::timeText(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts {};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

std::string SampleText::plainText(const std::string& html, std::size_t limit)
{
    // Only a tag that stands between words parts them: a line break, a
    // block, a picture. "<b>Marta</b>!" stays "Marta!".
    static constexpr std::string_view parting[] = { "br", "p", "div", "blockquote", "li", "ul", "ol", "table", "tr", "td",
        "th", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "img" };
    std::string out;
    bool inTag = false;
    std::size_t tagStart = 0;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            inTag = true;
            tagStart = i;
            continue;
        }
        if (c == '>' && inTag) {
            inTag = false;
            std::string name = tagName(std::string_view(html).substr(tagStart, i - tagStart));
            if (!name.empty() && name.front() == '/') {
                name.erase(0, 1);
            }
            if (std::find(std::begin(parting), std::end(parting), name) != std::end(parting) && !out.empty()
                && out.back() != ' ') {
                out.push_back(' ');
            }
            continue;
        }
        if (inTag) {
            continue;
        }
        if (c == '&') {
            // The entities that escaping writes read back as their characters.
            static constexpr std::pair<std::string_view, char> entities[] {
                { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&#39;", '\'' }
            };
            const auto* entity = std::find_if(std::begin(entities), std::end(entities),
                [&](const auto& e) { return html.compare(i, e.first.size(), e.first) == 0; });
            if (entity != std::end(entities)) {
                out.push_back(entity->second);
                i += entity->first.size() - 1;
            } else {
                out.push_back(c);
            }
        } else if (c == '\n' || c == '\t' || c == ' ') {
            if (!out.empty() && out.back() != ' ') {
                out.push_back(' ');
            }
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    if (out.size() > limit) {
        // Cut at a character boundary of the UTF-8 text.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out = out.substr(0, cut) + "...";
    }
    return out;
}

std::string SampleText::quotable(const std::string& html)
{
    std::string out;
    int skippedQuotes = 0;
    // Depth of the divs inside a left-out quote.
    int divDepth = 0;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const std::size_t end = html.find('>', i);
            if (end == std::string::npos) {
                break;
            }
            const std::string_view tag(html.data() + i, end - i + 1);
            const std::string name = tagName(tag);
            i = end + 1;
            if (skippedQuotes > 0) {
                if (name == "div") {
                    ++divDepth;
                } else if (name == "/div" && --divDepth == 0) {
                    skippedQuotes = 0;
                }
                continue;
            }
            if (name == "div" && attribute(tag, "class").starts_with("quoted")) {
                skippedQuotes = 1;
                divDepth = 1;
            } else if (name == "br") {
                out += '\n';
            } else if (name == "b" || name == "i" || name == "u") {
                out += "[" + std::string(1, static_cast<char>(std::toupper(name[0]))) + "]";
            } else if (name == "/b" || name == "/i" || name == "/u") {
                out += "[/" + std::string(1, static_cast<char>(std::toupper(name[1]))) + "]";
            } else if (name == "a") {
                out += "[URL=" + attribute(tag, "href") + "]";
            } else if (name == "/a") {
                out += "[/URL]";
            } else if (name == "img") {
                out += "[IMG]" + attribute(tag, "src") + "[/IMG]";
            }
            continue;
        }
        if (skippedQuotes > 0) {
            ++i;
            continue;
        }
        if (html[i] == '&') {
            if (const std::size_t used = readEntity(html, i, out)) {
                i += used;
                continue;
            }
        }
        out.push_back(html[i++]);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

std::string SampleText::postHTML(const std::string& message)
{
    std::string text;
    for (const char c : message) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        case '\r': break;
        default: text.push_back(c);
        }
    }
    std::string out;
    int quotes = 0;
    // A code's closing mark, and the text between.
    const auto closing = [&text](std::size_t from, std::string_view mark) {
        for (std::size_t at = text.find('[', from); at != std::string::npos; at = text.find('[', at + 1)) {
            if (startsWithNoCase(text, at, mark)) {
                return at;
            }
        }
        return std::string::npos;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            out += "<br/>";
            ++i;
            continue;
        }
        if (c != '[') {
            out.push_back(c);
            ++i;
            continue;
        }
        bool done = false;
        for (const char* simple : { "b", "i", "u" }) {
            const std::string open = std::string("[") + simple + "]";
            const std::string close = std::string("[/") + simple + "]";
            if (startsWithNoCase(text, i, open)) {
                out += std::string("<") + simple + ">";
                i += open.size();
                done = true;
            } else if (startsWithNoCase(text, i, close)) {
                out += std::string("</") + simple + ">";
                i += close.size();
                done = true;
            }
            if (done) {
                break;
            }
        }
        if (done) {
            continue;
        }
        if (startsWithNoCase(text, i, "[img]")) {
            const std::size_t end = closing(i + 5, "[/img]");
            const std::string address = end == std::string::npos ? std::string() : text.substr(i + 5, end - i - 5);
            if (isWebAddress(address)) {
                out += "<img src=\"" + address + "\"/>";
                i = end + 6;
                continue;
            }
        } else if (startsWithNoCase(text, i, "[url]") || startsWithNoCase(text, i, "[url=")) {
            const std::size_t close = text.find(']', i);
            const std::size_t end = closing(i, "[/url]");
            if (close != std::string::npos && end != std::string::npos && close < end) {
                const std::string inner = text.substr(close + 1, end - close - 1);
                const std::string address = text[i + 4] == '=' ? text.substr(i + 5, close - i - 5) : inner;
                if (isWebAddress(address)) {
                    out += "<a href=\"" + address + "\">" + inner + "</a>";
                    i = end + 6;
                    continue;
                }
            }
        } else if (startsWithNoCase(text, i, "[quote]") || startsWithNoCase(text, i, "[quote=")) {
            const std::size_t close = text.find(']', i);
            if (close != std::string::npos) {
                std::string who = text[i + 6] == '=' ? text.substr(i + 7, close - i - 7) : std::string();
                if (who.starts_with("&quot;") && who.ends_with("&quot;") && who.size() >= 12) {
                    who = who.substr(6, who.size() - 12);
                }
                who = who.substr(0, who.find(';'));
                out += "<div class=\"" + (quotes == 0 ? std::string("quotedRoot") : "quoted" + std::to_string(quotes)) + "\">";
                if (!who.empty()) {
                    out += "<b>" + who + " wrote:</b><br/>";
                }
                ++quotes;
                i = close + 1;
                // The line break after the opening mark is the quote's own.
                if (i < text.size() && text[i] == '\n') {
                    ++i;
                }
                continue;
            }
        } else if (startsWithNoCase(text, i, "[/quote]")) {
            if (quotes > 0) {
                out += "</div>";
                --quotes;
            }
            i += 8;
            while (i < text.size() && text[i] == '\n') {
                ++i;
            }
            continue;
        }
        out.push_back(c);
        ++i;
    }
    for (; quotes > 0; --quotes) {
        out += "</div>";
    }
    while (out.ends_with("<br/>")) {
        out.resize(out.size() - 5);
    }
    return out;
}

std::string SampleText::withForumURL(const std::string& html, std::string_view forumURL)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = html.find(kForumAddress); at != std::string::npos; at = html.find(kForumAddress, at + 1)) {
        const std::string_view before = std::string_view(html).substr(0, at);
        if (!before.ends_with(" src=\"") && !before.ends_with(" href=\"")) {
            continue;
        }
        out.append(html, from, at - from);
        out += forumURL;
        from = at + kForumAddress.size();
    }
    out.append(html, from);
    return out;
}

}
