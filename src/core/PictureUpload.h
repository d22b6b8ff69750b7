#pragma once

#include "core/CQFormDataRequest.h"
#include "kit/image/Image.h"

#include <memory>
#include <string>

namespace cq {

// Uploads of avatars and album photos: the picture is encoded as PNG (drawn
// upright, with no metadata, so no camera data or location leaves the
// device), written to a temporary file of the private folder
// ("image-XXXXXX.png") and posted as a file part under the name of the file
// the user picked, where there was one. The request keeps the file until it
// and its repeat are done, then the file goes.
class PictureUpload {
public:
    static constexpr double kTimeout = 120;

    // A request to `url` with the tag and the picture under `part`, with the
    // upload time-out; not sent. Null when the picture cannot be encoded or
    // written.
    // `pickedName`: the picked file's name (its stem is kept, as a PNG).
    static std::shared_ptr<CQFormDataRequest> pngRequest(std::string url, int mode, const kit::Image& image, std::string part,
        const std::string& pickedName = {});
};

}
