#pragma once

namespace cq {

// Leaving the open forum from one of its screens.
class ForumExit {
public:
    // Sends backPressed() to the screen that the navigator holds for
    // DataManager::exitURL(). Answers false when no such screen lives.
    static bool exitForum();

    // After a sign-out that the forum answered with "requires_authentication":
    // the forum shows nothing to guests. The multi-forum edition leaves it
    // (exitForum()); the branded edition has no screen to go back to, so it
    // asks for the sign-in again with the modal login form.
    static void leaveAfterSignOut();
};

}
