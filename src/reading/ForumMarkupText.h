#pragma once

#include <string>
#include <string_view>

namespace cq {

// A post in the forum's markup ("[B]40[/B]", "[URL=...]...[/URL]") as its
// reader reads it, for texts that leave as plain text (a post shared by
// mail): the marks of bold, colour and the like go, a link keeps its text
// with its address written out after it, a picture and a bare link are
// their addresses, quotes are lines that start with ">", list items lines
// of their own, code stays as written. Brackets that open no known code
// ("[1]", "[sic]") stay text, as the forums leave them.
class ForumMarkupText {
public:
    static std::string plain(std::string_view markup);
};

}
