/*
 * Keeps the segments as title and enabled pairs plus one selected index, noSegment when none.
 * Inserting and removing shift the selected index so it keeps pointing at the same segment; the
 * setters mark the display even when an out-of-range index changes nothing. Only tapSegment sends
 * ValueChanged, and a momentary control holds the index just while the actions run.
 */
#include "kit/ui/SegmentedControl.h"

namespace kit {

std::shared_ptr<SegmentedControl> SegmentedControl::barButton(std::string title, Rect frame, Color tint)
{
    auto control = std::make_shared<SegmentedControl>(std::vector<std::string> { std::move(title) });
    control->setMomentary(true);
    control->setStyle(Style::Bar);
    control->setTintColor(tint);
    control->setFrame(frame);
    return control;
}

SegmentedControl::SegmentedControl(std::vector<std::string> titles)
{
    // Every segment starts enabled.
    for (auto& t : titles) segments_.push_back({ std::move(t), true });
}

std::string SegmentedControl::titleForSegment(int index) const
{
    if (index < 0 || index >= numberOfSegments()) return {};
    return segments_[static_cast<std::size_t>(index)].title;
}

void SegmentedControl::setTitle(std::string title, int index)
{
    setNeedsDisplay();
    if (index < 0 || index >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(index)].title = std::move(title);
}

void SegmentedControl::insertSegment(std::string title, int index, bool)
{
    setNeedsDisplay();
    // Out-of-range indexes clamp: -3 inserts at the front, 10 on a two-segment control appends at
    // 2.
    if (index < 0) index = 0;
    if (index > numberOfSegments()) index = numberOfSegments();
    segments_.insert(segments_.begin() + index, { std::move(title), true });
    // Example: selected 1, insert at 1: the old segment moves to 2 and so does the index.
    // noSegment (-1) is never at or above a clamped index, so none stays none.
    if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeSegment(int index, bool)
{
    setNeedsDisplay();
    if (index < 0 || index >= numberOfSegments()) return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection; removing one before it shifts it down,
    // as selected 2 after removing 0 becomes 1.
    if (selected_ == index)
        selected_ = noSegment;
    else if (selected_ > index)
        --selected_;
}

void SegmentedControl::removeAllSegments()
{
    setNeedsDisplay();
    segments_.clear();
    selected_ = noSegment;
}

bool SegmentedControl::isEnabledForSegment(int index) const
{
    return index >= 0 && index < numberOfSegments() && segments_[static_cast<std::size_t>(index)].enabled;
}

void SegmentedControl::setEnabled(bool on, int index)
{
    setNeedsDisplay();
    if (index < 0 || index >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(index)].enabled = on;
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    setNeedsDisplay();
    selected_ = index >= 0 && index < numberOfSegments() ? index : noSegment;
}

bool SegmentedControl::tapSegment(int index)
{
    // A disabled or hidden control, or a disabled or out-of-range segment, ignores the tap and
    // returns false.
    if (!isEnabled() || isHiddenInTree() || !isEnabledForSegment(index)) return false;
    if (momentary_) {
        selected_ = index;
        sendActionsForControlEvent(ControlEvent::ValueChanged);
        // The actions read the tapped index through selectedSegmentIndex; afterwards the selection
        // is none again.
        selected_ = noSegment;
        return true;
    }
    // Already selected: the tap is accepted but nothing is sent.
    if (selected_ == index) return true;
    selected_ = index;
    sendActionsForControlEvent(ControlEvent::ValueChanged);
    return true;
}

std::string SegmentedControl::describeDetails() const
{
    std::string s = "[";
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (i) s += " | ";
        // The selected segment is starred, as "[One | *Two]".
        s += (i == selected_ ? "*" : "") + segments_[static_cast<std::size_t>(i)].title;
    }
    return s + "]";
}

}
