/*
 * Builds an unsent upload request for a picture by encoding it as PNG, writing the bytes to a
 * temporary file and attaching that file under the given part.
 */
#include "core/PictureUpload.h"

#include "kit/base/Log.h"
#include "kit/base/TemporaryFile.h"
#include "kit/ui/PhotoAlbum.h"

namespace cq {

std::shared_ptr<CQFormDataRequest> PictureUpload::pngRequest(std::string url, int mode, const kit::Image& image, std::string part,
    const std::string& pickedName)
{
    const auto png = image.pngData();
    if (!png) {
        kit::Log::error("A picture could not be encoded for upload.");
        return nullptr;
    }
    auto file = kit::TemporaryFile::write(*png, "image-", ".png");
    // A write failure returns null without a log line of its own.
    if (!file) {
        return nullptr;
    }
    auto request = CQFormDataRequest::requestWithURL(std::move(url));
    request->setMode(mode);
    request->setTimeOutSeconds(kTimeout);
    // An empty stem gives an empty file name rather than a bare ".png".
    const std::string stem = kit::PhotoAlbum::fileStem(pickedName);
    request->addTemporaryFile(std::move(part), std::move(file), stem.empty() ? std::string() : stem + ".png");
    return request;
}

}
