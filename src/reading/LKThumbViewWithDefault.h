#pragma once

#include "kit/base/Value.h"
#include "kit/ui/ThumbView.h"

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
    // The address a tap's notification object leads to: a thumbnail's
    // full-size address, or the object itself when it is a text. Nothing for
    // a thumbnail without one, an empty text or any other object.
    static std::optional<std::string> addressForTapObject(const kit::Value& object);

    using kit::ThumbView::ThumbView;

    // The full-size picture's address; may be absent.
    const std::optional<std::string>& defaultURL() const { return defaultURL_; }
    void setDefaultURL(std::optional<std::string> url) { defaultURL_ = std::move(url); }

    // Tells the screen of the text with this seed that the thumbnail was
    // tapped, with the thumbnail as the notification's object.
    void postTap(unsigned seed);

    std::string typeName() const override { return "LKThumbViewWithDefault"; }

private:
    std::optional<std::string> defaultURL_;
};

}
