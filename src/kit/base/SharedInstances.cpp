/*
 * Keeps a process-wide list of reset callbacks, each with its tier, and replays them tier by tier
 * in a fixed order to drop the shared instances.
 */
#include "kit/base/SharedInstances.h"

#include <utility>
#include <vector>

namespace kit {

namespace {

    struct Registration {
        SharedInstances::Tier tier;
        std::function<void()> reset;
    };

    std::vector<Registration>& registrations()
    {
        // A function-local static, so registrations made while other files are still being
        // statically initialised find the list already built.
        static std::vector<Registration> all;
        return all;
    }

}

bool SharedInstances::add(Tier tier, std::function<void()> reset)
{
    registrations().push_back({ tier, std::move(reset) });
    return true;
}

void SharedInstances::resetAll()
{
    for (auto tier : { Tier::Screens, Tier::System, Tier::Services, Tier::Base, Tier::Loop }) {
        // Copied: a reset may use a singleton that registers for the first time.
        const auto all = registrations();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->tier == tier) {
                it->reset();
            }
        }
    }
}

}
