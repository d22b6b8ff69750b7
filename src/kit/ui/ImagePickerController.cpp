/*
 * Reports a pick or a cancel to a weakly held delegate, refusing a pick when the device lacks the
 * source, and fills an empty stack with the library list on load.
 */
#include "kit/ui/ImagePickerController.h"

#include "kit/base/Device.h"
#include "kit/ui/PhotoLibraryViewController.h"

namespace kit {

bool ImagePickerController::isSourceTypeAvailable(SourceType source)
{
    const Device& device = Device::current();
    // Camera needs a camera; both library sources need a photo library.
    return source == SourceType::Camera ? device.hasCamera : device.hasPhotoLibrary;
}

bool ImagePickerController::pick(const Image& original, std::optional<Image> edited, std::string fileName)
{
    if (!isSourceTypeAvailable(source_)) return false;
    // Keeps the picker alive while a delegate that dismisses it runs.
    auto keep = weak_from_this().lock();
    ImagePickerResult info { original, std::nullopt, std::move(fileName) };
    if (allowsEditing_) info.editedImage = edited ? std::move(edited) : std::optional<Image>(original);
    if (auto d = delegate_.lock()) d->imagePickerController(*this, info);
    return true;
}

void ImagePickerController::loadView()
{
    NavigationController::loadView();
    // Screens set before loading are kept.
    if (viewControllers().empty()) {
        auto self = std::static_pointer_cast<ImagePickerController>(selfController());
        setViewControllers({ std::make_shared<PhotoLibraryViewController>(self) }, false);
    }
}

void ImagePickerController::cancel()
{
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->imagePickerControllerDidCancel(*this);
}

}
