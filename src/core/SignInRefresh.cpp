/*
 * Tells the rest of the program that the signed-in user changed: post() broadcasts each refresh
 * name, and signedOut() first clears the hub's sign-in state and the badge counts, then calls
 * post().
 */
#include "core/SignInRefresh.h"

#include "core/DataManager.h"
#include "kit/base/NotificationCenter.h"

namespace cq {

void SignInRefresh::post()
{
    static const char* const names[] = {
        "refreshCurrentMenuTabs", "refreshForumList", "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread",
    };
    for (const char* name : names)
        kit::NotificationCenter::defaultCenter().post(name);
}

void SignInRefresh::signedOut()
{
    auto& hub = DataManager::sharedDataManager();
    // The hub is updated before anything is posted, so observers that read it already find it
    // signed out.
    hub.setLoggedIn(false);
    hub.setLoggedInUsername({});
    kit::Value counts = kit::Value::object();
    counts.set("pm_notices", 0);
    counts.set("sub_notices", 0);
    kit::NotificationCenter::defaultCenter().post("setCounts", counts);
    post();
}

}
