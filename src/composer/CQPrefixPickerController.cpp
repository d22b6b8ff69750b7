/*
 * Builds the tablet's thread-prefix chooser. The wheel is made with the controller, so the
 * composer can fill and answer it before the view loads. The title, Done and the optional Cancel
 * are added only when the view loads. Both buttons just report to the weak delegate through
 * prefixDone, with true for Cancel, and a press does nothing once the delegate is gone.
 * setPrefixRequired must come before the view loads, since Cancel is made only then.
 */
#include "composer/CQPrefixPickerController.h"

#include "kit/base/Localization.h"
#include "kit/ui/Label.h"
#include "kit/ui/SegmentedControl.h"

namespace cq {

CQPrefixPickerController::CQPrefixPickerController()
    : pickerView_(std::make_shared<kit::PickerView>(kit::Rect { 0, 40, 325, 215 }))
{
    pickerView_->setShowsSelectionIndicator(true);
}

void CQPrefixPickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto root = view();

    titleLabel_ = std::make_shared<kit::Label>(kit::Rect { 5, 5, 325, 30 });
    titleLabel_->setTextAlignment(kit::TextAlignment::Center);
    titleLabel_->setFont(kit::Font::boldSystem(16));
    titleLabel_->setTextColor(kit::Color::white());
    titleLabel_->setBackgroundColor(kit::Color::clear());
    titleLabel_->setText(kit::localized("Choose a Thread Prefix"));
    root->addSubview(titleLabel_);

    // The controller must be held by a shared_ptr when its view loads, since the buttons' target
    // is this controller.
    auto self = std::static_pointer_cast<CQPrefixPickerController>(shared_from_this());
    done_ = kit::SegmentedControl::barButton(kit::localized("Done"), { 270, 5, 50, 30 }, kit::Color::blue());
    done_->addTarget(self, &CQPrefixPickerController::donePicker, kit::ControlEvent::ValueChanged);
    root->addSubview(done_);
    if (!prefixRequired_) {
        cancel_ = kit::SegmentedControl::barButton(kit::localized("Cancel"), { 10, 5, 50, 30 }, kit::Color::black());
        cancel_->addTarget(self, &CQPrefixPickerController::cancelPicker, kit::ControlEvent::ValueChanged);
        root->addSubview(cancel_);
    }
    root->addSubview(pickerView_);
}

void CQPrefixPickerController::donePicker()
{
    if (auto d = delegate_.lock()) {
        d->prefixDone(false);
    }
}

void CQPrefixPickerController::cancelPicker()
{
    if (auto d = delegate_.lock()) {
        d->prefixDone(true);
    }
}

}
