/*
 * Encodes bytes to padded standard Base64, and decodes it back in a strict way and in a lenient
 * way. A compile-time table maps each byte value to its 6-bit value, or to -1 when it is not in
 * the alphabet. Both decoders feed the valid sextets into a Decoder, which packs each four sextets
 * into three bytes. On finish, the Decoder turns a trailing group of two or three sextets into one
 * or two bytes. The strict decoder checks padding and stray characters before it finishes; the
 * lenient one drops whatever is outside the alphabet and stops at the first "=".
 */
#include "kit/base/Base64.h"

#include <array>
#include <cstdint>

namespace kit {

namespace {

    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // Every entry starts at -1, so any byte outside the 64-character alphabet, including every
    // byte above 127, reads as invalid.
    constexpr std::array<std::int8_t, 256> makeSextets()
    {
        std::array<std::int8_t, 256> table {};
        for (auto& entry : table) {
            entry = -1;
        }
        for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
            table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
        }
        return table;
    }

    constexpr auto kSextets = makeSextets();

    // Collects sextets into bytes; a final partial group of two or three
    // sextets gives the one or two bytes it completes.
    class Decoder {
    public:
        // Reserves three bytes per four characters, rounded up; skipped characters only make the
        // reserve larger than needed.
        explicit Decoder(std::size_t textSize) { out_.reserve((textSize + 3) / 4 * 3); }
        void add(std::uint32_t sextet)
        {
            // group_ never holds more than 24 bits, because it is reset after each fourth sextet.
            group_ = (group_ << 6) | sextet;
            ++symbols_;
            if (++filled_ == 4) {
                out_.push_back(static_cast<std::uint8_t>(group_ >> 16));
                out_.push_back(static_cast<std::uint8_t>(group_ >> 8));
                out_.push_back(static_cast<std::uint8_t>(group_));
                group_ = 0;
                filled_ = 0;
            }
        }
        int filled() const { return filled_; }
        std::size_t symbols() const { return symbols_; }
        Bytes finish()
        {
            // Two sextets hold 12 bits, and the top 8 of them make one byte. Example: "QQ" gives
            // sextets 16 and 16, so the group is 1040, and 1040 >> 4 = 65, the byte 'A'. A single
            // leftover sextet adds nothing.
            if (filled_ == 2) {
                out_.push_back(static_cast<std::uint8_t>(group_ >> 4));
            } else if (filled_ == 3) {
                // Three sextets hold 18 bits: the top 16 make two bytes, and the low 2 bits are
                // dropped.
                out_.push_back(static_cast<std::uint8_t>(group_ >> 10));
                out_.push_back(static_cast<std::uint8_t>(group_ >> 2));
            }
            return std::move(out_);
        }

    private:
        Bytes out_;
        std::uint32_t group_ = 0;
        int filled_ = 0;
        std::size_t symbols_ = 0;
    };

}

std::string base64Encode(std::span<const std::uint8_t> data)
{
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Packs three bytes into 24 bits and writes four 6-bit indices, highest first.
        const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // Example: the single byte 0x4D gives n = 0x4D0000, so the sextets are 19 and 16, and the
        // output is "TQ==".
        const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (rest == 2 ? std::uint32_t(data[i + 1]) << 8 : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    Decoder decoder(text.size());
    std::size_t padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::int8_t sextet = kSextets[static_cast<unsigned char>(c)];
        if (sextet < 0 || padding > 0) {
            return std::nullopt; // a foreign character, or data after padding
        }
        decoder.add(static_cast<std::uint32_t>(sextet));
    }
    // A group of one symbol carries no whole byte; more than two "=" never occurs.
    if (decoder.filled() == 1 || padding > 2 || (padding > 0 && (decoder.symbols() + padding) % 4 != 0)) {
        // When padding is present, the symbols and "=" together must fill whole groups of four:
        // "QQ=" fails with a count of 3, while "QQ==" and "QQ" both pass.
        return std::nullopt;
    }
    return decoder.finish();
}

Bytes base64DecodeLenient(std::string_view text)
{
    Decoder decoder(text.size());
    for (char c : text) {
        // Everything after the first "=" is dropped, even more valid data.
        if (c == '=') {
            break;
        }
        const std::int8_t sextet = kSextets[static_cast<unsigned char>(c)];
        // Characters outside the alphabet, whitespace and line breaks included, are skipped
        // without error.
        if (sextet >= 0) {
            decoder.add(static_cast<std::uint32_t>(sextet));
        }
    }
    // Unlike the strict decoder, a lone leftover sextet simply yields no byte instead of failing.
    return decoder.finish();
}

}
