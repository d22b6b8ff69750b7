#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace kit {

class SettingsViewController;

// The class methods that button rows of a settings file name with "Class"
// and "Action". Each is called with the settings screen that shows the row
// and the row's "Key". Main loop only.
class SettingsActionRegistry {
public:
    using Action = std::function<void(SettingsViewController& sender, const std::string& key)>;

    static SettingsActionRegistry& shared();

    // Replaces an action registered under the same names.
    void registerAction(const std::string& className, const std::string& method, Action action);
    // False when no action has these names.
    bool call(const std::string& className, const std::string& method, SettingsViewController& sender,
        const std::string& key) const;
    bool has(const std::string& className, const std::string& method) const;

private:
    std::map<std::pair<std::string, std::string>, Action> actions_;
};

}
