/*
 * Computes the MD5 digest of a whole byte string in one call. Full 64-byte blocks go straight to
 * processBlock, the remainder is padded into one or two more blocks, and the four state words are
 * written out low byte first. hexDigest turns the 16 bytes into 32 upper-case hex digits.
 */
#include "kit/security/Md5.h"

#include <cmath>
#include <cstring>

namespace kit {

namespace {

    // The sine table of RFC 1321: the integer part of 2^32 * |sin(i + 1)|.
    const std::array<std::uint32_t, 64>& sineTable()
    {
        // The table is built once, on the first call, as a function-local static.
        static const std::array<std::uint32_t, 64> table = [] {
            std::array<std::uint32_t, 64> t {};
            for (std::size_t i = 0; i < t.size(); ++i) {
                t[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
            }
            return t;
        }();
        return table;
    }

    constexpr std::uint32_t kShifts[64] = {
        7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
        5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
    };

    // The shift amounts used here always lie between 4 and 23, so a shift by 32 never occurs.
    std::uint32_t rotateLeft(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

    void processBlock(std::array<std::uint32_t, 4>& state, const std::uint8_t* block)
    {
        std::uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            // Words are read low byte first whatever the host's byte order, so bytes 01 02 03 04
            // give 0x04030201.
            m[i] = std::uint32_t(block[i * 4]) | (std::uint32_t(block[i * 4 + 1]) << 8) | (std::uint32_t(block[i * 4 + 2]) << 16)
                | (std::uint32_t(block[i * 4 + 3]) << 24);
        }
        const auto& k = sineTable();
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        for (std::uint32_t i = 0; i < 64; ++i) {
            std::uint32_t f;
            std::uint32_t g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                // Each 16-step round uses its own mixing function and its own order of message
                // words. Step 17, for example, reads word (5*17+1)%16 = 6.
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const std::uint32_t next = b + rotateLeft(a + f + k[i] + m[g], kShifts[i]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

}

std::array<std::uint8_t, 16> Md5::digest(std::string_view bytes)
{
    std::array<std::uint32_t, 4> state { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // An input of 100 bytes gives whole = 64 and rest = 36.
    std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t offset = 0; offset < whole; offset += 64) {
        processBlock(state, data + offset);
    }
    // The rest, a 1 bit, zeros, and the length in bits, in one or two blocks.
    std::uint8_t tail[128] = {};
    const std::size_t rest = bytes.size() - whole;
    // When there is no rest, an empty input's data pointer is never passed to memcpy.
    if (rest > 0) {
        std::memcpy(tail, data + whole, rest);
    }
    tail[rest] = 0x80;
    // From 56 bytes of rest there is no room for both the marker and the 8-byte length. A rest of
    // 36 takes one block with the length at bytes 56 to 63. A rest of 60 takes two blocks, with
    // the length at bytes 120 to 127.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) {
        tail[tailSize - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (std::size_t offset = 0; offset < tailSize; offset += 64) {
        processBlock(state, tail + offset);
    }
    std::array<std::uint8_t, 16> out {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[i * 4 + j] = static_cast<std::uint8_t>(state[i] >> (8 * j));
        }
    }
    return out;
}

std::string Md5::hexDigest(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : digest(bytes)) {
        // The high nibble comes first, so 0x3F gives "3F".
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

}
