/*
 * Turns forum post text between its forms: postHTML() escapes a message and renders its bracket
 * codes as HTML; plainText() flattens such HTML into a short one-line preview; quotable() turns it
 * back into bracket codes for quoting, leaving earlier quotes out; withForumURL() points links and
 * pictures at a given forum. plainText() and quotable() share readEntity() for character
 * references and tagName() for reading tags, and the quote divs postHTML() writes carry the
 * "quoted" classes that quotable() skips. timeText() formats a time in UTC.
 */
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
        // Checks the room first: with `at` past the end, min makes the room 0, so nothing is read
        // beyond the text. ASCII case is ignored, so "[IMG]" matches "[img]".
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
        // Zero, values beyond 0x10FFFF and the UTF-16 surrogate range name no character and add
        // nothing.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return;
        }
        // UTF-8 in one to four bytes; 0xE9, for example, takes two: 0xC3 0xA9.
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

    struct NamedEntity {
        std::string_view name;
        unsigned long code;
    };

    // HTML's named character entities, sorted by name, as a forum's
    // PHP decodes them for the texts it sends as plain text.
    constexpr NamedEntity kNamedEntities[] = {
        { "AElig", 0xC6 }, { "Aacute", 0xC1 }, { "Acirc", 0xC2 }, { "Agrave", 0xC0 }, { "Alpha", 0x391 }, { "Aring", 0xC5 },
        { "Atilde", 0xC3 }, { "Auml", 0xC4 }, { "Beta", 0x392 }, { "Ccedil", 0xC7 }, { "Chi", 0x3A7 }, { "Dagger", 0x2021 },
        { "Delta", 0x394 }, { "ETH", 0xD0 }, { "Eacute", 0xC9 }, { "Ecirc", 0xCA }, { "Egrave", 0xC8 }, { "Epsilon", 0x395 },
        { "Eta", 0x397 }, { "Euml", 0xCB }, { "Gamma", 0x393 }, { "Iacute", 0xCD }, { "Icirc", 0xCE }, { "Igrave", 0xCC },
        { "Iota", 0x399 }, { "Iuml", 0xCF }, { "Kappa", 0x39A }, { "Lambda", 0x39B }, { "Mu", 0x39C }, { "Ntilde", 0xD1 },
        { "Nu", 0x39D }, { "OElig", 0x152 }, { "Oacute", 0xD3 }, { "Ocirc", 0xD4 }, { "Ograve", 0xD2 }, { "Omega", 0x3A9 },
        { "Omicron", 0x39F }, { "Oslash", 0xD8 }, { "Otilde", 0xD5 }, { "Ouml", 0xD6 }, { "Phi", 0x3A6 }, { "Pi", 0x3A0 },
        { "Prime", 0x2033 }, { "Psi", 0x3A8 }, { "Rho", 0x3A1 }, { "Scaron", 0x160 }, { "Sigma", 0x3A3 }, { "THORN", 0xDE },
        { "Tau", 0x3A4 }, { "Theta", 0x398 }, { "Uacute", 0xDA }, { "Ucirc", 0xDB }, { "Ugrave", 0xD9 }, { "Upsilon", 0x3A5 },
        { "Uuml", 0xDC }, { "Xi", 0x39E }, { "Yacute", 0xDD }, { "Yuml", 0x178 }, { "Zeta", 0x396 }, { "aacute", 0xE1 },
        { "acirc", 0xE2 }, { "acute", 0xB4 }, { "aelig", 0xE6 }, { "agrave", 0xE0 }, { "alefsym", 0x2135 }, { "alpha", 0x3B1 },
        { "amp", 0x26 }, { "and", 0x2227 }, { "ang", 0x2220 }, { "apos", 0x27 }, { "aring", 0xE5 }, { "asymp", 0x2248 },
        { "atilde", 0xE3 }, { "auml", 0xE4 }, { "bdquo", 0x201E }, { "beta", 0x3B2 }, { "brvbar", 0xA6 }, { "bull", 0x2022 },
        { "cap", 0x2229 }, { "ccedil", 0xE7 }, { "cedil", 0xB8 }, { "cent", 0xA2 }, { "chi", 0x3C7 }, { "circ", 0x2C6 },
        { "clubs", 0x2663 }, { "cong", 0x2245 }, { "copy", 0xA9 }, { "crarr", 0x21B5 }, { "cup", 0x222A }, { "curren", 0xA4 },
        { "dArr", 0x21D3 }, { "dagger", 0x2020 }, { "darr", 0x2193 }, { "deg", 0xB0 }, { "delta", 0x3B4 }, { "diams", 0x2666 },
        { "divide", 0xF7 }, { "eacute", 0xE9 }, { "ecirc", 0xEA }, { "egrave", 0xE8 }, { "empty", 0x2205 }, { "emsp", 0x2003 },
        { "ensp", 0x2002 }, { "epsilon", 0x3B5 }, { "equiv", 0x2261 }, { "eta", 0x3B7 }, { "eth", 0xF0 }, { "euml", 0xEB },
        { "euro", 0x20AC }, { "exist", 0x2203 }, { "fnof", 0x192 }, { "forall", 0x2200 }, { "frac12", 0xBD }, { "frac14", 0xBC },
        { "frac34", 0xBE }, { "frasl", 0x2044 }, { "gamma", 0x3B3 }, { "ge", 0x2265 }, { "gt", 0x3E }, { "hArr", 0x21D4 },
        { "harr", 0x2194 }, { "hearts", 0x2665 }, { "hellip", 0x2026 }, { "iacute", 0xED }, { "icirc", 0xEE }, { "iexcl", 0xA1 },
        { "igrave", 0xEC }, { "image", 0x2111 }, { "infin", 0x221E }, { "int", 0x222B }, { "iota", 0x3B9 }, { "iquest", 0xBF },
        { "isin", 0x2208 }, { "iuml", 0xEF }, { "kappa", 0x3BA }, { "lArr", 0x21D0 }, { "lambda", 0x3BB }, { "lang", 0x2329 },
        { "laquo", 0xAB }, { "larr", 0x2190 }, { "lceil", 0x2308 }, { "ldquo", 0x201C }, { "le", 0x2264 }, { "lfloor", 0x230A },
        { "lowast", 0x2217 }, { "loz", 0x25CA }, { "lrm", 0x200E }, { "lsaquo", 0x2039 }, { "lsquo", 0x2018 }, { "lt", 0x3C },
        { "macr", 0xAF }, { "mdash", 0x2014 }, { "micro", 0xB5 }, { "middot", 0xB7 }, { "minus", 0x2212 }, { "mu", 0x3BC },
        { "nabla", 0x2207 }, { "nbsp", 0xA0 }, { "ndash", 0x2013 }, { "ne", 0x2260 }, { "ni", 0x220B }, { "not", 0xAC },
        { "notin", 0x2209 }, { "nsub", 0x2284 }, { "ntilde", 0xF1 }, { "nu", 0x3BD }, { "oacute", 0xF3 }, { "ocirc", 0xF4 },
        { "oelig", 0x153 }, { "ograve", 0xF2 }, { "oline", 0x203E }, { "omega", 0x3C9 }, { "omicron", 0x3BF },
        { "oplus", 0x2295 }, { "or", 0x2228 }, { "ordf", 0xAA }, { "ordm", 0xBA }, { "oslash", 0xF8 }, { "otilde", 0xF5 },
        { "otimes", 0x2297 }, { "ouml", 0xF6 }, { "para", 0xB6 }, { "part", 0x2202 }, { "permil", 0x2030 }, { "perp", 0x22A5 },
        { "phi", 0x3C6 }, { "pi", 0x3C0 }, { "piv", 0x3D6 }, { "plusmn", 0xB1 }, { "pound", 0xA3 }, { "prime", 0x2032 },
        { "prod", 0x220F }, { "prop", 0x221D }, { "psi", 0x3C8 }, { "quot", 0x22 }, { "rArr", 0x21D2 }, { "radic", 0x221A },
        { "rang", 0x232A }, { "raquo", 0xBB }, { "rarr", 0x2192 }, { "rceil", 0x2309 }, { "rdquo", 0x201D }, { "real", 0x211C },
        { "reg", 0xAE }, { "rfloor", 0x230B }, { "rho", 0x3C1 }, { "rlm", 0x200F }, { "rsaquo", 0x203A }, { "rsquo", 0x2019 },
        { "sbquo", 0x201A }, { "scaron", 0x161 }, { "sdot", 0x22C5 }, { "sect", 0xA7 }, { "shy", 0xAD }, { "sigma", 0x3C3 },
        { "sigmaf", 0x3C2 }, { "sim", 0x223C }, { "spades", 0x2660 }, { "sub", 0x2282 }, { "sube", 0x2286 }, { "sum", 0x2211 },
        { "sup", 0x2283 }, { "sup1", 0xB9 }, { "sup2", 0xB2 }, { "sup3", 0xB3 }, { "supe", 0x2287 }, { "szlig", 0xDF },
        { "tau", 0x3C4 }, { "there4", 0x2234 }, { "theta", 0x3B8 }, { "thetasym", 0x3D1 }, { "thinsp", 0x2009 },
        { "thorn", 0xFE }, { "tilde", 0x2DC }, { "times", 0xD7 }, { "trade", 0x2122 }, { "uArr", 0x21D1 }, { "uacute", 0xFA },
        { "uarr", 0x2191 }, { "ucirc", 0xFB }, { "ugrave", 0xF9 }, { "uml", 0xA8 }, { "upsih", 0x3D2 }, { "upsilon", 0x3C5 },
        { "uuml", 0xFC }, { "weierp", 0x2118 }, { "xi", 0x3BE }, { "yacute", 0xFD }, { "yen", 0xA5 }, { "yuml", 0xFF },
        { "zeta", 0x3B6 }, { "zwj", 0x200D }, { "zwnj", 0x200C },
    };

    // The entity at `at` read into `out`; its length, or 0 when it is none
    // (an unknown name stays as written, as the forums leave it).
    std::size_t readEntity(std::string_view html, std::size_t at, std::string& out)
    {
        // The body between '&' and the next ';' must be 2 to 9 characters, else nothing is read:
        // "&lt;" gives end - at = 3 and passes; "&;", or a ';' far beyond, does not.
        const std::size_t end = html.find(';', at);
        // The longest name is 8 letters; a numeric one at most 8 digits.
        if (end == std::string_view::npos || end - at < 3 || end - at > 10) {
            return 0;
        }
        const std::string_view body = html.substr(at + 1, end - at - 1);
        if (body.front() == '#') {
            // "&#x" or "&#X" reads hex digits, otherwise decimal. At most 7 digits keep the value
            // below 2 to the 28th, so it cannot overflow an unsigned long before the range check.
            const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
            const std::string_view digits = body.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 7) {
                return 0;
            }
            unsigned long code = 0;
            for (const char c : digits) {
                // A letter counts as a digit only in hex; any other character rejects the whole
                // reference, so "&#12a;" stays as written.
                const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c))  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                                                           : -1;
                if (value < 0) {
                    return 0;
                }
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(value);
            }
            // A number that names no character stays as written.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                return 0;
            }
            appendUTF8(out, code);
            return end - at + 1;
        }
        // Binary search, which holds only while kNamedEntities stays sorted in byte order,
        // capitals before small letters, as std::string_view compares; an entry out of order may
        // never be found. Names are case-sensitive: "Eacute" and "eacute" differ.
        const auto* found = std::lower_bound(std::begin(kNamedEntities), std::end(kNamedEntities), body,
            [](const NamedEntity& entity, std::string_view name) { return entity.name < name; });
        if (found == std::end(kNamedEntities) || found->name != body) {
            return 0;
        }
        // A non-breaking blank reads as a blank in texts written back.
        if (body == "nbsp") {
            out.push_back(' ');
        } else {
            appendUTF8(out, found->code);
        }
        // The length consumed, '&' through ';': 5 for "&amp;", so the caller can step past it.
        return end - at + 1;
    }

    std::string attribute(std::string_view tag, std::string_view name)
    {
        // Finds `name="` anywhere in the tag and returns up to the next double quote, or the rest
        // of the tag when there is none; a value written without double quotes reads as empty.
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
        // The tag starts with '<', so the name starts at index 1; a leading '/' is kept, letters
        // are lowercased and reading stops at the first character that is not a letter or digit:
        // "<BR/>" gives "br", "</A>" gives "/a", a comment gives empty.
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
        // Only http and https addresses count, in any case; postHTML() leaves anything else as
        // literal text.
        return startsWithNoCase(text, 0, "http://") || startsWithNoCase(text, 0, "https://");
    }

}

std::string SampleText::timeText(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts {};
    // Always UTC through POSIX gmtime_r, as "YYYY-MM-DD HH:MM": 0 gives "1970-01-01 00:00".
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
    // Each '<' starts a tag, even inside one, and everything up to the next '>' is dropped; a '<'
    // never closed drops the rest of the input.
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
            // Opening and closing tags part words alike, so the '/' is stripped before the lookup.
            if (!name.empty() && name.front() == '/') {
                name.erase(0, 1);
            }
            // At most one blank is added, and never at the start.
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
            // Previews are plain text: every entity is read, as a forum's
            // own previews are.
            if (const std::size_t used = readEntity(html, i, out)) {
                // One less than the entity's length, since the loop adds one.
                i += used - 1;
            } else {
                // An '&' that starts no known entity is kept as it is.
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
    // The limit counts bytes and the three dots come on top, so the result may reach limit + 3
    // bytes: with limit 5, "Marta!" becomes "Marta...".
    if (out.size() > limit) {
        // Cut at a character boundary of the UTF-8 text.
        std::size_t cut = limit;
        // Backs up over UTF-8 continuation bytes so no character is split; out[cut] exists because
        // out is longer than the limit.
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
    // Used as a flag: nonzero while inside a left-out quote, whose nested divs divDepth counts, so
    // an inner quote's closing tag does not end the outer one.
    int skippedQuotes = 0;
    // Depth of the divs inside a left-out quote.
    int divDepth = 0;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            // A '<' with no later '>' ends the conversion; the text from there on is dropped.
            const std::size_t end = html.find('>', i);
            if (end == std::string::npos) {
                break;
            }
            const std::string_view tag(html.data() + i, end - i + 1);
            const std::string name = tagName(tag);
            i = end + 1;
            // Inside a left-out quote every tag only moves the depth; the quote ends at the
            // "</div>" that brings it back to 0.
            if (skippedQuotes > 0) {
                if (name == "div") {
                    ++divDepth;
                } else if (name == "/div" && --divDepth == 0) {
                    skippedQuotes = 0;
                }
                continue;
            }
            // Matches the "quotedRoot" and "quotedN" classes that postHTML() writes, so quoting a
            // post drops the posts it quoted.
            if (name == "div" && attribute(tag, "class").starts_with("quoted")) {
                skippedQuotes = 1;
                divDepth = 1;
            } else if (name == "br") {
                out += '\n';
            } else if (name == "b" || name == "i" || name == "u") {
                // Back to bracket codes in capitals: "<b>" gives "[B]", "</i>" gives "[/I]". Links
                // and pictures keep only their address; every other tag is dropped without trace.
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
                // The whole length here, as this loop advances i itself.
                i += used;
                continue;
            }
        }
        out.push_back(html[i++]);
    }
    // Trailing newlines and blanks are trimmed, so a post ending in a left-out quote leaves no
    // empty lines.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

std::string SampleText::postHTML(const std::string& message)
{
    std::string text;
    // The message is escaped first, so its text never forms a tag; every bracket code below then
    // works on the escaped text, which is why a quoted name arrives wrapped in "&quot;". Carriage
    // returns are dropped so only '\n' marks a line.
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
        // Bold, italic and underline map straight to their tags, in any case, opened or closed
        // without checking that they pair up.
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
        // "[img]address[/img]" becomes a picture only for an http or https address; otherwise,
        // also when no closing mark follows, the '[' falls through and is written as text, and
        // scanning goes on after it.
        if (startsWithNoCase(text, i, "[img]")) {
            const std::size_t end = closing(i + 5, "[/img]");
            const std::string address = end == std::string::npos ? std::string() : text.substr(i + 5, end - i - 5);
            if (isWebAddress(address)) {
                out += "<img src=\"" + address + "\"/>";
                i = end + 6;
                continue;
            }
        } else if (startsWithNoCase(text, i, "[url]") || startsWithNoCase(text, i, "[url=")) {
            // close is the first ']' from i: for "[url]" the code's own, for "[url=...]" the end
            // of the address. The link text is what stands before "[/url]"; with "[url]" it is
            // also the address.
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
                // The name after "[quote=": surrounding quotes, escaped to "&quot;" above, are
                // stripped when both are there, then anything from a ';' on is cut.
                // [quote="Marta"] gives Marta, and so does [quote=Marta;12].
                std::string who = text[i + 6] == '=' ? text.substr(i + 7, close - i - 7) : std::string();
                if (who.starts_with("&quot;") && who.ends_with("&quot;") && who.size() >= 12) {
                    who = who.substr(6, who.size() - 12);
                }
                who = who.substr(0, who.find(';'));
                // The outermost quote gets class "quotedRoot", nested ones "quoted1", "quoted2"
                // and so on by depth, which quotable() relies on.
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
            // A closing mark with no quote open is dropped; newlines straight after it are dropped
            // either way.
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
    // Quotes left open are closed at the end, so the divs always balance.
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
    // Replaces kForumAddress only where it begins an attribute value right after ` src="` or `
    // href="`; anywhere else, as in plain text, it stays, and the text between matches is copied
    // unchanged.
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
