#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// MD5 (RFC 1321), computed here: OpenSSL may refuse it (a FIPS-only build),
// and the picture cache and the plug-ins' sign-in need its answer whatever
// the build.
class Md5 {
public:
    static std::array<std::uint8_t, 16> digest(std::string_view bytes);
    // 32 upper-case hexadecimal digits, in digest order.
    static std::string hexDigest(std::string_view bytes);
};

}
