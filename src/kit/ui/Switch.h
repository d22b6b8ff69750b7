#pragma once

#include "kit/ui/Control.h"

namespace kit {

// An on/off switch. Code changes send nothing; the user's toggle sends ValueChanged.
class Switch : public Control {
public:
    explicit Switch(Rect frame = { 0, 0, 94, 27 });

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false)
    {
        (void)animated;
        if (on == on_) return;
        on_ = on;
        setNeedsDisplay();
    }
    // Simulates the user's flick; false when disabled or hidden.
    bool toggle();

    Size sizeThatFits(Size) const override { return { 94, 27 }; }
    std::string typeName() const override { return "Switch"; }

protected:
    std::string describeDetails() const override;

private:
    bool on_ = false;
};

}
