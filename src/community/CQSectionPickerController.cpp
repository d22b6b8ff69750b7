/*
 * Builds the section picker's screen (a centred bold white title, a "Done" and a "Cancel" bar
 * button and the wheel) and reports how it closed to the delegate. The wheel is made in the
 * constructor, before the view exists, so whoever shows the picker can wire its rows and set the
 * default row first. loadView selects that row once the wheel is in the view. Done reports
 * sectionDone(false) and Cancel reports sectionDone(true).
 */
#include "community/CQSectionPickerController.h"

#include "kit/base/Localization.h"
#include "kit/ui/Label.h"

namespace cq {

CQSectionPickerController::CQSectionPickerController()
    : pickerView_(std::make_shared<kit::PickerView>(kit::Rect { 0, 40, 325, 215 }))
{
    pickerView_->setShowsSelectionIndicator(true);
}

void CQSectionPickerController::loadView()
{
    kit::ViewController::loadView();
    auto root = view();
    auto self = std::static_pointer_cast<CQSectionPickerController>(selfController());

    auto title = std::make_shared<kit::Label>(kit::Rect { 5, 5, 325, 30 });
    title->setText(kit::localized("Choose a Section"));
    title->setTextAlignment(kit::TextAlignment::Center);
    title->setFont(kit::Font::boldSystem(16));
    title->setTextColor(kit::Color::whiteColor());
    title->setBackgroundColor(kit::Color::clear());
    root->addSubview(title);

    // Each button is a one-segment bar control that calls its method on a value change. The lambda
    // captures root and self by reference, so it is used only inside this call.
    auto segment = [&](const char* text, kit::Rect frame, kit::Color tint, void (CQSectionPickerController::*method)()) {
        auto control = kit::SegmentedControl::barButton(kit::localized(text), frame, tint);
        control->addTarget(self, method, kit::ControlEvent::ValueChanged);
        root->addSubview(control);
        return control;
    };
    done_ = segment("Done", { 270, 5, 50, 30 }, kit::Color::blue(), &CQSectionPickerController::donePicker);
    cancel_ = segment("Cancel", { 10, 5, 50, 30 }, kit::Color::black(), &CQSectionPickerController::cancelPicker);

    root->addSubview(pickerView_);
    // -1 skips the selection; any other row is selected in component 0 without animation.
    if (defaultRow_ != -1)
        pickerView_->selectRow(defaultRow_, 0, false);
}

void CQSectionPickerController::donePicker()
{
    // The delegate is held weakly, so once it is gone a tap does nothing.
    if (auto d = delegate())
        d->sectionDone(false);
}

void CQSectionPickerController::cancelPicker()
{
    if (auto d = delegate())
        d->sectionDone(true);
}

}
