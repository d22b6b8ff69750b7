/*
 * Keeps signed-in users in a map keyed by random session tokens: open() draws tokens until one is
 * unused, while find() and close() look one up.
 */
#include "SampleSessions.h"

#include <cstdint>
#include <random>

namespace sample {

std::string SampleSessions::randomToken()
{
    // Tokens must not be guessable from one another, even on a sample server.
    static std::random_device device;
    static const char* digits = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int j = 0; j < 8; ++j) {
            // Each 32-bit word gives 8 hex digits, lowest nibble first, so four words make the
            // 32-digit token.
            token.push_back(digits[word & 0xF]);
            word >>= 4;
        }
    }
    return token;
}

std::string SampleSessions::open(const SampleUser& user)
{
    std::string token;
    do {
        token = randomToken();
    } while (sessions_.count(token));
    sessions_.emplace(token, user);
    return token;
}

const SampleUser* SampleSessions::find(std::string_view token) const
{
    auto it = sessions_.find(token);
    // The pointer stays valid until that token is closed.
    return it == sessions_.end() ? nullptr : &it->second;
}

void SampleSessions::close(std::string_view token)
{
    auto it = sessions_.find(token);
    if (it != sessions_.end()) {
        sessions_.erase(it);
    }
}

}
