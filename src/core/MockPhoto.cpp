/*
 * Builds a photo from its two addresses and answers each requested version with one of them;
 * thumbnails reuse the small address.
 */
#include "core/MockPhoto.h"

namespace cq {

MockPhoto::MockPhoto(std::string URL, std::string smallURL, kit::Size size, std::string caption)
    : URL_(std::move(URL))
    , smallURL_(std::move(smallURL))
    , size_(size)
    , caption_(std::move(caption))
{
}

std::string MockPhoto::urlForVersion(kit::PhotoVersion version) const
{
    switch (version) {
    case kit::PhotoVersion::Large:
    case kit::PhotoVersion::Medium:
        return URL_;
    case kit::PhotoVersion::Small:
        return smallURL_;
    case kit::PhotoVersion::Thumbnail:
        return thumbURL();
    case kit::PhotoVersion::None:
        break;
    }
    // None, or any value outside the listed versions, gives an empty address.
    return {};
}

}
