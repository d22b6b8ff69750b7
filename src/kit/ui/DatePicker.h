#pragma once

#include "kit/ui/Control.h"

#include <optional>

namespace kit {

// A date wheel. Dates are seconds since 1970 (UTC); the screen formats
// them in the device's time zone.
class DatePicker : public Control {
public:
    enum class Mode { Time, Date, DateAndTime, CountDownTimer };

    explicit DatePicker(Rect frame = { 0, 0, 320, 216 });

    Mode mode() const { return mode_; }
    void setMode(Mode m) { mode_ = m; }
    double date() const { return date_; }
    // Code's change: clamped to the limits, no event.
    void setDate(double date, bool animated = false);
    const std::optional<double>& minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<double> d) { minimum_ = d; }
    const std::optional<double>& maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<double> d) { maximum_ = d; }

    // The user spins to a date: clamped, then ValueChanged.
    bool pick(double date);

    std::string typeName() const override { return "DatePicker"; }

protected:
    std::string describeDetails() const override;

private:
    double clamp(double d) const;

    Mode mode_ = Mode::DateAndTime;
    double date_ = 0;
    std::optional<double> minimum_;
    std::optional<double> maximum_;
};

}
