#pragma once

namespace cq {

// A screen that opens forums in their shell and closes them again: the home
// launcher and the directory's lists. Opening a forum records the opener's
// route as DataManager::exitURL(); the Exit and Home buttons of the forum's
// screens then reach the opener through backForumOpener(), and the opener
// signs the forum out and pops its shell.
class ForumOpener {
public:
    virtual ~ForumOpener() = default;
    virtual void backPressed() = 0;

    // Sends backPressed() to the screen that the navigator holds for the
    // exit route. False, with nothing done, when no such screen is alive
    // (the branded edition has none): the caller then leaves as it can.
    static bool backForumOpener();

    // After a sign-out that the forum answered with "requires_authentication":
    // the forum shows nothing to guests. The multi-forum edition leaves it
    // (backForumOpener()); the branded edition has no opener to go back to,
    // so it asks for the sign-in again with the modal login form.
    static void leaveAfterSignOut();
};

}
