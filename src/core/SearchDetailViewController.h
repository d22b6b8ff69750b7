#pragma once

#include "core/SearchDetailTableTextItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace cq {

class SearchDetailTableDelegate;

// The option picker: a single-choice list with a checkmark on the current
// choice. Leaving it writes the checked choice into the row that opened it.
class SearchDetailViewController : public kit::TableViewController {
public:
    // The route the search and moderation forms map while they live.
    static constexpr const char* kRoute = "lk://search/detail?";
    static constexpr const char* kURL = "lk://search/detail";

    // The query is a row's validSelections().
    explicit SearchDetailViewController(const kit::Value& query);
    static std::shared_ptr<SearchDetailViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);
    // Maps the route for a form; `owner` removes only its own mapping again.
    static void mapRoute(kit::Navigator& navigator, const kit::Object* owner);
    static void removeRoute(kit::Navigator& navigator, const kit::Object* owner);

    const std::vector<std::string>& validSelections() const { return validSelections_; }
    const std::string& defaultSelection() const { return defaultSelection_; }
    // The checked choice on opening; -1 for none.
    int selectedIndex() const { return selectedIndex_; }
    std::shared_ptr<SearchDetailTableTextItem> field() const { return field_.lock(); }

    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "SearchDetailViewController"; }

private:
    std::shared_ptr<SearchDetailTableDelegate> detailDelegate();

    std::vector<std::string> validSelections_;
    std::string defaultSelection_;
    int selectedIndex_ = -1;
    std::weak_ptr<SearchDetailTableTextItem> field_;
};

}
