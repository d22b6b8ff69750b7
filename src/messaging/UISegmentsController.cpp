/*
 * Swaps screens when a segmented control changes. The factory wraps the constructor in a shared
 * pointer. Each index change makes the chosen screen the navigation controller's only one, clears
 * that controller's view, fills it with the screen's view and moves the control into the screen's
 * title view. The navigation controller and the screen list are set once, at construction.
 */
#include "messaging/UISegmentsController.h"

namespace cq {

UISegmentsController::UISegmentsController(std::shared_ptr<kit::NavigationController> navigationController,
    std::vector<std::shared_ptr<kit::ViewController>> viewControllers)
    : navigationController_(std::move(navigationController))
    , viewControllers_(std::move(viewControllers))
{
}

std::shared_ptr<UISegmentsController> UISegmentsController::initWithNavigationController(
    std::shared_ptr<kit::NavigationController> navigationController, std::vector<std::shared_ptr<kit::ViewController>> viewControllers)
{
    return std::make_shared<UISegmentsController>(std::move(navigationController), std::move(viewControllers));
}

void UISegmentsController::indexDidChangeForSegmentedControl(kit::SegmentedControl& control)
{
    const int index = control.selectedSegmentIndex();
    // No navigation controller, or an index outside the list (negative ones included), leaves the
    // shown screen as it is.
    if (!navigationController_ || index < 0 || index >= static_cast<int>(viewControllers_.size()))
        return;
    const auto& screen = viewControllers_[static_cast<std::size_t>(index)];
    navigationController_->setViewControllers({ screen }, false);

    // The navigation controller shows its screen inside its own view.
    auto holder = navigationController_->view();
    // The loop walks a copy of the subview list, because each removal changes the live list.
    for (const auto& old : std::vector<std::shared_ptr<kit::View>>(holder->subviews()))
        old->removeFromSuperview();
    auto shown = screen->view();
    shown->setFrame(holder->bounds());
    holder->addSubview(shown);

    // The title view gets the control's own shared pointer, so it shares ownership of the control.
    screen->navigationItem().setTitleView(std::static_pointer_cast<kit::View>(control.shared_from_this()));
}

}
