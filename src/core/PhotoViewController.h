#pragma once

#include "core/MockPhotoSource.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/PhotoViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

// The photo browser behind "lk://photoView": every picture of a post list,
// opened at the one the user tapped, with a button to save the picture shown
// to the photo album.
class PhotoViewController : public kit::PhotoViewController, public kit::ActionSheetDelegate {
public:
    static constexpr int kSaveButtonIndex = 0;

    // Query: "photos" (dictionaries with "image", "imageThumbnail" and
    // "caption"), "default" (the "image" to open at) and "title".
    static std::shared_ptr<PhotoViewController> initWithQuery(const kit::Value& query);

    PhotoViewController();

    // The photos of a "photos" array, in order; entries that are not
    // dictionaries are skipped. `centerIndex` gets the position of the first
    // whose "image" equals `defaultImage`.
    static std::vector<std::shared_ptr<MockPhoto>> photosFromEntries(const kit::Value& entries,
        const kit::Value& defaultImage, std::optional<int>* centerIndex);
    // "<forum>/colloquo/image.php?w=<w>&h=<h>&url=" when the plug-in's
    // resizer is to be used: both size options non-zero, the remote
    // thumbnail preference on and a forum open.
    static std::optional<std::string> resizerPrefix();
    // The address through the resizer, unless it is empty or already goes
    // through it.
    static std::string resizedURL(const std::string& url, const std::optional<std::string>& prefix);
    // The name a saved photo keeps: the picture's name as the browser shows
    // it (kit::PhotoAlbum::pictureName, through the resizer too); empty when
    // its address names none.
    static std::string nameForSaving(const kit::Photo& photo);

    // The toolbar's leftmost button.
    const std::shared_ptr<kit::BarButtonItem>& actionButton() const { return actionButton_; }
    void actionPressed();
    // Fetches the centre photo's large version and saves it to the album.
    // Nothing is reported: a failure leaves the browser as it is.
    void saveCenterPhoto();

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void actionSheetDidDismissWithButtonIndex(kit::ActionSheet& sheet, int buttonIndex) override;

private:
    std::shared_ptr<kit::BarButtonItem> actionButton_;
};

}
