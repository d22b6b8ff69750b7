#pragma once

#include "PngWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cqtest {

// A photo as the forums' photo threads hold them: a light upper half over a
// dark one, shaded left to right, so that a drawing of it shows both halves.
inline std::string sunsetPng(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), { std::uint8_t(y < height / 2 ? 250 : 20), std::uint8_t(x), 90, 255 });
    return sample::PngWriter::encode(width, height, rgba);
}

}
