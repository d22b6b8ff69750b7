#pragma once

#include <string>
#include <string_view>

namespace kit {
class StyledNode;
}

namespace cq {

// A post as its reader reads it in the thread, as plain text for what
// leaves the program as text (a post shared by mail): the body's HTML read
// by the same parser the thread uses, so that what the forum showed as
// text (a bracket code it did not know) stays text. Quotes become lines
// that start with ">", blocks and line breaks lines of their own, a link
// its text with its address written out after it, a picture its address.
class StyledPlainText {
public:
    static std::string fromHTML(std::string_view html);
    static std::string fromNodes(const kit::StyledNode* first);
};

}
