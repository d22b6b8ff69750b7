#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// Writes RGBA pictures as PNG files without a compression library: the image
// data goes into stored (uncompressed) deflate blocks. The sample pictures are
// tiny, so the size does not matter, and the server needs no zlib of its own.
class PngWriter {
public:
    // `rgba` holds width * height * 4 bytes, row by row from the top.
    static std::string encode(int width, int height, const std::vector<std::uint8_t>& rgba);

    static std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
    static std::uint32_t adler32(const std::uint8_t* data, std::size_t size);
};

}
