/*
 * Derives and checks member password hashes with OpenSSL's PBKDF2-HMAC-SHA256, keeping salt and
 * hash as lowercase hex text. make draws a 16-byte random salt and returns both in hex. matches
 * decodes the stored hex, derives again with the same salt, and compares the bytes.
 */
#include "PasswordHash.h"

#include "kit/base/Text.h"

#include <optional>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace sample {

namespace {

    // Two hex digits per byte, high digit first, so "12" gives 18. Empty, odd-length or non-hex
    // input gives nothing.
    std::optional<std::vector<unsigned char>> fromHex(std::string_view hex)
    {
        if (hex.empty() || hex.size() % 2 != 0) {
            return std::nullopt;
        }
        std::vector<unsigned char> out;
        out.reserve(hex.size() / 2);
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int high = kit::hexDigitValue(hex[i]);
            const int low = kit::hexDigitValue(hex[i + 1]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<unsigned char>(high * 16 + low));
        }
        return out;
    }

    // Lowercase, high nibble first, so a 16-byte salt becomes 32 characters and a 32-byte hash 64.
    std::string toHex(const std::vector<unsigned char>& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char byte : bytes) {
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
        return out;
    }

    // Fills `derived` with kLength bytes. An empty password is passed as "" so OpenSSL never
    // receives an empty view's pointer. Returns true only when OpenSSL reports success.
    bool derive(std::string_view password, const std::vector<unsigned char>& salt, std::vector<unsigned char>& derived)
    {
        derived.assign(PasswordHash::kLength, 0);
        return PKCS5_PBKDF2_HMAC(password.empty() ? "" : password.data(), static_cast<int>(password.size()), salt.data(),
                   static_cast<int>(salt.size()), PasswordHash::kIterations, EVP_sha256(), static_cast<int>(derived.size()),
                   derived.data())
            == 1;
    }

}

bool PasswordHash::matches(std::string_view password, std::string_view salt, std::string_view hash)
{
    const auto saltBytes = fromHex(salt);
    const auto expected = fromHex(hash);
    if (!saltBytes || !expected || expected->size() != kLength) {
        return false;
    }
    std::vector<unsigned char> derived;
    if (!derive(password, *saltBytes, derived)) {
        return false;
    }
    return CRYPTO_memcmp(derived.data(), expected->data(), derived.size()) == 0;
}

std::optional<PasswordHash::Stored> PasswordHash::make(std::string_view password)
{
    std::vector<unsigned char> salt(16);
    std::vector<unsigned char> derived;
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 || !derive(password, salt, derived)) {
        return std::nullopt;
    }
    return Stored { toHex(salt), toHex(derived) };
}

}
