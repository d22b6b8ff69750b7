/*
 * Finds, serializes and collects text from an element tree. The class-name search walks nodes in
 * document order, starting with this element. The HTML writer maps each kind to a tag, writes
 * escaped class and href attributes, and then writes each child between the opening and closing
 * tags.
 */
#include "kit/ui/StyledElement.h"

namespace kit {

namespace {

const char* tagFor(StyledNode::Kind kind)
{
    switch (kind) {
    case StyledNode::Kind::Block: return "div";
    case StyledNode::Kind::Bold: return "b";
    case StyledNode::Kind::Italic: return "i";
    case StyledNode::Kind::Link: return "a";
    case StyledNode::Kind::Button: return "button";
    // Any kind without its own case here, inline elements among them, is written as a span.
    default: return "span";
    }
}

// Quote, ampersand and less-than are escaped so that a value cannot close the quoted attribute;
// for example a"b is written as a&quot;b.
void appendAttribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    for (char c : value) {
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    out += '"';
}

}

const StyledElement* StyledElement::elementByClassName(const std::string& name) const
{
    // The walk checks this element before anything below it, so the first match in document order
    // is returned, and this element wins if it matches.
    for (const StyledNode* n = this; n; n = n->nextInDocument(this))
        if (n->isElement() && static_cast<const StyledElement*>(n)->className_ == name) return static_cast<const StyledElement*>(n);
    return nullptr;
}

void StyledElement::appendOwnText(std::string& out) const
{
    for (const StyledNode* c = firstChild_; c; c = c->nextSibling()) c->appendText(out);
}

void StyledElement::appendHTML(std::string& out) const
{
    const char* tag = tagFor(kind());
    out += '<';
    out += tag;
    if (!className_.empty()) appendAttribute(out, "class", className_);
    if (!url_.empty()) appendAttribute(out, "href", url_);
    out += '>';
    // Each child writes itself in turn, so a nested element's own tags end up inside this one's.
    for (const StyledNode* c = firstChild_; c; c = c->nextSibling()) c->appendHTML(out);
    out += "</";
    out += tag;
    out += '>';
}

}
