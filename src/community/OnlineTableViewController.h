#pragma once

#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <string>
#include <string_view>

namespace cq {

// Who is online on the open forum: the users grouped by the first letter of
// their names, under a header that counts users and guests. A user's row
// opens the profile.
class OnlineTableViewController : public kit::TableViewController, public ReloadsOnPull {
public:
    static std::shared_ptr<OnlineTableViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    OnlineTableViewController();

    int numGuests() const { return numGuests_; }
    const kit::Value& users() const { return users_; }

    // The group of a user name: its first character in upper case when that
    // is a letter A to Z, else "#" (digits, symbols, other scripts, no name).
    static std::string groupOf(std::string_view username);

    void reloadPressed() override;
    bool isLoadingList() const override;
    void updateTableWithData();

    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "OnlineTableViewController"; }

private:
    ReplyHandler::Handling handling();
    void requestSucceeded(const kit::Value& reply);

    int numGuests_ = 0;
    kit::Value users_ = kit::Value::array();
    ReplyHandler replies_;
};

}
