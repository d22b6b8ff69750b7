/*
 * Looks up the navigator's object for DataManager's exit URL and, when it is an ExitTarget, sends
 * it backPressed(); otherwise it logs a warning.
 */
#include "core/ExitTarget.h"

#include "core/DataManager.h"
#include "kit/base/Log.h"
#include "kit/ui/Navigator.h"

#include <memory>

namespace cq {

bool ExitTarget::leaveOpenForum()
{
    const std::string url = DataManager::sharedDataManager().exitURL();
    auto object = kit::Navigator::global()->objectForURL(url);
    auto target = std::dynamic_pointer_cast<ExitTarget>(object);
    if (!target) {
        kit::Log::warning("No open screen at " + url + " takes the user out of the forum.");
        return false;
    }
    target->backPressed();
    return true;
}

}
