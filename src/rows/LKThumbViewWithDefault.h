#pragma once

#include "kit/base/Value.h"
#include "kit/ui/ThumbView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cq {

// The thumbnail of a post's picture attachment. It shows the small picture
// and carries the full-size picture's address for the photo browser.
class LKThumbViewWithDefault : public kit::ThumbView {
public:
    // The name of the image-tap notification of the text with this seed.
    static std::string tapNotificationName(unsigned seed);
    // A random seed for a screen's texts, never 0 (the seed of smileys,
    // whose taps reach no screen).
    static std::uint32_t newSeed();
    // The address a tap's notification object leads to: a thumbnail's
    // full-size address, or the object itself when it is a text. Nothing for
    // a thumbnail without one, an empty text or any other object.
    static std::optional<std::string> addressForTapObject(const kit::Value& object);
    // The photo browser's query ("lk://photoView") for a tap on a screen
    // whose pictures are `photos`: {"photos", "default": the tapped picture
    // as the entries hold it}. A thumbnail that carries its post's pictures
    // opens among those instead. Nothing for a thumbnail without an address.
    static std::optional<kit::Value> photoBrowserQuery(const kit::Value& object, const kit::Value& photos);

    using kit::ThumbView::ThumbView;

    // The full-size picture's address; may be absent.
    const std::optional<std::string>& defaultURL() const { return defaultURL_; }
    void setDefaultURL(std::optional<std::string> url) { defaultURL_ = std::move(url); }
    // The attachments of its post as photo-browser entries ({"imageThumbnail",
    // "image", "caption"}). A page may hold the same address in several posts,
    // so only the post's own list leads to this picture and its poster.
    const kit::Value& photos() const { return photos_; }
    void setPhotos(kit::Value photos) { photos_ = std::move(photos); }

    // Tells the screen of the text with this seed that the thumbnail was
    // tapped, with the thumbnail as the notification's object.
    void postTap(unsigned seed);

    std::string typeName() const override { return "LKThumbViewWithDefault"; }

private:
    std::optional<std::string> defaultURL_;
    kit::Value photos_;
};

}
