/*
 * Builds the per-seed name of the image-tap notification, posts it with the thumbnail itself as
 * object, and turns a received object back into an address. A thumbnail or a text may be that
 * object; an empty address counts as none.
 */
#include "reading/LKThumbViewWithDefault.h"

#include "kit/base/Localization.h"
#include "kit/base/NotificationCenter.h"

namespace cq {

std::string LKThumbViewWithDefault::tapNotificationName(unsigned seed)
{
    return kit::format("imageThumbnailClicked-%u", { kit::arg(seed) });
}

std::optional<std::string> LKThumbViewWithDefault::addressForTapObject(const kit::Value& object)
{
    std::optional<std::string> address;
    if (auto thumb = std::dynamic_pointer_cast<LKThumbViewWithDefault>(object.ref())) {
        address = thumb->defaultURL();
    } else if (object.isString()) {
        address = object.stringValue();
    }
    if (address && address->empty()) {
        address.reset();
    }
    return address;
}

void LKThumbViewWithDefault::postTap(unsigned seed)
{
    // Posting needs an owning pointer to the thumbnail; one not owned by a shared_ptr posts
    // nothing.
    auto self = std::static_pointer_cast<LKThumbViewWithDefault>(weak_from_this().lock());
    if (!self) return;
    kit::NotificationCenter::defaultCenter().post(tapNotificationName(seed), kit::Value(self));
}

}
