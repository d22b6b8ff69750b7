#pragma once

#include "kit/ui/PickerView.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <string>

namespace kit {
class Label;
class SegmentedControl;
}

namespace cq {

class CQPrefixPickerDelegate {
public:
    virtual ~CQPrefixPickerDelegate() = default;
    // Done (false) or Cancel (true) was pressed.
    virtual void prefixDone(bool cancelled) = 0;
};

// The tablet's thread-prefix chooser, shown in a pop-over by the composer:
// a title, "Done", "Cancel" unless a prefix is required, and the wheel, which
// the composer fills and answers.
class CQPrefixPickerController : public kit::ViewController {
public:
    CQPrefixPickerController();

    const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }
    std::weak_ptr<CQPrefixPickerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<CQPrefixPickerDelegate> d) { delegate_ = std::move(d); }
    bool prefixRequired() const { return prefixRequired_; }
    void setPrefixRequired(bool on) { prefixRequired_ = on; }

    const std::shared_ptr<kit::SegmentedControl>& doneControl() const { return done_; }
    // Null when a prefix is required.
    const std::shared_ptr<kit::SegmentedControl>& cancelControl() const { return cancel_; }

    void donePicker();
    void cancelPicker();

    void viewDidLoad() override;
    std::string typeName() const override { return "CQPrefixPickerController"; }

private:
    std::shared_ptr<kit::PickerView> pickerView_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::SegmentedControl> done_;
    std::shared_ptr<kit::SegmentedControl> cancel_;
    std::weak_ptr<CQPrefixPickerDelegate> delegate_;
    bool prefixRequired_ = false;
};

}
