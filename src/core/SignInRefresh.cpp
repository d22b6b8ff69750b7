#include "core/SignInRefresh.h"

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

}
