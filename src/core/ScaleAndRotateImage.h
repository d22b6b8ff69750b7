#pragma once

#include "kit/image/Image.h"

namespace cq {

// Pictures from the camera or the photo library before they are uploaded or
// stored: drawn upright (orientation Up) with the longer side brought down to
// `maxSide` pixels, keeping the aspect ratio. A picture whose sides are both
// below the cap is handed back as it is, orientation included, so small
// pictures are never redrawn; one whose longer side equals the cap is still
// turned upright.
kit::Image scaleAndRotateImage(const kit::Image& image, int maxSide);

// The cap for post attachments and album photos by the image-quality
// preference: 1 -> 320, 3 -> 800, 4 -> 1024, 5 -> 1200, anything else -> 640.
int imageQualityMaxSide(int quality);

// The cap for an avatar: the smaller of the sides the forum allows, or 80
// when the forum allows none.
int avatarMaxSide(int avatarWidth, int avatarHeight);

}
