#include "core/ScaleAndRotateImage.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"

#include <algorithm>

namespace cq {

namespace {

    bool knownOrientation(kit::ImageOrientation orientation)
    {
        const int value = static_cast<int>(orientation);
        return value >= static_cast<int>(kit::ImageOrientation::Up)
            && value <= static_cast<int>(kit::ImageOrientation::RightMirrored);
    }

}

kit::Image scaleAndRotateImage(const kit::Image& image, int maxSide)
{
    if (image.width() < maxSide && image.height() < maxSide) {
        return image;
    }
    if (!knownOrientation(image.orientation())) {
        // The picture cannot be turned without knowing how; it still gets
        // its cap rather than stopping the upload.
        kit::Log::error(kit::format("Invalid image orientation %d; the picture is used as stored.",
            { kit::arg(static_cast<int>(image.orientation())) }));
        return image.withOrientation(kit::ImageOrientation::Up).cappedTo(maxSide);
    }
    // Scaled on the stored axes first, so that only the small bitmap is turned.
    return image.cappedTo(maxSide).upright();
}

int imageQualityMaxSide(int quality)
{
    switch (quality) {
    case 1:
        return 320;
    case 3:
        return 800;
    case 4:
        return 1024;
    case 5:
        return 1200;
    default:
        return 640;
    }
}

int avatarMaxSide(int avatarWidth, int avatarHeight)
{
    const int side = std::min(avatarWidth, avatarHeight);
    return side < 1 ? 80 : side;
}

}
