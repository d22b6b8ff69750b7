#pragma once

#include "kit/ui/Control.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// A row of segments. A momentary control shows no lasting selection: the
// tapped index holds while its actions run, then returns to none.
class SegmentedControl : public Control {
public:
    static constexpr int noSegment = -1;
    enum class Style { Plain, Bordered, Bar, Bezeled };

    explicit SegmentedControl(std::vector<std::string> titles = {});
    // A momentary bar-style control of one segment, tinted: the "Done" and
    // "Cancel" buttons above a chooser's wheel.
    static std::shared_ptr<SegmentedControl> barButton(std::string title, Rect frame, Color tint);

    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    std::string titleForSegment(int index) const;
    void setTitle(std::string title, int index);
    void insertSegment(std::string title, int index, bool animated = false);
    void removeSegment(int index, bool animated = false);
    void removeAllSegments();
    bool isEnabledForSegment(int index) const;
    void setEnabled(bool on, int index);
    using Control::setEnabled;

    // Code changes send nothing; out-of-range indexes mean none.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool on) { momentary_ = on; }
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }

    // The user's tap: selects and sends ValueChanged (a non-momentary control
    // sends nothing when the segment was already selected).
    bool tapSegment(int index);

    std::string typeName() const override { return "SegmentedControl"; }

protected:
    std::string describeDetails() const override;

private:
    struct Segment {
        std::string title;
        bool enabled = true;
    };
    std::vector<Segment> segments_;
    int selected_ = noSegment;
    bool momentary_ = false;
    Style style_ = Style::Plain;
    std::optional<Color> tint_;
};

}
