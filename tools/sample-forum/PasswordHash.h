#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sample {

// Members' passwords as the fixture keeps them: PBKDF2-HMAC-SHA256 with a
// salt of the member's own, both written in hex, so that the database never
// holds a password in clear text.
class PasswordHash {
public:
    static constexpr int kIterations = 100000;
    // Bytes of a hash: SHA-256's output.
    static constexpr std::size_t kLength = 32;

    // Whether `password` with the hex `salt` derives the hex `hash`; false
    // for a salt or hash that is not hex, or a hash of another length. The
    // comparison takes the same time wherever the first difference is.
    static bool matches(std::string_view password, std::string_view salt, std::string_view hash);

    struct Stored {
        std::string salt;
        std::string hash;
    };
    // A new random salt and the hash of `password` with it, both in hex;
    // nothing when the system gave no random bytes.
    static std::optional<Stored> make(std::string_view password);
};

}
