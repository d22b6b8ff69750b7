#pragma once

#include "kit/ui/StyledImageNode.h"

#include <cstdint>
#include <string>

namespace cq {

// A picture in a post body. It starts in the default box (180 points a side
// on the tablet, 90 on the phone) and, tapped, tells the screen whose seed
// it carries which picture to show: the full image's address when the
// thumbnail was mapped from it, else its own.
class LKStyledImageNode : public kit::StyledImageNode {
public:
    explicit LKStyledImageNode(std::string url = {});

    // The full image behind a thumbnail; empty unless mapped.
    const std::string& originalURL() const { return originalURL_; }
    void setOriginalURL(std::string url) { originalURL_ = std::move(url); }
    // Whether the markup gave the side (a positive number): the default box
    // only holds the place of a picture that comes without a size.
    bool widthGiven() const { return widthGiven_; }
    bool heightGiven() const { return heightGiven_; }
    void setGiven(bool width, bool height)
    {
        widthGiven_ = width;
        heightGiven_ = height;
    }
    // The seed of the screen that shows the text; 0 reaches no screen.
    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t seed) { seed_ = seed; }

    // Posts "imageThumbnailClicked-<seed>" with the address; nothing without a URL.
    void performDefaultAction() const override;

    std::string describeImage() const override;

private:
    std::string originalURL_;
    std::uint32_t seed_ = 0;
    bool widthGiven_ = false;
    bool heightGiven_ = false;
};

}
