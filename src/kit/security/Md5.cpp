#include "kit/security/Md5.h"

#include <memory>

#include <openssl/evp.h>

namespace kit {

namespace {
    struct ContextDeleter {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
}

std::array<std::uint8_t, 16> Md5::digest(std::string_view bytes)
{
    std::array<std::uint8_t, 16> out {};
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1 || length != out.size()) {
        // OpenSSL without MD5 (a FIPS-only build) cannot answer.
        out.fill(0);
    }
    return out;
}

std::string Md5::hexDigest(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : digest(bytes)) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

}
