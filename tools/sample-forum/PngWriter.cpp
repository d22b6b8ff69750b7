/*
 * Builds a minimal PNG in memory. encode prefixes each RGBA row with filter byte 0 and wraps the
 * rows in a zlib stream of stored deflate blocks, ended by their Adler-32. It then frames the
 * signature, IHDR, IDAT and IEND chunks, each closed by a CRC-32 from crc32.
 */
#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace sample {

namespace {

    // The standard reflected CRC-32 table, polynomial 0xEDB88320, built once on first use by the
    // static local's initializer.
    const std::array<std::uint32_t, 256>& crcTable()
    {
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> t {};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k) {
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                }
                t[n] = c;
            }
            return t;
        }();
        return table;
    }

    void appendBigEndian(std::string& out, std::uint32_t v)
    {
        out.push_back(static_cast<char>(v >> 24));
        out.push_back(static_cast<char>(v >> 16));
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v));
    }

    // The length field counts only the payload, while the CRC covers the four type bytes plus the
    // payload, as PNG requires.
    void appendChunk(std::string& out, const char type[4], const std::string& payload)
    {
        appendBigEndian(out, static_cast<std::uint32_t>(payload.size()));
        std::string typed(type, 4);
        typed += payload;
        out += typed;
        appendBigEndian(out,
            PngWriter::crc32(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size()));
    }

}

// Inverts the value before and after the table loop; passing an earlier result as crc continues it
// over more data.
std::uint32_t PngWriter::crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc)
{
    const auto& table = crcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// Adler-32 of the uncompressed rows, with both sums reduced modulo 65521 after each byte.
std::uint32_t PngWriter::adler32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string PngWriter::encode(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    // Throws std::invalid_argument unless both sizes are positive and rgba holds exactly
    // width*height*4 bytes.
    if (width <= 0 || height <= 0
        || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("PngWriter: pixel buffer does not match the size");
    }

    // Each row starts with filter type 0 (none).
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // For example, width 2 and height 1 give a stride of 8 and 9 raw bytes, counting the filter
    // byte.
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto* row = rgba.data() + stride * static_cast<std::size_t>(y);
        raw.insert(raw.end(), row, row + stride);
    }

    // A zlib stream of stored blocks of at most 65535 bytes each.
    std::string zlib;
    // 0x78 0x01 is a zlib header for deflate with a 32K window; its check bits make the pair a
    // multiple of 31.
    zlib.push_back(static_cast<char>(0x78));
    zlib.push_back(static_cast<char>(0x01));
    std::size_t offset = 0;
    // The do-while emits at least one block. Each block has a final-flag byte, LEN low byte then
    // high byte, and its one's complement NLEN. For example, 70000 raw bytes give blocks of 65535
    // and 4465, and only the second is flagged last.
    do {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        zlib.push_back(static_cast<char>(last ? 1 : 0));
        zlib.push_back(static_cast<char>(length & 0xFF));
        zlib.push_back(static_cast<char>(length >> 8));
        zlib.push_back(static_cast<char>(~length & 0xFF));
        zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
        zlib.append(reinterpret_cast<const char*>(raw.data() + offset), length);
        offset += length;
    } while (offset < raw.size());
    appendBigEndian(zlib, adler32(raw.data(), raw.size()));

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.push_back(8); // bit depth
    header.push_back(6); // colour type: RGBA
    header.push_back(0); // compression
    header.push_back(0); // filter
    header.push_back(0); // no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

}
