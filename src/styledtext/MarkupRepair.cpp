/*
 * Rewrites a post body into a well-formed XML document wrapped in "<x>...</x>" in one forward
 * pass. MarkupRepair::wrap builds a Writer over the input, and run hands each "&", "<" or other
 * byte to reference, markup or text. Each of these appends to one output string and returns the
 * index to resume at. Start tags push their lower-cased name on a stack of open elements, end tags
 * pop down to their match, and whatever is still open is closed before "</x>". The Writer records
 * where the last ">", quotes, "-->" and "]]>" sit, so a search for a closing mark that cannot
 * occur returns at once.
 */
#include "styledtext/MarkupRepair.h"

#include "kit/base/Text.h"

#include <libxml/HTMLparser.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

namespace cq {

namespace {

// Written wherever a byte is not valid UTF-8 or a code point fails isXmlChar.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool isSpace(char c)
{
    // A vertical tab is not in this set, so inside a tag it becomes part of an attribute name,
    // which validAttributeName then rejects.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameChar(char c)
{
    // ':' is not a name character, so "<o:p>" reads as element "o" with ":p" left over as an
    // attribute name that is dropped.
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool isXmlChar(std::uint32_t cp)
{
    // The Char production of XML 1.0: tab, LF, CR, and everything from U+0020 to U+10FFFF except
    // surrogates, U+FFFE and U+FFFF.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD)
        || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// These are always written as "<name/>" and never pushed on the open stack, so an end tag naming
// one is ignored ("</br>" is handled apart).
bool isVoidElement(std::string_view name)
{
    // "cqimg" is the plug-in's own picture (smileys): like "img", never a container.
    static constexpr std::string_view names[] = { "br", "img", "cqimg", "hr", "wbr", "input", "meta", "link", "area", "base", "col",
        "embed", "param", "source", "track" };
    for (auto n : names)
        if (n == name) return true;
    return false;
}

// Bytes that plain text copies as they are.
const std::array<bool, 256>& plainBytes()
{
    // Built once: printable ASCII plus tab, LF and CR, minus the three characters that need
    // escaping. 0x7F stays true because XML allows it. Bytes 0x80 and up and the other controls
    // are false, so text() hands them to character().
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t {};
        for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = true;
        t['\t'] = t['\n'] = t['\r'] = true;
        t['&'] = t['<'] = t['>'] = false;
        return t;
    }();
    return table;
}

// One Writer serves one call to run; it holds a view of the input, the output being built and the
// stack of open element names.
class Writer {
public:
    explicit Writer(std::string_view in)
        : in_(in)
        , lastGreater_(in.rfind('>'))
        , lastQuote_(in.rfind('"'))
        , lastApostrophe_(in.rfind('\''))
        , lastCommentEnd_(in.rfind("-->"))
        , lastCDataEnd_(in.rfind("]]>"))
    {
        // Leaves room for escapes (an eighth more than the input) plus the "<x></x>" wrapper.
        out_.reserve(in.size() + in.size() / 8 + 32);
    }

    std::string run()
    {
        // The single root element an XML parser needs, so bare text or several top-level elements
        // become its content.
        out_ += "<x>";
        std::size_t i = 0;
        // Every handler consumes at least one byte, so the loop ends. For text this holds because
        // it is only called on a byte that is neither "&" nor "<".
        while (i < in_.size()) {
            const char c = in_[i];
            if (c == '&') {
                i = reference(i, in_.size());
            } else if (c == '<') {
                i = markup(i);
            } else {
                i = text(i, in_.size(), false);
            }
        }
        while (!open_.empty()) closeTop();
        out_ += "</x>";
        return std::move(out_);
    }

private:
    // Copies text from `i` up to the next "&" or "<" (or `end`), escaping
    // and repairing it; in an attribute value, quotes are escaped too.
    std::size_t text(std::size_t i, std::size_t end, bool attribute)
    {
        const auto& plain = plainBytes();
        while (i < end) {
            std::size_t j = i;
            // Attribute values are written between double quotes, so '"' must also stop the fast
            // scan; single quotes need no escape.
            if (attribute) {
                while (j < end && plain[static_cast<unsigned char>(in_[j])] && in_[j] != '"') ++j;
            } else {
                while (j < end && plain[static_cast<unsigned char>(in_[j])]) ++j;
            }
            out_.append(in_, i, j - i);
            i = j;
            if (i >= end) break;
            const char c = in_[i];
            if (c == '&' || c == '<') {
                // In text, "&" and "<" end the run for the caller. Inside an attribute only "&"
                // does; a "<" there is escaped, since a value cannot hold a tag.
                if (!attribute || c == '&') break;
                out_ += "&lt;";
                ++i;
            } else if (c == '>') {
                out_ += "&gt;";
                ++i;
            } else if (c == '"') {
                out_ += "&quot;";
                ++i;
            } else {
                // What is left here is a control byte or a byte of 0x80 and up.
                i = character(i);
            }
        }
        return i;
    }

    // One byte that is a control character or starts a multi-byte sequence.
    std::size_t character(std::size_t i)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(in_.data()) + i;
        const auto* end = reinterpret_cast<const unsigned char*>(in_.data()) + in_.size();
        // A byte below 0x80 that reaches here is a control other than tab, LF or CR (e.g. 0x01),
        // which XML cannot hold even as a reference.
        if (*p < 0x80) {
            out_ += kReplacement; // a control character XML refuses
            return i + 1;
        }
        const std::size_t length = kit::utf8SequenceLength(p, end);
        // Only this one byte is replaced and scanning resumes at the next, so a valid character
        // right after a bad byte is kept.
        if (length == 0) {
            out_ += kReplacement;
            return i + 1;
        }
        // U+FFFE and U+FFFF are no characters in XML.
        if (length == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
            out_ += kReplacement;
        else
            out_.append(in_, i, length);
        return i + length;
    }

    // Writes a code point decoded from a reference, escaping markup characters again. "&#60;"
    // arrives as 60 and is written "&lt;", never as a raw "<". An apostrophe needs no escape
    // because values are double-quoted.
    void codePoint(std::uint32_t cp)
    {
        if (!isXmlChar(cp)) {
            out_ += kReplacement;
        } else if (cp == '&') {
            out_ += "&amp;";
        } else if (cp == '<') {
            out_ += "&lt;";
        } else if (cp == '>') {
            out_ += "&gt;";
        } else if (cp == '"') {
            out_ += "&quot;";
        } else {
            kit::appendUtf8(out_, cp);
        }
    }

    // At "&": a reference (ending before `n`) made plain, or the "&"
    // itself as text.
    std::size_t reference(std::size_t i, std::size_t n)
    {
        std::size_t j = i + 1;
        if (j < n && in_[j] == '#') {
            ++j;
            int base = 10;
            if (j < n && (in_[j] == 'x' || in_[j] == 'X')) {
                base = 16;
                ++j;
            }
            std::size_t k = j;
            while (k < n && k - j < 8 && kit::hexDigitValue(in_[k]) >= 0 && (base == 16 || (in_[k] >= '0' && in_[k] <= '9'))) ++k;
            // k > j rejects "&#;" and "&#x;". A reference without its ';' is not read, so "&#65 "
            // comes out "&amp;#65 ".
            if (k > j && k < n && in_[k] == ';') {
                std::uint32_t value = 0;
                std::from_chars(in_.data() + j, in_.data() + k, value, base);
                codePoint(value);
                return k + 1;
            }
        } else if (j < n && isAsciiLetter(in_[j])) {
            std::size_t k = j;
            while (k < n && k - j < 32 && (isAsciiLetter(in_[k]) || (in_[k] >= '0' && in_[k] <= '9'))) ++k;
            if (k < n && in_[k] == ';') {
                const std::string_view name = in_.substr(j, k - j);
                // The five XML entities are copied as written, since the XML parser that reads the
                // output resolves them itself.
                if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
                    out_.append(in_, i, k + 1 - i);
                    return k + 1;
                }
                if (name == "nbsp") {
                    out_ += ' ';
                    return k + 1;
                }
                // htmlEntityLookup needs a NUL-terminated string and a substring view has none,
                // hence the copy.
                const std::string terminated(name);
                // Looks the name up in libxml2's HTML entity table; "&eacute;" gives 233, which
                // codePoint writes as its two UTF-8 bytes.
                if (const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(terminated.c_str()))) {
                    codePoint(entity->value);
                    return k + 1;
                }
            }
        }
        // Any other "&" (bare, unterminated, or an unknown name) is escaped, and only that byte is
        // consumed, so the rest is read again as text: "&foo;" becomes "&amp;foo;".
        out_ += "&amp;";
        return i + 1;
    }

    // At "<": a tag, comment or declaration, or the "<" as text.
    std::size_t markup(std::size_t i)
    {
        const std::string_view rest = in_.substr(i);
        if (rest.starts_with("<!--")) {
            // A comment that never ends turns its "<" into text, and the rest of it then reads as
            // text; a closed comment is dropped.
            auto end = find("-->", i + 4);
            return end == std::string_view::npos ? lessThan(i) : end + 3;
        }
        if (rest.starts_with("<![CDATA[")) {
            auto end = find("]]>", i + 9);
            if (end == std::string_view::npos) return lessThan(i);
            // The contents are escaped as text rather than kept as a CDATA section. "&" and "<"
            // are handled here because text() stops at them, and text() still repairs bad bytes
            // and escapes '>'.
            std::size_t k = i + 9;
            while (k < end) {
                if (in_[k] == '&') {
                    out_ += "&amp;";
                    ++k;
                } else if (in_[k] == '<') {
                    out_ += "&lt;";
                    ++k;
                } else {
                    k = text(k, end, false);
                }
            }
            return end + 3;
        }
        // Doctypes, other declarations and processing instructions are dropped up to the first
        // '>', even one inside quotes.
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            auto end = find('>', i + 2);
            return end == std::string_view::npos ? lessThan(i) : end + 1;
        }
        if (rest.starts_with("</")) return endTag(i);
        // "<" must be followed by a letter, so "a < b" or "<3" fall through to text.
        if (rest.size() > 1 && isAsciiLetter(rest[1])) return startTag(i);
        return lessThan(i);
    }

    std::size_t lessThan(std::size_t i)
    {
        out_ += "&lt;";
        return i + 1;
    }

    // Reads a name starting at k and leaves k just past it. Only ASCII capitals are folded, and
    // reading stops at the first character outside isNameChar.
    std::string lowerName(std::size_t& k)
    {
        std::string name;
        while (k < in_.size() && isNameChar(in_[k])) {
            char c = in_[k++];
            name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return name;
    }

    std::size_t endTag(std::size_t i)
    {
        std::size_t k = i + 2;
        // "</ >" or "</3" do not start with a letter and become text.
        if (k >= in_.size() || !isAsciiLetter(in_[k])) return lessThan(i);
        const std::string name = lowerName(k);
        const auto close = find('>', k);
        // Without a later '>' the "</" is text. Anything between the name and '>' is ignored.
        if (close == std::string_view::npos) return lessThan(i);
        if (name == "br") {
            out_ += "<br/>"; // as browsers read "</br>"
        } else if (!isVoidElement(name)) {
            // Searches from the innermost open element outward. A match closes it and everything
            // opened inside it, so "<b><i>x</b></i>" gives "<b><i>x</i></b>", and the later "</i>"
            // matches nothing and is dropped.
            for (std::size_t d = open_.size(); d-- > 0;) {
                if (open_[d] == name) {
                    while (open_.size() > d) closeTop();
                    break;
                }
            }
        }
        // An end tag that matches nothing, or names a void element, is consumed with no output.
        return close + 1;
    }

    void closeTop()
    {
        // Callers keep open_ non-empty here: run loops on it, and endTag only closes while the
        // stack is deeper than the index it found.
        out_ += "</" + open_.back() + ">";
        open_.pop_back();
    }

    std::size_t startTag(std::size_t i)
    {
        std::size_t k = i + 1;
        const std::string name = lowerName(k);
        const std::size_t n = in_.size();
        // Values are kept as index ranges into the input, so escaping and references are resolved
        // only once the tag is known to close.
        struct Attribute {
            std::string_view name;
            std::size_t valueStart = 0;
            std::size_t valueEnd = 0;
        };
        std::vector<Attribute> attributes;
        bool selfClosing = false;
        while (true) {
            while (k < n && isSpace(in_[k])) ++k;
            if (k >= n || in_[k] == '<') return lessThan(i); // never closed: text
            if (in_[k] == '>') {
                ++k;
                break;
            }
            // A '/' not followed by '>' is skipped, so "<a/b>" reads "b" as an attribute.
            if (in_[k] == '/') {
                ++k;
                if (k < n && in_[k] == '>') {
                    selfClosing = true;
                    ++k;
                    break;
                }
                continue;
            }
            std::size_t nameStart = k;
            while (k < n && !isSpace(in_[k]) && in_[k] != '/' && in_[k] != '>' && in_[k] != '=' && in_[k] != '<') ++k;
            if (k == nameStart) {
                ++k; // a stray "=" or quote
                continue;
            }
            // An attribute without "=" keeps an empty range and is written as name="" (e.g.
            // checked="").
            Attribute attribute { in_.substr(nameStart, k - nameStart) };
            std::size_t v = k;
            while (v < n && isSpace(in_[v])) ++v;
            if (v < n && in_[v] == '=') {
                ++v;
                while (v < n && isSpace(in_[v])) ++v;
                if (v < n && (in_[v] == '"' || in_[v] == '\'')) {
                    const auto quote = find(in_[v], v + 1);
                    // A quote that never closes makes the whole tag text, since where the tag ends
                    // cannot be told.
                    if (quote == std::string_view::npos) return lessThan(i);
                    attribute.valueStart = v + 1;
                    attribute.valueEnd = quote;
                    k = quote + 1;
                } else {
                    // Unquoted values run to whitespace, '>' or '<'. Quotes inside them are kept
                    // and escaped when written.
                    std::size_t e = v;
                    while (e < n && !isSpace(in_[e]) && in_[e] != '>' && in_[e] != '<') ++e;
                    attribute.valueStart = v;
                    attribute.valueEnd = e;
                    k = e;
                }
            }
            // Invalid names are dropped. Of repeated names the first wins: "<p a=1 a=2>" gives <p
            // a="1">.
            if (validAttributeName(attribute.name)) {
                bool repeated = false;
                for (const auto& a : attributes) repeated = repeated || a.name == attribute.name;
                if (!repeated) attributes.push_back(attribute);
            }
        }

        const bool empty = selfClosing || isVoidElement(name);
        // Past kMaxDepth open elements, a start tag that would open a container is consumed,
        // written nowhere and not pushed. Its content still flows into the enclosing element, and
        // its end tag closes the nearest open element of that name, if any.
        if (!empty && open_.size() >= MarkupRepair::kMaxDepth) return k;
        out_ += '<';
        out_ += name;
        for (const auto& a : attributes) {
            out_ += ' ';
            out_ += a.name;
            out_ += "=\"";
            std::size_t p = a.valueStart;
            // Values are bounded by valueEnd, so a reference cannot read past them; title='a"b'
            // becomes title="a&quot;b".
            while (p < a.valueEnd) {
                if (in_[p] == '&')
                    p = reference(p, a.valueEnd);
                else
                    p = text(p, a.valueEnd, true);
            }
            out_ += '"';
        }
        if (empty) {
            // Void and self-closed elements are closed in place and never pushed.
            out_ += "/>";
        } else {
            out_ += '>';
            open_.push_back(name);
        }
        return k;
    }

    static bool validAttributeName(std::string_view name)
    {
        // A name must start with a letter or '_' and hold only name characters; any name starting
        // "xmlns" is dropped, whatever follows.
        if (name.empty() || !(isAsciiLetter(name[0]) || name[0] == '_')) return false;
        if (name.starts_with("xmlns")) return false;
        for (char c : name)
            if (!isNameChar(c)) return false;
        return true;
    }

    // Where the last of each closing mark is: a search from past it would
    // read to the end every time, and a body of unclosed tags would cost
    // the square of its length.
    std::size_t find(char c, std::size_t from) const
    {
        // Callers pass only '>', '"' or '\''.
        const std::size_t last = c == '>' ? lastGreater_ : c == '"' ? lastQuote_ : lastApostrophe_;
        return last == std::string_view::npos || from > last ? std::string_view::npos : in_.find(c, from);
    }
    std::size_t find(std::string_view mark, std::size_t from) const
    {
        // Callers pass only "-->" or "]]>".
        const std::size_t last = mark == "-->" ? lastCommentEnd_ : lastCDataEnd_;
        return last == std::string_view::npos || from > last ? std::string_view::npos : in_.find(mark, from);
    }

    // A view into the caller's string, which wrap keeps alive for the whole run.
    std::string_view in_;
    const std::size_t lastGreater_;
    const std::size_t lastQuote_;
    const std::size_t lastApostrophe_;
    const std::size_t lastCommentEnd_;
    const std::size_t lastCDataEnd_;
    std::string out_;
    // Names of the open elements, innermost last; its size is the nesting depth checked against
    // kMaxDepth.
    std::vector<std::string> open_;
};

}

std::string MarkupRepair::wrap(std::string_view body)
{
    // A fresh Writer per call, so nothing carries over between bodies.
    return Writer(body).run();
}

}
