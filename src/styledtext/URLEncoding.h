#pragma once

#include <string>
#include <string_view>

namespace cq {

enum class StringEncoding { UTF8, ISOLatin1 };

// Percent-escapes text for a URL's query: only ASCII letters, digits and
// "-", ".", "_", "~" stay; every other character becomes "%XX" (upper-case
// hexadecimal) for each byte of its form in the encoding. A character
// Latin-1 cannot hold is written as "?" (escaped, "%3F").
//     urlEncodeUsingEncoding("a b&c/é~", StringEncoding::UTF8) == "a%20b%26c%2F%C3%A9~"
std::string urlEncodeUsingEncoding(std::string_view text, StringEncoding encoding);

}
