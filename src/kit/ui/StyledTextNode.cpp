/*
 * Writes a text run as markup, turning only &, < and > into entities and copying every other byte
 * unchanged.
 */
#include "kit/ui/StyledTextNode.h"

namespace kit {

void StyledTextNode::appendHTML(std::string& out) const
{
    for (char c : text_) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

}
