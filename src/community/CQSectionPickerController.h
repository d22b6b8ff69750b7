#pragma once

#include "community/CQSectionPickerDelegate.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/ViewController.h"

#include <memory>

namespace cq {

// The news section picker: a wheel under a bar with "Cancel", the title
// and "Done". Whoever shows it serves the wheel's rows.
class CQSectionPickerController : public kit::ViewController {
public:
    CQSectionPickerController();

    const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }
    // The row the wheel shows when the view loads; -1 for none.
    int defaultRow() const { return defaultRow_; }
    void setDefaultRow(int row) { defaultRow_ = row; }
    std::shared_ptr<CQSectionPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CQSectionPickerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<kit::SegmentedControl>& doneButton() const { return done_; }
    const std::shared_ptr<kit::SegmentedControl>& cancelButton() const { return cancel_; }

    void donePicker();
    void cancelPicker();

    void loadView() override;
    std::string typeName() const override { return "CQSectionPickerController"; }

private:
    std::shared_ptr<kit::PickerView> pickerView_;
    std::shared_ptr<kit::SegmentedControl> done_;
    std::shared_ptr<kit::SegmentedControl> cancel_;
    int defaultRow_ = -1;
    std::weak_ptr<CQSectionPickerDelegate> delegate_;
};

}
