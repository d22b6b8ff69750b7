#pragma once

#include "kit/base/Value.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <vector>

namespace cq {

// Switches the screens of a segmented control: the chosen segment's screen
// becomes the only screen of a navigation controller whose bar is hidden,
// and its view fills that controller's view.
class UISegmentsController : public kit::Object {
public:
    UISegmentsController(std::shared_ptr<kit::NavigationController> navigationController,
        std::vector<std::shared_ptr<kit::ViewController>> viewControllers);
    static std::shared_ptr<UISegmentsController> initWithNavigationController(
        std::shared_ptr<kit::NavigationController> navigationController,
        std::vector<std::shared_ptr<kit::ViewController>> viewControllers);

    const std::vector<std::shared_ptr<kit::ViewController>>& viewControllers() const { return viewControllers_; }
    const std::shared_ptr<kit::NavigationController>& navigationController() const { return navigationController_; }

    // The control's value-changed action. The screen appears (the navigation
    // controller tells it while it is shown itself) and carries the control
    // as its title view.
    void indexDidChangeForSegmentedControl(kit::SegmentedControl& control);

private:
    std::shared_ptr<kit::NavigationController> navigationController_;
    std::vector<std::shared_ptr<kit::ViewController>> viewControllers_;
};

}
