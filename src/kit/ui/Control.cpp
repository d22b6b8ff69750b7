/*
 * Works out a control's state and keeps its ordered list of actions per event, each weakly tied to
 * a target or free.
 */
#include "kit/ui/Control.h"

#include <algorithm>

namespace kit {

ControlState Control::state() const
{
    // Disabled, then selected, then highlighted decide the state.
    if (!enabled_) return ControlState::Disabled;
    if (selected_) return ControlState::Selected;
    if (highlighted_) return ControlState::Highlighted;
    return ControlState::Normal;
}

void Control::addTarget(std::weak_ptr<const void> target, Action action, ControlEvent event)
{
    // An empty action is ignored.
    if (!action) return;
    targets_.push_back({ true, std::move(target), std::move(action), event });
}

void Control::addAction(Action action, ControlEvent event)
{
    if (!action) return;
    targets_.push_back({ false, {}, std::move(action), event });
}

std::size_t Control::actionCount(ControlEvent event) const
{
    return static_cast<std::size_t>(std::count_if(targets_.begin(), targets_.end(),
        [event](const Target& t) { return t.event == event && (!t.weak || !t.target.expired()); }));
}

void Control::sendActionsForControlEvent(ControlEvent event)
{
    // Actions whose target has gone are dropped before sending.
    std::erase_if(targets_, [](const Target& t) { return t.weak && t.target.expired(); });
    // A copy, since an action may change the targets or release this control.
    auto keep = weak_from_this().lock();
    // Iterating a copy lets an action add or remove targets safely mid-send.
    auto targets = targets_;
    for (auto& t : targets) {
        if (t.event != event) continue;
        // Holding the target keeps it alive through its action.
        auto alive = t.target.lock();
        if (t.weak && !alive) continue;
        t.action(*this);
    }
}

std::string Control::describeDetails() const
{
    std::string s;
    if (!enabled_) s += "disabled";
    if (selected_) s += s.empty() ? "selected" : " selected";
    return s;
}

}
