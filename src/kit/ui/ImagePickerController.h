#pragma once

#include "kit/ui/ImagePickerControllerDelegate.h"
#include "kit/ui/NavigationController.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {

// The platform's picture picker: the camera or the photo library, with or
// without editing. Like the platform's, it is a navigation controller; its
// first screen lists the photo library (PhotoLibraryViewController), the
// saved-photos folder here. The user's choice arrives through pick() or
// cancel(), from that list or from a test.
class ImagePickerController : public NavigationController {
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

    // What the device offers (Device::current()).
    static bool isSourceTypeAvailable(SourceType source);

    SourceType sourceType() const { return source_; }
    void setSourceType(SourceType source) { source_ = source; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }

    std::weak_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }

    // The user's choice, with the file it came from when there is one. With
    // editing allowed and no edit made, the edited picture is the original. Refused (false) when the source is not
    // available on the device.
    bool pick(const Image& original, std::optional<Image> edited = std::nullopt, std::string fileName = {});
    void cancel();

    // Puts the library list at the root.
    void loadView() override;

    std::string typeName() const override { return "ImagePickerController"; }

private:
    SourceType source_ = SourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}
