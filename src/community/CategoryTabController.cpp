/*
 * Creates the forum directory's tab screen on a route and, once its view has loaded, gives the
 * global navigator its four tab routes. On appearing it hides its navigation controller's bar, and
 * on leaving it shows the bar again. It leaves rotation to the shared data manager's orientation
 * rule.
 */
#include "community/CategoryTabController.h"

#include "core/DataManager.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"

namespace cq {

const std::vector<std::string>& CategoryTabController::tabURLs()
{
    // The order is the tab order, and the first route is the top-level category list, id 0.
    static const std::vector<std::string> urls { "lk://categoryTableView/0", "lk://categoryTableView/new",
        "lk://categoryTableView/search", "lk://categoryTableView/popular" };
    return urls;
}

std::shared_ptr<CategoryTabController> CategoryTabController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    return std::make_shared<CategoryTabController>();
}

void CategoryTabController::viewDidLoad()
{
    TabBarController::viewDidLoad();
    kit::Navigator::global()->setTabURLs(*this, tabURLs());
}

void CategoryTabController::viewWillAppear(bool animated)
{
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    TabBarController::viewWillAppear(animated);
}

void CategoryTabController::viewWillDisappear(bool animated)
{
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    TabBarController::viewWillDisappear(animated);
}

bool CategoryTabController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

}
