#pragma once

#include "kit/image/Image.h"

#include <optional>
#include <string>

namespace kit {

class ImagePickerController;

// What the user picked: the picture as taken, and the edited one when the
// picker allowed editing.
struct ImagePickerResult {
    Image originalImage;
    std::optional<Image> editedImage;
    // The file the picture came from (a library picture); empty for one
    // without (the camera's).
    std::string fileName;
};

// Every call is optional. The picker does not close itself: the delegate
// dismisses it (or its pop-over) in either call.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerController(ImagePickerController&, const ImagePickerResult& info) { (void)info; }
    virtual void imagePickerControllerDidCancel(ImagePickerController&) { }
};

}
