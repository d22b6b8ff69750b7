#pragma once

namespace cq {

// After a sign-in or sign-out every open screen reloads when it is next
// shown: the screen that signed in or out posts these notifications.
class SignInRefresh {
public:
    // "refreshCurrentMenuTabs", "refreshForumList", "refreshPMs",
    // "refreshProfile", "refreshSubs" and "refreshThread", in this order.
    static void post();
};

}
