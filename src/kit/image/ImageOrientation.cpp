/*
 * Maps between EXIF orientation tags and ImageOrientation values, and tells which orientations
 * show the bitmap sideways.
 */
#include "kit/image/ImageOrientation.h"

namespace kit {

ImageOrientation imageOrientationFromExif(int tag)
{
    switch (tag) {
    case 2:
        return ImageOrientation::UpMirrored;
    case 3:
        return ImageOrientation::Down;
    case 4:
        return ImageOrientation::DownMirrored;
    case 5:
        return ImageOrientation::LeftMirrored;
    case 6:
        return ImageOrientation::Right;
    case 7:
        return ImageOrientation::RightMirrored;
    case 8:
        return ImageOrientation::Left;
    default:
        // Tag 1 and every unknown tag, such as 0 or 9, give Up.
        return ImageOrientation::Up;
    }
}

int exifFromImageOrientation(ImageOrientation orientation)
{
    switch (orientation) {
    case ImageOrientation::Up:
        return 1;
    case ImageOrientation::UpMirrored:
        return 2;
    case ImageOrientation::Down:
        return 3;
    case ImageOrientation::DownMirrored:
        return 4;
    case ImageOrientation::LeftMirrored:
        return 5;
    case ImageOrientation::Right:
        return 6;
    case ImageOrientation::RightMirrored:
        return 7;
    case ImageOrientation::Left:
        return 8;
    }
    // Reached only for a value outside the enumerators, such as one cast from an int; it maps to
    // tag 1.
    return 1;
}

bool swapsSides(ImageOrientation orientation)
{
    switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        // These four are EXIF tags 5 to 8, where width and height trade places.
        return true;
    default:
        return false;
    }
}

}
