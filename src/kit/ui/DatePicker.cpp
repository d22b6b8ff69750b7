/*
 * Keeps a picker's date inside its optional limits; a code-set date only marks a redraw, while a
 * user pick also sends ValueChanged.
 */
#include "kit/ui/DatePicker.h"

namespace kit {

DatePicker::DatePicker(Rect frame)
    : Control(frame)
{
}

double DatePicker::clamp(double d) const
{
    // When the minimum exceeds the maximum, the maximum wins: with 100 and 50, any date ends as
    // 50.
    if (minimum_ && d < *minimum_) d = *minimum_;
    if (maximum_ && d > *maximum_) d = *maximum_;
    return d;
}

void DatePicker::setDate(double date, bool)
{
    setNeedsDisplay();
    date_ = clamp(date);
}

bool DatePicker::pick(double date)
{
    if (!isEnabled() || isHiddenInTree()) return false;
    date_ = clamp(date);
    sendActionsForControlEvent(ControlEvent::ValueChanged);
    return true;
}

std::string DatePicker::describeDetails() const
{
    return "date=" + formatNumber(date_);
}

}
