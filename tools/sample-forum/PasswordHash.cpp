#include "PasswordHash.h"

#include "kit/base/Text.h"

#include <optional>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace sample {

namespace {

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

}

bool PasswordHash::matches(std::string_view password, std::string_view salt, std::string_view hash)
{
    const auto saltBytes = fromHex(salt);
    const auto expected = fromHex(hash);
    if (!saltBytes || !expected || expected->size() != kLength) {
        return false;
    }
    std::vector<unsigned char> derived(kLength);
    if (PKCS5_PBKDF2_HMAC(password.empty() ? "" : password.data(), static_cast<int>(password.size()), saltBytes->data(),
            static_cast<int>(saltBytes->size()), kIterations, EVP_sha256(), static_cast<int>(derived.size()), derived.data())
        != 1) {
        return false;
    }
    return CRYPTO_memcmp(derived.data(), expected->data(), derived.size()) == 0;
}

}
