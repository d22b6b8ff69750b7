#include "reading/ForumMarkupText.h"

#include "core/StringDecode.h"
#include "kit/base/Localization.h"
#include "kit/base/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace cq {

namespace {

enum class CodeKind {
    // Bold, colour, alignment: the marks go, the text stays.
    Mark,
    // A link or mail address: its text, then its address.
    Link,
    // A picture or video: its address.
    Address,
    // Code: as written, codes inside included.
    Verbatim,
    Quote,
    List,
    Item,
    // An attachment's number means nothing outside the forum.
    Dropped,
};

struct Code {
    std::string_view name;
    CodeKind kind;
};

constexpr std::array kCodes {
    Code { "b", CodeKind::Mark }, Code { "i", CodeKind::Mark }, Code { "u", CodeKind::Mark }, Code { "s", CodeKind::Mark },
    Code { "strike", CodeKind::Mark }, Code { "color", CodeKind::Mark }, Code { "size", CodeKind::Mark },
    Code { "font", CodeKind::Mark }, Code { "highlight", CodeKind::Mark }, Code { "left", CodeKind::Mark },
    Code { "center", CodeKind::Mark }, Code { "right", CodeKind::Mark }, Code { "justify", CodeKind::Mark },
    Code { "indent", CodeKind::Mark }, Code { "sub", CodeKind::Mark }, Code { "sup", CodeKind::Mark },
    Code { "spoiler", CodeKind::Mark }, Code { "url", CodeKind::Link }, Code { "email", CodeKind::Link },
    Code { "img", CodeKind::Address }, Code { "video", CodeKind::Address }, Code { "youtube", CodeKind::Address },
    Code { "media", CodeKind::Address }, Code { "code", CodeKind::Verbatim }, Code { "php", CodeKind::Verbatim },
    Code { "html", CodeKind::Verbatim }, Code { "noparse", CodeKind::Verbatim }, Code { "quote", CodeKind::Quote },
    Code { "list", CodeKind::List }, Code { "*", CodeKind::Item }, Code { "attach", CodeKind::Dropped },
};

// Longer values are not codes but text that happens to hold a bracket.
constexpr std::size_t kMaxValue = 2048;
constexpr std::size_t kMaxName = 8;
// Deeper quotes are marked as this deep: a line's marks stay bounded.
constexpr int kMaxQuoteMarks = 8;

struct Tag {
    CodeKind kind;
    std::string name;
    bool closing = false;
    std::string value;
    // Just past its "]".
    std::size_t end = 0;
};

std::string unquoted(std::string_view value)
{
    value = kit::trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(kit::trim(value));
}

// The code that starts at `at` (a "[") and ends before `to`, or nothing.
std::optional<Tag> readTag(std::string_view text, std::size_t at, std::size_t to)
{
    Tag tag;
    std::size_t i = at + 1;
    if (i < to && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const std::size_t nameStart = i;
    while (i < to && i - nameStart <= kMaxName && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '*'))
        ++i;
    tag.name = kit::asciiLowercase(text.substr(nameStart, i - nameStart));
    const auto* code = std::find_if(kCodes.begin(), kCodes.end(), [&](const Code& c) { return c.name == tag.name; });
    if (code == kCodes.end() || i >= to)
        return std::nullopt;
    tag.kind = code->kind;
    if (text[i] == '=' || text[i] == ' ') {
        if (tag.closing)
            return std::nullopt;
        const std::size_t valueStart = i + 1;
        const std::size_t close = text.find(']', valueStart);
        if (close == std::string_view::npos || close >= to || close - valueStart > kMaxValue)
            return std::nullopt;
        const std::string_view value = text.substr(valueStart, close - valueStart);
        if (value.find_first_of("[\n") != std::string_view::npos)
            return std::nullopt;
        // Attributes after a space ("[IMG width=300]") say nothing a reader reads.
        if (text[i] == '=')
            tag.value = unquoted(value);
        i = close;
    }
    if (text[i] != ']')
        return std::nullopt;
    tag.end = i + 1;
    return tag;
}

// Plain text as it is written: quoted lines marked, line breaks as "\n".
class Writer {
public:
    void put(std::string_view text)
    {
        for (char c : text) {
            if (c == '\r')
                continue;
            // An address written out ends where a word would run into it.
            if (std::exchange(afterAddress_, false) && !std::isspace(static_cast<unsigned char>(c))
                && std::string_view(".,;:!?)]}'\"").find(c) == std::string_view::npos)
                out_.push_back(' ');
            if (std::exchange(swallowBreak_, false) && c == '\n')
                continue;
            if (lineStart_ && quoteDepth_ > 0) {
                out_.append(static_cast<std::size_t>(std::min(quoteDepth_, kMaxQuoteMarks)), '>');
                if (c != '\n')
                    out_.push_back(' ');
            }
            out_.push_back(c);
            lineStart_ = c == '\n';
        }
    }
    // A link or picture written as its address.
    void putAddress(std::string_view address)
    {
        put(address);
        afterAddress_ = !address.empty();
    }
    // Whatever follows starts a line of its own.
    void endLine()
    {
        if (!lineStart_)
            put("\n");
    }
    // A block's mark stands on its own line: the break written after it
    // in the markup is the mark's, not another line.
    void swallowNextBreak() { swallowBreak_ = true; }

    void openQuote() { ++quoteDepth_; }
    bool closeQuote()
    {
        if (quoteDepth_ == 0)
            return false;
        --quoteDepth_;
        return true;
    }
    // The items of the lists open: 0 for marks, else the next number.
    std::vector<int>& lists() { return lists_; }

    std::string take()
    {
        while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' '))
            out_.pop_back();
        return std::move(out_);
    }

private:
    std::string out_;
    int quoteDepth_ = 0;
    bool lineStart_ = true;
    bool swallowBreak_ = false;
    bool afterAddress_ = false;
    std::vector<int> lists_;
};

class Renderer {
public:
    explicit Renderer(std::string_view text)
        : text_(text)
        , lowered_(kit::asciiLowercase(text))
    {
    }

    void render(std::size_t from, std::size_t to, Writer& out, int depth)
    {
        std::size_t at = from;
        while (at < to) {
            const std::size_t open = std::min(text_.find('[', at), to);
            out.put(text_.substr(at, open - at));
            if (open >= to)
                break;
            const auto tag = readTag(text_, open, to);
            if (!tag) {
                out.put("[");
                at = open + 1;
                continue;
            }
            at = tag->closing ? tag->end : apply(*tag, open, to, out, depth);
            if (tag->closing)
                close(*tag, out);
        }
    }

private:
    // Where "[/name]" starts at or after `from`, or npos. A search that
    // found nothing, or a close still ahead, answers later searches too, so
    // a post of many unclosed codes is read once, not once a code.
    std::size_t findClose(const std::string& name, std::size_t from)
    {
        const auto known = closes_.find(name);
        if (known != closes_.end()) {
            const auto [searchedFrom, found] = known->second;
            if (from >= searchedFrom && (found == std::string::npos || from <= found))
                return found;
        }
        const std::size_t found = lowered_.find("[/" + name + "]", from);
        closes_[name] = { from, found };
        return found;
    }

    // Writes the code opened by `tag` at `open`; answers where reading goes on.
    std::size_t apply(const Tag& tag, std::size_t open, std::size_t to, Writer& out, int depth)
    {
        switch (tag.kind) {
        case CodeKind::Mark:
            return tag.end;
        case CodeKind::Quote: {
            out.endLine();
            std::string name = tag.value.substr(0, tag.value.find(';'));
            name = name.substr(0, name.find(", post:"));
            if (!name.empty())
                out.put(kit::format(kit::localized("%@ wrote:"), { kit::arg(name) }) + "\n");
            out.openQuote();
            out.swallowNextBreak();
            return tag.end;
        }
        case CodeKind::List:
            out.endLine();
            out.lists().push_back(tag.value.empty() ? 0 : 1);
            out.swallowNextBreak();
            return tag.end;
        case CodeKind::Item:
            out.endLine();
            if (!out.lists().empty() && out.lists().back() > 0)
                out.put(std::to_string(out.lists().back()++) + ". ");
            else
                out.put("- ");
            return tag.end;
        default:
            break;
        }
        // The rest hold what stands up to their close.
        const std::size_t close = findClose(tag.name, tag.end);
        if (close == std::string::npos || close >= to) {
            out.put(text_.substr(open, tag.end - open));
            return tag.end;
        }
        const std::string_view inner = text_.substr(tag.end, close - tag.end);
        switch (tag.kind) {
        case CodeKind::Verbatim:
            out.put(inner);
            break;
        case CodeKind::Address:
            out.putAddress(address(inner));
            break;
        case CodeKind::Link: {
            if (tag.value.empty()) {
                out.putAddress(address(inner));
                break;
            }
            const std::string target = address(tag.value);
            // A link's own text may be marked up; a code never holds one
            // of its own kind, so this goes at most a few codes deep.
            Writer label;
            if (depth < static_cast<int>(kCodes.size()))
                render(tag.end, close, label, depth + 1);
            else
                label.put(inner);
            const std::string text = label.take();
            if (text.empty() || text == target)
                out.putAddress(target);
            else
                out.put(text + " (" + target + ")");
            break;
        }
        default:
            break;
        }
        return close + tag.name.size() + 3;
    }

    static void close(const Tag& tag, Writer& out)
    {
        if (tag.kind == CodeKind::Quote && out.closeQuote()) {
            out.endLine();
            out.swallowNextBreak();
        } else if (tag.kind == CodeKind::List) {
            out.endLine();
            if (!out.lists().empty())
                out.lists().pop_back();
            out.swallowNextBreak();
        }
    }

    // An address as it was meant: the markup's entities ("&amp;") read.
    static std::string address(std::string_view text) { return stringByDecodingXMLEntities(kit::trim(text, kit::kWhitespace)); }

    std::string_view text_;
    std::string lowered_;
    // By code: where the last search started, and what it found.
    std::map<std::string, std::pair<std::size_t, std::size_t>> closes_;
};

}

std::string ForumMarkupText::plain(std::string_view markup)
{
    Writer out;
    Renderer(markup).render(0, markup.size(), out, 0);
    return out.take();
}

}
