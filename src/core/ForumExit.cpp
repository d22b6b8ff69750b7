/*
 * exitForum() looks up the navigator's object for the exit URL and sends backPressed() when it is
 * a ForumExitTarget; leaveAfterSignOut() reads cqIsBranded at call time to choose the modal login
 * route or exitForum().
 */
#include "core/ForumExit.h"

#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumExitTarget.h"
#include "kit/base/Log.h"
#include "kit/ui/Navigator.h"

#include <memory>

namespace cq {

bool ForumExit::exitForum()
{
    auto navigator = kit::Navigator::global();
    const std::string url = DataManager::sharedDataManager().exitURL();
    auto target = std::dynamic_pointer_cast<ForumExitTarget>(navigator->objectForURL(url));
    if (!target) {
        kit::Log::warning("No screen at " + url + " takes the user out of the forum.");
        return false;
    }
    target->backPressed();
    return true;
}

void ForumExit::leaveAfterSignOut()
{
    if (cqIsBranded) {
        kit::Navigator::global()->open("lk://loginView/modal");
        return;
    }
    exitForum();
}

}
