#pragma once

#include "core/ForumOpener.h"
#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/image/Image.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Toolbar.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

class CategoryTableItem;

// One list of the forum directory at the central service: the top-level
// categories or one category's sub-categories and forums (with a sort bar),
// the newest forums, the most popular ones, or search hits. Forums come a
// page at a time; a reload asks for every page received so far at once. A
// forum row records the forum in the store and opens its shell; when the
// user leaves that forum, this list closes it again (backPressed).
//
// The route "lk://categoryTableView/(initWithCategoryID:)" makes it, one per
// URL: "new", "popular", "search", or a category id ("0": the top level),
// with the query's "title" as the title of a category list.
class CategoryTableViewController : public kit::TableViewController,
                                    public kit::SearchBarDelegate,
                                    public ForumOpener {
public:
    enum Mode { kNewMode = 0, kPopularMode = 1, kCategoryMode = 2, kSearchMode = 3 };
    // Request tags.
    static constexpr int kReloadTag = 0;
    static constexpr int kLoadMoreTag = 1;

    static std::shared_ptr<CategoryTableViewController> initWithCategoryID(const std::string& categoryID,
        const kit::Value& query);
    CategoryTableViewController(const std::string& categoryID, const kit::Value& query);
    ~CategoryTableViewController() override;

    int catMode() const { return catMode_; }
    int categoryID() const { return categoryID_; }
    const std::string& sortMode() const { return sortMode_; }
    int currentPage() const { return currentPage_; }
    int totalForums() const { return totalForums_; }
    const kit::Value& catData() const { return catData_; }
    const kit::Value& forumData() const { return forumData_; }
    const std::shared_ptr<kit::SearchBar>& searchBar() const { return searchBar_; }
    // The sort bar above a category's forums, once a reply brought forums.
    const std::shared_ptr<kit::Toolbar>& sortBar() const { return sortBar_; }
    const std::shared_ptr<kit::SegmentedControl>& sortControl() const { return sortControl_; }
    bool isLoading() const { return replies_.isLoading("forums"); }
    // The route of this list, which its forum rows hand on as "parentURL".
    std::string listURL() const;

    void reloadPressed();
    void loadMoreForums();
    void sortChanged(kit::Control& sender);
    void exitPressed();
    // The forum that one of this list's rows opened is left.
    void backPressed() override;
    // Records the forum of a tapped row (with the icon its cell shows, when
    // loaded) and opens the forum's shell.
    void openForum(const CategoryTableItem& item, const std::optional<kit::Image>& icon);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;
    void showLoading(bool show) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;

    bool searchBarShouldBeginEditing(kit::SearchBar& bar) override;
    bool searchBarShouldEndEditing(kit::SearchBar& bar) override;
    void searchBarTextDidEndEditing(kit::SearchBar& bar) override;
    void searchBarSearchButtonClicked(kit::SearchBar& bar) override;
    void searchBarCancelButtonClicked(kit::SearchBar& bar) override;

    std::string typeName() const override { return "CategoryTableViewController"; }

private:
    std::shared_ptr<CategoryTableViewController> self();
    ReplyHandler::Handling handling();
    std::shared_ptr<CQFormDataRequest> makeRequest(int tag, int page, int perpage, bool debug);
    // Answers whether it went: a page is refused while the list is on its way.
    bool send(std::shared_ptr<CQFormDataRequest> request);
    void replyArrived(CQFormDataRequest& request, const kit::Value& reply);
    void addSortBar();
    void updateTableWithData();
    void updateRotate();

    int catMode_ = kCategoryMode;
    int categoryID_ = 0;
    std::string sortMode_ = "popular";
    int currentPage_ = 1;
    int totalForums_ = 0;
    kit::Value catData_ = kit::Value::array();
    kit::Value forumData_ = kit::Value::array();
    std::shared_ptr<kit::SearchBar> searchBar_;
    std::shared_ptr<kit::Toolbar> sortBar_;
    std::shared_ptr<kit::SegmentedControl> sortControl_;
    ReplyHandler replies_;
};

}
