/*
 * Owns styled nodes and links them. Nodes made elsewhere are adopted into the owning vector.
 * append threads a node onto an element's child list, or onto the top-level chain, through head
 * and tail pointers. describe prints a chain on one line by an iterative walk that opens a
 * parenthesis on entering an element and closes one on each climb back out.
 */
#include "kit/ui/StyledTree.h"

#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledTextNode.h"

namespace kit {

StyledNode* StyledTree::adopt(std::unique_ptr<StyledNode> node)
{
    StyledNode* raw = node.get();
    // A null node is not stored, and null is returned.
    if (raw) nodes_.push_back(std::move(node));
    return raw;
}

void StyledTree::append(StyledNode* node, StyledElement* parent)
{
    if (!node) return;
    // Clearing next_ makes the node the new tail even if it carried a stale sibling.
    node->next_ = nullptr;
    node->parent_ = parent;
    if (parent) {
        // The tail pointer makes each append constant time; the first child also becomes the head.
        if (parent->lastChild_)
            parent->lastChild_->next_ = node;
        else
            parent->firstChild_ = node;
        parent->lastChild_ = node;
        return;
    }
    if (last_)
        last_->next_ = node;
    else
        first_ = node;
    last_ = node;
}

std::string StyledTree::describe() const
{
    return describe(first_);
}

namespace {

const char* nameOf(StyledNode::Kind kind)
{
    switch (kind) {
    case StyledNode::Kind::Inline: return "span";
    case StyledNode::Kind::Block: return "div";
    case StyledNode::Kind::Bold: return "b";
    case StyledNode::Kind::Italic: return "i";
    case StyledNode::Kind::Link: return "a";
    case StyledNode::Kind::Button: return "button";
    case StyledNode::Kind::Image: return "img";
    default: return "?";
    }
}

void describeOpening(const StyledNode& node, std::string& out)
{
    if (node.kind() == StyledNode::Kind::Text) {
        // Text is quoted as it stands, without escaping quotes inside it.
        out += '"' + static_cast<const StyledTextNode&>(node).text() + '"';
        return;
    }
    if (node.kind() == StyledNode::Kind::LineBreak) {
        out += '/';
        return;
    }
    const auto& e = static_cast<const StyledElement&>(node);
    out += nameOf(e.kind());
    if (!e.className().empty()) out += "." + e.className();
    if (e.style()) out += "{" + e.style()->describe() + "}";
    // A picture shows its image description in brackets where other elements show their URL.
    if (e.kind() == StyledNode::Kind::Image) {
        out += "[" + static_cast<const StyledImageNode&>(e).describeImage() + "]";
    } else if (!e.URL().empty()) {
        out += "[" + e.URL() + "]";
    }
}

}

std::string StyledTree::describe(const StyledNode* first)
{
    // Written without recursion, like every walk over markup.
    std::string out;
    const StyledNode* n = first;
    while (n) {
        // Siblings are separated by a space, but none is added right after an opening parenthesis.
        if (!out.empty() && out.back() != '(') out += ' ';
        describeOpening(*n, out);
        if (n->isElement()) {
            auto child = static_cast<const StyledElement*>(n)->firstChild();
            // An empty ordinary element prints "()", as in div(); a childless picture prints no
            // parentheses at all.
            if (child || n->kind() != StyledNode::Kind::Image) out += '(';
            if (child) {
                n = child;
                continue;
            }
            if (n->kind() != StyledNode::Kind::Image) out += ')';
        }
        // Each climb to a parent closes that parent's parenthesis. For b("there") followed by a
        // line break, leaving "there" adds ')' and then moves on to the break.
        while (n && !n->nextSibling()) {
            n = n->parentNode();
            if (n) out += ')';
        }
        if (n) n = n->nextSibling();
    }
    return out;
}

}
