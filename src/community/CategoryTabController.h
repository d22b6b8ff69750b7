#pragma once

#include "kit/base/Value.h"
#include "kit/ui/TabBarController.h"

#include <memory>
#include <string>
#include <vector>

namespace cq {

// The forum directory of the multi-forum edition ("lk://categoryBrowser",
// one for the program's life): four lists of the central service's forums
// as tabs, each in a navigation controller of its own. While it shows, the
// navigation bar of the launcher's navigation is hidden; the lists carry
// their own.
class CategoryTabController : public kit::TabBarController {
public:
    // The tabs' routes, in order: categories, new, search, popular.
    static const std::vector<std::string>& tabURLs();

    static std::shared_ptr<CategoryTabController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;

    std::string typeName() const override { return "CategoryTabController"; }
};

}
