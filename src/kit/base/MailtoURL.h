#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A mailto: address (RFC 6068) as far as it may reach the user's mail
// program: recipients, subject and body, decoded. A link in a post is outside
// content, and a mail program honours more than it shows ("attach=" takes a
// file of the user's, other fields become headers), so everything else is
// dropped: "bcc" too, a copy the user would not see go. No control character
// survives, but line breaks in the body.
struct MailtoURL {
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::string subject;
    std::string body;

    // Nullopt for anything but a mailto: address. Recipients come from the
    // address part and every "to" and "cc" field; the first subject and body
    // count.
    static std::optional<MailtoURL> parse(std::string_view url);

    // "mailto:a@x,b@y?cc=...&subject=...&body=...": every part escaped ("@"
    // stays in an address), new lines in the body as CR LF, empty parts left
    // out.
    std::string string() const;
};

}
