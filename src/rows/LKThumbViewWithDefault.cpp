/*
 * Routes a thumbnail tap to the screen that owns it. postTap posts a notification named with the
 * screen's seed and carries the thumbnail as its object. The screen turns that object into an
 * address and a photo-browser query. photoBrowserQuery prefers the thumbnail's own photo list and
 * writes the tapped address in the form the list's entries use.
 */
#include "rows/LKThumbViewWithDefault.h"

#include "core/StringDecode.h"
#include "kit/base/Localization.h"
#include "kit/base/NotificationCenter.h"

#include <algorithm>
#include <random>

namespace cq {

std::string LKThumbViewWithDefault::tapNotificationName(unsigned seed)
{
    // Example: seed 42 gives "imageThumbnailClicked-42".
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
    // An empty address counts as none, so callers only need to check whether one is present.
    if (address && address->empty()) {
        address.reset();
    }
    return address;
}

std::optional<kit::Value> LKThumbViewWithDefault::photoBrowserQuery(const kit::Value& object, const kit::Value& photos)
{
    auto query = kit::Value::object();
    const auto thumbnail = object.refAs<LKThumbViewWithDefault>();
    // The thumbnail's own list is used only when it is a non-empty array; otherwise the caller's
    // photos are used.
    const bool ownPhotos = thumbnail && thumbnail->photos().isArray() && !thumbnail->photos().items().empty();
    query.set("photos", ownPhotos ? thumbnail->photos() : photos);
    // An object that is neither a thumbnail nor text gets a query with photos but no default.
    if (thumbnail || object.isString()) {
        const auto address = addressForTapObject(object);
        if (!address) {
            return std::nullopt;
        }
        // The browser's entries hold the escaped address of a picture whose
        // address had to be escaped.
        std::string shown = *address;
        const auto& entries = query["photos"].items();
        const auto holds = [&entries](const std::string& url) {
            return std::any_of(entries.begin(), entries.end(), [&url](const auto& p) { return p["image"].stringValue() == url; });
        };
        // The address is switched to its escaped form only when the raw form matches no entry and
        // the escaped form does; when neither matches, the raw address is kept.
        if (!holds(shown) && holds(escapeURLCharacters(shown))) {
            shown = escapeURLCharacters(shown);
        }
        query.set("default", shown);
    }
    return query;
}

std::uint32_t LKThumbViewWithDefault::newSeed()
{
    std::random_device device;
    std::uint32_t seed = 0;
    // A zero is drawn again, because 0 is the seed whose taps reach no screen.
    while (seed == 0) {
        seed = device();
    }
    return seed;
}

void LKThumbViewWithDefault::postTap(unsigned seed)
{
    auto self = std::static_pointer_cast<LKThumbViewWithDefault>(weak_from_this().lock());
    // A thumbnail that is not owned by a shared_ptr posts nothing.
    if (!self) return;
    kit::NotificationCenter::defaultCenter().post(tapNotificationName(seed), kit::Value(self));
}

}
