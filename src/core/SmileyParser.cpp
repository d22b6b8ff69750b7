/*
 * Replaces smiley codes with image markup in the text of post HTML only. parse first walks the
 * HTML and splits it into pieces: tags, comments and character references become closed pieces,
 * and the text between them becomes open pieces. Each table entry then goes through replaceIn in
 * order, which splits open pieces around each code and adds the image as a closed piece. Because
 * replaced images are closed, a later code can never match inside an earlier one's image or in
 * markup. The pieces are joined at the end.
 */
#include "core/SmileyParser.h"

#include "kit/base/Localization.h"

#include <cctype>

namespace cq {

namespace {

bool isAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Length of the character reference at `at` ("&name;", "&#39;", "&#x27;"),
// or 0 when the ampersand starts none.
std::size_t referenceLength(std::string_view html, std::size_t at)
{
    // A "#" is skipped, then letters and digits make up the name: "&amp;" gives 5, "&#39;" gives
    // 5, "&#x27;" gives 6 because "x27" counts as the name. "& b" and "&#;" give 0 and stay as
    // text.
    std::size_t i = at + 1;
    if (i < html.size() && html[i] == '#')
        ++i;
    std::size_t nameStart = i;
    while (i < html.size() && isAlnum(html[i]))
        ++i;
    if (i == nameStart || i >= html.size() || html[i] != ';')
        return 0;
    return i + 1 - at;
}

// Length of the markup at `at`: a comment, or a tag up to the ">" that is
// outside its quoted attribute values; the rest of the text when it never
// closes. 0 when the "<" starts no markup ("a < b").
std::size_t markupLength(std::string_view html, std::size_t at)
{
    if (at + 1 >= html.size())
        return 0;
    char next = html[at + 1];
    // Only a letter, "/", "!" or "?" after "<" starts markup, so "a < b" keeps its "<" as text.
    if (!(std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' || next == '?'))
        return 0;
    if (html.substr(at, 4) == "<!--") {
        auto end = html.find("-->", at + 4);
        // An unclosed comment runs to the end of the input, like an unclosed tag.
        return end == std::string_view::npos ? html.size() - at : end + 3 - at;
    }
    char quote = 0;
    for (std::size_t i = at + 1; i < html.size(); ++i) {
        char c = html[i];
        // Inside a quoted attribute a ">" does not end the tag, so <a title="x>y"> is one piece.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1 - at;
        }
    }
    return html.size() - at;
}

// A run of plain text cut into pieces: text still open to replacement, and
// pieces that are finished (markup, references, images already placed).
struct Piece {
    std::string text;
    bool open;
};

void replaceIn(std::vector<Piece>& pieces, const std::string& code, const std::string& image)
{
    std::vector<Piece> out;
    out.reserve(pieces.size());
    for (auto& piece : pieces) {
        // Closed pieces and open pieces without the code are carried over unchanged.
        if (!piece.open || piece.text.find(code) == std::string::npos) {
            out.push_back(std::move(piece));
            continue;
        }
        std::size_t from = 0;
        // For "a:)b:)" and ":)" this gives "a" (open), image (closed), "b" (open), image (closed);
        // from ends at 6, the text's length, so no trailing text is added.
        for (auto hit = piece.text.find(code); hit != std::string::npos; hit = piece.text.find(code, from)) {
            if (hit > from)
                out.push_back({ piece.text.substr(from, hit - from), true });
            out.push_back({ image, false });
            from = hit + code.size();
        }
        if (from < piece.text.size())
            out.push_back({ piece.text.substr(from), true });
    }
    pieces = std::move(out);
}

}

const std::vector<std::pair<std::string, std::string>>& SmileyParser::table()
{
    // Order matters: ">:(" comes before ":(", so its ":(" is already inside a closed image when
    // ":(" is looked for and is not split into ">" plus a frown.
    static const std::vector<std::pair<std::string, std::string>> smilies = {
        { ">:(", "mad.gif" },
        { ":)", "smile.gif" },
        { ":(", "frown.gif" },
        { ";)", "wink.gif" },
        { ":P", "tongue.gif" },
        { ":p", "tongue.gif" },
        { ":o", "surprised.gif" },
        { "8)", "cool.gif" },
        { ":D", "bigsmile.gif" },
        { ":-)", "smile.gif" },
        { ":-(", "frown.gif" },
        { ":-D", "bigsmile.gif" },
        { ";-)", "wink.gif" },
        { ":-P", "tongue.gif" },
        { "8-)", "cool.gif" },
        { ":'(", "cry.gif" },
        { ":-o", "surprised.gif" },
        { ":O", "surprised.gif" },
        { ":drool:", "drool.gif" },
        { ">:/", "mad.gif" },
    };
    return smilies;
}

std::string SmileyParser::imageMarkup(std::string_view file)
{
    return kit::format("<cqimg src=\"bundle://Smilies.bundle/%@\"/>", { kit::arg(file) });
}

std::string SmileyParser::parse(std::string_view html)
{
    std::vector<Piece> pieces;
    std::string text;
    // The text is cleared after the move so the next run always starts empty; an empty run adds no
    // piece.
    auto closeText = [&] {
        if (!text.empty())
            pieces.push_back({ std::move(text), true });
        text.clear();
    };
    for (std::size_t i = 0; i < html.size();) {
        std::size_t length = 0;
        if (html[i] == '<')
            length = markupLength(html, i);
        else if (html[i] == '&')
            length = referenceLength(html, i);
        // A length of 0 means "<" or "&" starts nothing, so that character joins the plain text.
        if (length) {
            closeText();
            pieces.push_back({ std::string(html.substr(i, length)), false });
            i += length;
        } else {
            text += html[i++];
        }
    }
    closeText();

    for (const auto& [code, file] : table())
        replaceIn(pieces, code, imageMarkup(file));

    std::string out;
    // The output is usually at least as long as the input, since images only lengthen it.
    out.reserve(html.size());
    for (const auto& piece : pieces)
        out += piece.text;
    return out;
}

}
