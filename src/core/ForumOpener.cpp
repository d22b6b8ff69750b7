#include "core/ForumOpener.h"

#include "core/DataManager.h"
#include "core/Edition.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/ui/Navigator.h"

namespace cq {

bool ForumOpener::backForumOpener()
{
    const std::string url = DataManager::sharedDataManager().exitURL();
    // Only a screen the navigator already holds: leaving a forum must never
    // make a new one.
    auto opener = std::dynamic_pointer_cast<ForumOpener>(kit::Navigator::global()->objectForURL(url));
    if (!opener) {
        kit::Log::warning(kit::format("Leaving the forum: no screen holds %@", { kit::arg(url) }));
        return false;
    }
    opener->backPressed();
    return true;
}

void ForumOpener::leaveAfterSignOut()
{
    if (cqIsBranded) {
        kit::Navigator::global()->open("lk://loginView/modal");
        return;
    }
    backForumOpener();
}

}
