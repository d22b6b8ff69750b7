/*
 * Flips the switch on a simulated flick, and describes it as on or off followed by the control's
 * details.
 */
#include "kit/ui/Switch.h"

namespace kit {

Switch::Switch(Rect frame)
    : Control(frame)
{
}

bool Switch::toggle()
{
    // A redraw is requested even when the flick is refused.
    setNeedsDisplay();
    if (!isEnabled() || isHiddenInTree()) return false;
    on_ = !on_;
    sendActionsForControlEvent(ControlEvent::ValueChanged);
    return true;
}

std::string Switch::describeDetails() const
{
    std::string s = on_ ? "on" : "off";
    if (auto c = Control::describeDetails(); !c.empty()) s += " " + c;
    return s;
}

}
