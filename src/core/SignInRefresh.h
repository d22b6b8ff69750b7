#pragma once

namespace cq {

// After a sign-in or sign-out every open screen reloads when it is next
// shown: the screen that signed in or out posts these notifications.
class SignInRefresh {
public:
    // "refreshCurrentMenuTabs", "refreshForumList", "refreshPMs",
    // "refreshProfile", "refreshSubs" and "refreshThread", in this order.
    static void post();
    // The user is signed out of the open forum, everywhere at once: by the
    // Logout of a menu, or by a sign-in the forum refused. The hub forgets
    // who was signed in, the badges go ("setCounts" with both counts 0) and
    // every open screen reloads when next shown (post()).
    static void signedOut();
};

}
