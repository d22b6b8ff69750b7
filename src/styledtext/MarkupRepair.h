#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cq {

// Post bodies are meant to be XHTML, but forums send HTML habits and user
// text: "Tom & Jerry", "a < b", "&eacute;", "<br>", unquoted attributes,
// stray or crossed end tags. An XML parser stops at the first of these and
// the rest of the post would be lost. This pass rewrites a body into a
// well-formed document "<x>...</x>" that reads the same:
// - named entities become their characters ("&nbsp;" a plain space), the
//   five of XML stay, unknown ones and a bare "&" show as written;
// - a "<" that starts no tag, or a tag never closed, is text;
// - element names are lower case, attributes quoted, repeated ones dropped;
//   elements that have no content ("br", "img", ...) close themselves;
// - an end tag closes the open elements down to its own, and one that
//   matches no open element is dropped; what is open at the end is closed;
// - comments, processing instructions and declarations go; CDATA is text;
// - bytes that are not UTF-8, and characters XML refuses, become U+FFFD;
// - elements nested deeper than kMaxDepth are left out (their text stays).
class MarkupRepair {
public:
    static constexpr std::size_t kMaxDepth = 200;

    static std::string wrap(std::string_view body);
};

}
