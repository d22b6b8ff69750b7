#pragma once

namespace kit {

// The platform's eight picture orientations: how the stored bitmap must be
// turned to be seen upright.
enum class ImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// EXIF orientation tag (1..8) to the platform's orientation; any other tag
// value is Up.
ImageOrientation imageOrientationFromExif(int tag);
int exifFromImageOrientation(ImageOrientation orientation);
// Left, Right and their mirrors stand the bitmap on its side.
bool swapsSides(ImageOrientation orientation);

}
