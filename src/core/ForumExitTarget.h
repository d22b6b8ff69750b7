#pragma once

namespace cq {

// The screen that opened the open forum (the home launcher, a directory
// list): the forum's Exit and Home buttons send it backPressed(), and it
// signs the forum out and pops the forum shell. DataManager::exitURL()
// names it.
class ForumExitTarget {
public:
    virtual ~ForumExitTarget() = default;
    virtual void backPressed() = 0;
};

}
