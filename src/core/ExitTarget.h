#pragma once

namespace cq {

// The screen that opened the open forum (the home launcher, a directory
// list) under DataManager::exitURL(). Its backPressed() signs the forum out
// and closes the forum shell; the forum's screens call it through
// leaveOpenForum() for their Exit buttons.
class ExitTarget {
public:
    virtual ~ExitTarget() = default;
    virtual void backPressed() = 0;

    // Sends backPressed() to the screen the navigator holds for the exit
    // URL. Answers false, doing nothing, when no such screen is open.
    static bool leaveOpenForum();
};

}
