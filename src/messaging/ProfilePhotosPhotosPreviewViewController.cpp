/*
 * Shows a picked picture full screen and hands it, with a caption the user may edit, to the album
 * screen for upload. setImage does all the layout: it clears the root view, then stacks the
 * picture, a one-row caption strip and a one-row toolbar from top to bottom. Edit Caption opens a
 * post editor, and the editor returns its text through postController, which replaces the caption.
 * Cancel and Upload both dismiss the preview. Upload then passes the stored picture and caption to
 * the receiver's doImageUpload, but only if the receiver still exists.
 */
#include "messaging/ProfilePhotosPhotosPreviewViewController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/PostController.h"
#include "messaging/ProfilePhotosPhotosViewController.h"

namespace cq {

namespace {

// One toolkit default row.
constexpr double kStripHeight = 44;

}

ProfilePhotosPhotosPreviewViewController::ProfilePhotosPhotosPreviewViewController() = default;

// Casts the shared controller handle to this type. The toolbar targets and the caption editor's
// delegate take it.
std::shared_ptr<ProfilePhotosPhotosPreviewViewController> ProfilePhotosPhotosPreviewViewController::self()
{
    return std::static_pointer_cast<ProfilePhotosPhotosPreviewViewController>(selfController());
}

void ProfilePhotosPhotosPreviewViewController::setImage(const kit::Image& image)
{
    image_ = image;
    auto root = view();
    // The subview list is copied first, so removing views does not change the list being walked. A
    // second call therefore replaces the earlier layout instead of stacking a new one on top.
    for (const auto& old : std::vector<std::shared_ptr<kit::View>>(root->subviews()))
        old->removeFromSuperview();
    root->setBackgroundColor(kit::Color::black());
    const auto size = kit::Device::current().screenSize();
    const double width = size.width;
    const double height = size.height;

    // The picture gets the screen minus the two strips, floored at zero. On a screen 480 points
    // high it is 392 high, the caption strip starts at 392 and the toolbar at 436.
    imageView_ = std::make_shared<kit::ImageView>(kit::Rect { 0, 0, width, std::max(0.0, height - 2 * kStripHeight) });
    imageView_->setContentMode(kit::ContentMode::AspectFit);
    imageView_->setImage(image);
    root->addSubview(imageView_);

    // The caption strip sits directly above the toolbar. It shows whatever caption_ holds at this
    // moment.
    captionLabel_ = std::make_shared<kit::Label>(kit::Rect { 0, height - 2 * kStripHeight, width, kStripHeight });
    captionLabel_->setBackgroundColor(kit::Color::black());
    captionLabel_->setTextColor(kit::Color::white());
    captionLabel_->setTextAlignment(kit::TextAlignment::Center);
    captionLabel_->setFont(kit::Font::boldSystem(kit::Device::current().isTablet() ? 20 : 14));
    captionLabel_->setAdjustsFontSizeToFitWidth(true);
    captionLabel_->setShadowColor(kit::Color::white(0, 0.35));
    captionLabel_->setShadowOffset({ 2, 2 });
    captionLabel_->setText(caption_);
    root->addSubview(captionLabel_);

    auto me = self();
    auto cancel = kit::BarButtonItem::withTitle(kit::localized("Cancel"), kit::BarButtonItem::Style::Bordered);
    cancel->setTarget(me, &ProfilePhotosPhotosPreviewViewController::cancelPressed);
    auto edit = kit::BarButtonItem::withTitle(kit::localized("Edit Caption"), kit::BarButtonItem::Style::Bordered);
    edit->setTarget(me, &ProfilePhotosPhotosPreviewViewController::showCaptionEditor);
    auto upload = kit::BarButtonItem::withTitle(kit::localized("Upload"), kit::BarButtonItem::Style::Done);
    upload->setTarget(me, &ProfilePhotosPhotosPreviewViewController::uploadPressed);
    toolbar_ = std::make_shared<kit::Toolbar>(kit::Rect { 0, height - kStripHeight, width, kStripHeight });
    toolbar_->setBarStyle(kit::Toolbar::BarStyle::Black);
    toolbar_->setTranslucent(false);
    toolbar_->setTintColor(std::nullopt);
    // The flexible spaces push Cancel to the left edge, Upload to the right edge and Edit Caption
    // to the middle.
    toolbar_->setItems({ cancel, kit::BarButtonItem::flexibleSpace(), edit, kit::BarButtonItem::flexibleSpace(), upload });
    root->addSubview(toolbar_);
}

void ProfilePhotosPhotosPreviewViewController::showCaptionEditor()
{
    auto editor = std::make_shared<kit::PostController>();
    editor->setText(caption_);
    editor->setDelegate(self());
    // The edited text comes back through postController below.
    presentModalViewController(editor, true);
}

void ProfilePhotosPhotosPreviewViewController::postController(kit::PostController&, const std::string& text, const std::shared_ptr<kit::Object>&)
{
    // If setImage has not run yet, there is no label, and only the stored caption changes.
    // setImage puts that caption on the label when it builds the view.
    caption_ = text;
    if (captionLabel_)
        captionLabel_->setText(caption_);
}

void ProfilePhotosPhotosPreviewViewController::cancelPressed()
{
    dismissModalViewController(true);
}

void ProfilePhotosPhotosPreviewViewController::uploadPressed()
{
    // keep holds a strong reference to this controller across the dismissal, so image_ and
    // caption_ can still be read after it.
    auto keep = self();
    // The receiver is locked before the dismissal. The upload is skipped if the album screen is
    // gone or no picture was ever set.
    auto receiver = receiver_.lock();
    dismissModalViewController(true);
    if (receiver && image_)
        receiver->doImageUpload(*image_, caption_);
}

}
