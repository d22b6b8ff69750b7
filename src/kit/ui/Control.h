#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace kit {

// The platform's control states; style names ending in ':' are looked up per state.
enum class ControlState { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

enum class ControlEvent { TouchDown, TouchUpInside, ValueChanged, EditingDidBegin, EditingChanged, EditingDidEnd };

// A view that sends actions. The platform did not retain targets, so a
// target is held weakly: once it is gone its actions are not sent.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    using View::View;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on)
    {
        if (on == enabled_) return;
        enabled_ = on;
        Display::setNeeded();
    }
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    // Disabled wins over selected, selected over highlighted.
    ControlState state() const;

    // `action` runs while `target` lives. Targets that are gone are dropped.
    void addTarget(std::weak_ptr<const void> target, Action action, ControlEvent event = ControlEvent::TouchUpInside);
    // A member function of a shared target, held weakly.
    template<class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent event = ControlEvent::TouchUpInside)
    {
        std::weak_ptr<T> weak = target;
        addTarget(std::weak_ptr<const void>(target), [weak, method](Control&) {
            if (auto t = weak.lock()) ((*t).*method)(); }, event);
    }
    template<class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), ControlEvent event = ControlEvent::TouchUpInside)
    {
        std::weak_ptr<T> weak = target;
        addTarget(std::weak_ptr<const void>(target), [weak, method](Control& sender) {
            if (auto t = weak.lock()) ((*t).*method)(sender); }, event);
    }
    // An action without a target; it holds whatever its closure captures.
    void addAction(Action action, ControlEvent event = ControlEvent::TouchUpInside);
    void removeAllTargets() { targets_.clear(); }
    // How many live actions answer `event`.
    std::size_t actionCount(ControlEvent event) const;

    // Sends the actions registered for `event`, in the order they were added.
    void sendActionsForControlEvent(ControlEvent event);

protected:
    std::string describeDetails() const override;

private:
    struct Target {
        bool weak;
        std::weak_ptr<const void> target;
        Action action;
        ControlEvent event;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}
