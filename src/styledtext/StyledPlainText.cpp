/*
 * Turns a parsed post into plain text. fromHTML parses the XHTML with line breaks and URLs
 * recognised and passes the root node to fromNodes. fromNodes walks the tree depth first with an
 * explicit stack, calling enter before a node's children and leave after them. Both write through
 * one Writer, which puts '>' marks at the start of each line inside quotes; linkStarts records
 * where each link's text began so leave can add its address.
 */
#include "styledtext/StyledPlainText.h"

#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledTextNode.h"
#include "styledtext/LKStyledTextParser.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cq {

namespace {

// Deeper quotes are marked as this deep: a line's marks stay bounded.
constexpr int kMaxQuoteMarks = 8;

bool isQuote(const kit::StyledElement& element)
{
    // A quote is a block whose class name starts with "quoted".
    return element.kind() == kit::StyledNode::Kind::Block && element.className().starts_with("quoted");
}

class Writer {
public:
    void put(std::string_view text)
    {
        // Marks are added at the first character of each line, so a line gets the quote depth
        // current when its text arrives. Carriage returns are dropped, so "\r\n" gives one line.
        for (char c : text) {
            if (c == '\r')
                continue;
            if (lineStart_ && quoteDepth_ > 0) {
                // Depth 2 gives ">> text"; an empty line gets ">>" with no trailing space.
                out_.append(static_cast<std::size_t>(std::min(quoteDepth_, kMaxQuoteMarks)), '>');
                if (c != '\n')
                    out_.push_back(' ');
            }
            out_.push_back(c);
            lineStart_ = c == '\n';
        }
    }
    void endLine()
    {
        // Ends the line only if it holds text, so adjacent blocks do not stack blank lines.
        if (!lineStart_)
            put("\n");
    }
    void openQuote() { ++quoteDepth_; }
    // Clamped at zero, so an unmatched close cannot make the depth negative.
    void closeQuote() { quoteDepth_ = std::max(0, quoteDepth_ - 1); }
    std::size_t size() const { return out_.size(); }
    std::string_view since(std::size_t at) const { return std::string_view(out_).substr(at); }

    std::string take()
    {
        // Trailing spaces and newlines are removed, but only leading newlines, so an indented
        // first line keeps its spaces.
        while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' '))
            out_.pop_back();
        const auto first = out_.find_first_not_of('\n');
        return first == std::string::npos ? std::string() : out_.substr(first);
    }

private:
    std::string out_;
    int quoteDepth_ = 0;
    bool lineStart_ = true;
};

std::string_view trimmed(std::string_view text)
{
    // Strips leading spaces, newlines and '>' marks (a link's text may begin a quoted line) and
    // trailing spaces and newlines before the text is compared with the address.
    const auto first = text.find_first_not_of(" \n>");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

void enter(const kit::StyledNode& node, Writer& out, std::vector<std::size_t>& linkStarts)
{
    using Kind = kit::StyledNode::Kind;
    switch (node.kind()) {
    case Kind::Text:
        out.put(static_cast<const kit::StyledTextNode&>(node).text());
        break;
    case Kind::LineBreak:
        out.put("\n");
        break;
    case Kind::Block: {
        out.endLine();
        if (isQuote(static_cast<const kit::StyledElement&>(node)))
            out.openQuote();
        break;
    }
    case Kind::Link:
    case Kind::Button:
        // Only the text's start is noted here; the address is written in leave.
        linkStarts.push_back(out.size());
        break;
    case Kind::Image: {
        const auto& url = static_cast<const kit::StyledElement&>(node).URL();
        // A picture's children are never walked (fromNodes skips them); its address is written in
        // their place.
        out.put(url);
        break;
    }
    default:
        break;
    }
}

void leave(const kit::StyledNode& node, Writer& out, std::vector<std::size_t>& linkStarts)
{
    using Kind = kit::StyledNode::Kind;
    const auto& element = static_cast<const kit::StyledElement&>(node);
    switch (node.kind()) {
    case Kind::Block:
        out.endLine();
        if (isQuote(element))
            out.closeQuote();
        break;
    case Kind::Link:
    case Kind::Button: {
        // With no recorded start, the text counts as empty and the bare address is written.
        const std::size_t start = linkStarts.empty() ? out.size() : linkStarts.back();
        if (!linkStarts.empty())
            linkStarts.pop_back();
        const std::string& url = element.URL();
        const std::string_view text = trimmed(out.since(start));
        // A link's address written out after its text, once.
        if (url.empty() || text == url)
            break;
        // Text "docs" with address U gives "docs (U)"; empty text gives just U.
        if (text.empty())
            out.put(url);
        else
            out.put(" (" + url + ")");
        break;
    }
    default:
        break;
    }
}

}

std::string StyledPlainText::fromHTML(std::string_view html)
{
    LKStyledTextParser parser;
    parser.setParseLineBreaks(true);
    parser.setParseURLs(true);
    parser.parseXHTML(html);
    return fromNodes(parser.rootNode());
}

std::string StyledPlainText::fromNodes(const kit::StyledNode* first)
{
    Writer out;
    std::vector<std::size_t> linkStarts;
    // The elements entered and not yet left: markup of any depth is walked
    // without recursion.
    std::vector<const kit::StyledElement*> open;
    const kit::StyledNode* node = first;
    // A null node means the last child of the innermost open element is done: that element is left
    // and its next sibling visited.
    while (node || !open.empty()) {
        if (!node) {
            const kit::StyledElement* element = open.back();
            open.pop_back();
            leave(*element, out, linkStarts);
            node = element->nextSibling();
            continue;
        }
        enter(*node, out, linkStarts);
        if (node->isElement()) {
            const auto* element = static_cast<const kit::StyledElement*>(node);
            // Images and childless elements are entered and left at once.
            if (node->kind() != kit::StyledNode::Kind::Image && element->firstChild()) {
                open.push_back(element);
                node = element->firstChild();
                continue;
            }
            leave(*node, out, linkStarts);
        }
        node = node->nextSibling();
    }
    return out.take();
}

}
