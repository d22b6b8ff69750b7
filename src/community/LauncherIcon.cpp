/*
 * Decodes capped icon bytes into a tile picture, refusing empty, oversized or undecodable input
 * and shrinking only pictures larger than 64 a side.
 */
#include "community/LauncherIcon.h"

#include "core/ScaleAndRotateImage.h"

namespace cq {

std::optional<kit::Image> LauncherIcon::fromBytes(const kit::Bytes& bytes)
{
    if (bytes.empty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    kit::ImageLimits limits;
    limits.maxBytes = kMaxBytes;
    limits.maxPixels = 2048u * 2048u;
    auto image = kit::Image::decode(bytes, limits);
    if (!image)
        return std::nullopt;
    if (image->width() > kSide || image->height() > kSide)
        return scaleAndRotateImage(*image, kSide);
    return image;
}

}
