#pragma once

#include "core/ResignsTextFields.h"
#include "core/SearchDetailTableTextItem.h"
#include "kit/base/Value.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

#include <memory>
#include <string>
#include <vector>

namespace cq {

// The advanced search form: keywords, a user name and choice rows that
// depend on the open forum's platform. Search turns the form into the query
// of the forum screen's search results and opens them; the form itself
// sends nothing.
class SearchViewController : public kit::TableViewController,
                             public kit::TextFieldDelegate,
                             public ResignsTextFields {
public:
    static constexpr const char* kResultsURL = "lk://forumTableView/searchresults";

    static std::shared_ptr<SearchViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    SearchViewController();
    ~SearchViewController() override;

    // Made when the view loads; a choice row the platform does not get is null.
    const std::shared_ptr<kit::TextField>& keyword() const { return keyword_; }
    const std::shared_ptr<kit::TextField>& username() const { return username_; }
    const std::shared_ptr<SearchDetailTableTextItem>& titleOnly() const { return titleOnly_.row; }
    const std::shared_ptr<SearchDetailTableTextItem>& starterOnly() const { return starterOnly_.row; }
    const std::shared_ptr<SearchDetailTableTextItem>& postsDate() const { return postsDate_.row; }
    const std::shared_ptr<SearchDetailTableTextItem>& beforeAfter() const { return beforeAfter_.row; }
    const std::shared_ptr<SearchDetailTableTextItem>& showPosts() const { return showPosts_.row; }
    const std::shared_ptr<SearchDetailTableTextItem>& sortOrder() const { return sortOrder_.row; }
    const std::shared_ptr<SearchDetailTableTextItem>& sortResultsBy() const { return sortResultsBy_.row; }

    // The query of the form as it stands; empty of both "query" and
    // "searchuser" when there is nothing to search for.
    kit::Value searchQuery() const;
    void doSearch();
    void doClear();
    void resignTextFields() override;

    bool textFieldShouldReturn(kit::TextField& field) override;

    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    // Maps the option picker's route again before a choice row opens it, so
    // that a moderation form that mapped and removed it meanwhile does not
    // leave it unmapped.
    bool shouldOpenURL(const std::string& url) override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "SearchViewController"; }

private:
    // A choice row with its choices in English, the keys the query is made
    // from; the row shows and the picker writes back their localised texts.
    struct Choice {
        std::shared_ptr<SearchDetailTableTextItem> row;
        std::vector<std::string> keys;

        // The English key of the row's current choice; empty when the row is
        // missing or shows none of its choices.
        std::string current() const;
        // Shows the choice of that key and makes it the picker's default.
        void select(const std::string& key) const;
    };

    static Choice makeChoice(std::vector<std::string> keys, const std::string& start, const std::string& title);
    std::shared_ptr<kit::TextField> makeField(std::string placeholder);
    void buildForm();
    // The first sort choice of the open forum's platform.
    std::string firstSortKey() const;

    std::shared_ptr<kit::TextField> keyword_;
    std::shared_ptr<kit::TextField> username_;
    Choice titleOnly_;
    Choice starterOnly_;
    Choice postsDate_;
    Choice beforeAfter_;
    Choice showPosts_;
    Choice sortOrder_;
    Choice sortResultsBy_;
    // Where the picker's route was mapped; it may be gone when the process ends.
    std::weak_ptr<kit::Navigator> routeNavigator_;
};

}
