#pragma once

#include "kit/image/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/PostControllerDelegate.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

class ProfilePhotosPhotosViewController;

// A picked picture before it is uploaded to an album: the picture, its
// caption and a toolbar with Cancel, Edit Caption and Upload.
class ProfilePhotosPhotosPreviewViewController : public kit::ViewController, public kit::PostControllerDelegate {
public:
    ProfilePhotosPhotosPreviewViewController();

    const std::string& caption() const { return caption_; }
    const std::optional<kit::Image>& image() const { return image_; }
    // Builds the view around the picture.
    void setImage(const kit::Image& image);
    // The album screen that receives the upload; held weakly.
    std::shared_ptr<ProfilePhotosPhotosViewController> profilePhotosPhotosViewController() const { return receiver_.lock(); }
    void setProfilePhotosPhotosViewController(std::weak_ptr<ProfilePhotosPhotosViewController> receiver) { receiver_ = std::move(receiver); }

    const std::shared_ptr<kit::Label>& captionLabel() const { return captionLabel_; }
    const std::shared_ptr<kit::Toolbar>& toolbar() const { return toolbar_; }

    void showCaptionEditor();
    void cancelPressed();
    void uploadPressed();

    void postController(kit::PostController& editor, const std::string& text, const std::shared_ptr<kit::Object>& result) override;

    std::string typeName() const override { return "ProfilePhotosPhotosPreviewViewController"; }

private:
    std::shared_ptr<ProfilePhotosPhotosPreviewViewController> self();

    std::string caption_;
    std::optional<kit::Image> image_;
    std::weak_ptr<ProfilePhotosPhotosViewController> receiver_;
    std::shared_ptr<kit::ImageView> imageView_;
    std::shared_ptr<kit::Label> captionLabel_;
    std::shared_ptr<kit::Toolbar> toolbar_;
};

}
