/*
 * Keeps one process-wide table of settings actions keyed by class name and method name.
 * Registering overwrites, and call looks an action up, copies it and runs it.
 */
#include "kit/ui/SettingsActionRegistry.h"

namespace kit {

SettingsActionRegistry& SettingsActionRegistry::shared()
{
    // A function-local static, built on first use.
    static SettingsActionRegistry registry;
    return registry;
}

void SettingsActionRegistry::registerAction(const std::string& className, const std::string& method, Action action)
{
    actions_[{ className, method }] = std::move(action);
}

bool SettingsActionRegistry::call(const std::string& className, const std::string& method, SettingsViewController& sender,
    const std::string& key) const
{
    auto found = actions_.find({ className, method });
    // A name registered with an empty function counts as missing here, although has reports it.
    if (found == actions_.end() || !found->second) {
        return false;
    }
    // A copy: the action may register actions itself.
    Action action = found->second;
    action(sender, key);
    return true;
}

bool SettingsActionRegistry::has(const std::string& className, const std::string& method) const
{
    return actions_.count({ className, method }) > 0;
}

}
