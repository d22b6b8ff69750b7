/*
 * Walks the node links and writes node text and markup. Ancestor searches climb parent pointers,
 * document order steps into children and then across siblings or up, and markup covers a whole
 * sibling chain. Subclasses add their own text and markup through the virtual hooks.
 */
#include "kit/ui/StyledNode.h"

#include "kit/ui/StyledElement.h"

namespace kit {

const StyledNode* StyledNode::tappableAncestor() const
{
    // Starts at this node itself, so a tappable node returns itself; null when nothing up to the
    // top is tappable.
    for (const StyledNode* n = this; n; n = n->parent_)
        if (n->isTappable()) return n;
    return nullptr;
}

bool StyledNode::isDescendantOf(const StyledNode& ancestor) const
{
    // Starts at the parent, so a node is never its own descendant.
    for (const StyledNode* n = parent_; n; n = n->parent_)
        if (n == &ancestor) return true;
    return false;
}

const StyledNode* StyledNode::nextInDocument(const StyledNode* scope, bool intoChildren) const
{
    if (intoChildren && isElement())
        if (const StyledNode* child = static_cast<const StyledElement*>(this)->firstChild()) return child;
    // Climbs until some ancestor has a sibling; the loop stops on reaching `scope`, so the sibling
    // of `scope` itself is never returned.
    for (const StyledNode* n = this; n && n != scope; n = n->parent_)
        if (n->next_) return n->next_;
    return nullptr;
}

void StyledNode::appendText(std::string& out) const
{
    appendOwnText(out);
}

void StyledNode::appendOwnText(std::string& out) const
{
    if (kind_ == Kind::LineBreak) out += '\n';
}

std::string StyledNode::outerHTML() const
{
    std::string out;
    // Follows next_ from this node, so the result includes every later sibling as well.
    for (const StyledNode* n = this; n; n = n->next_) n->appendHTML(out);
    return out;
}

void StyledNode::appendHTML(std::string& out) const
{
    if (kind_ == Kind::LineBreak) out += "<br/>";
}

}
