#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sample {

// The sample forum's text forms: stored posts are HTML; members write and
// quote them in the forum's bracket codes.
class SampleText {
public:
    // A stamp as the forum shows times ("2024-03-14 10:00", UTC).
    static std::string timeText(std::int64_t seconds);
    // Post HTML as one line of plain text for previews, cut after `limit`
    // bytes at a character boundary.
    static std::string plainText(const std::string& html, std::size_t limit = 100);
    // Post HTML as the bracket-code text that a quote or an edit starts
    // from: line breaks, bold, italics, links and pictures kept, the quotes
    // it holds left out, entities read.
    static std::string quotable(const std::string& html);
    // A member's bracket-code message as stored HTML: the text escaped, then
    // [B], [I], [U], [URL], [IMG] and [QUOTE] made markup and line breaks
    // made <br/>. Only web addresses become links and pictures.
    static std::string postHTML(const std::string& message);

    // Stored HTML keeps the forum's own addresses (its pictures, threads
    // and attachments) as "{forum}/..." at the start of a src or href
    // value, so that a new port needs no rewriting. A member's addresses
    // are whole web addresses, never that, and are left as written.
    static constexpr std::string_view kForumAddress = "{forum}";
    // The stored HTML as it is sent: the forum's own addresses made whole
    // with its base URL.
    static std::string withForumURL(const std::string& html, std::string_view forumURL);
};

}
