/*
 * Builds the Current tabs' titles from the data manager's forum and sign-in state. It also keeps a
 * fixed array of per-tab slots, which reset refills with default slots.
 */
#include "reading/CurrentMenuTabs.h"

#include "core/DataManager.h"
#include "kit/base/Localization.h"

#include <algorithm>

namespace cq {

std::vector<std::string> CurrentMenuTabs::titles()
{
    auto& hub = DataManager::sharedDataManager();
    std::vector<std::string> out;
    const int days = hub.pCurrentDaysBack();
    // Example: 1 day reads "Last Day", and 7 days reads the localised "Last 7 Days".
    out.push_back(days == 1 ? kit::localized("Last Day") : kit::format(kit::localized("Last %d Days"), { kit::arg(days) }));
    if (!hub.isPHPBB() && hub.loggedIn()) {
        out.push_back(kit::localized(hub.hasOption("CQ_QUILLMERE_LATEST_TOPICS") ? "New Topics" : "Last Visit"));
    }
    if (hub.loggedIn() && !hub.loggedInUsername().empty()) {
        out.push_back(kit::localized("Participated"));
    }
    return out;
}

CurrentMenuTabs::Slot& CurrentMenuTabs::slot(int position)
{
    // Example: position -1 maps to slot 0 and position 5 to slot 2, so at never throws here.
    return slots_.at(static_cast<std::size_t>(std::clamp(position, 0, kCount - 1)));
}

void CurrentMenuTabs::reset()
{
    slots_.fill(Slot {});
}

}
