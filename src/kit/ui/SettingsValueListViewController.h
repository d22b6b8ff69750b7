#pragma once

#include "kit/base/Value.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {

class SettingsViewController;

// The choices of a multi-value settings row ("Titles" beside "Values"): a
// tap stores the chosen value through the settings page and goes back.
class SettingsValueListViewController : public TableViewController {
public:
    SettingsValueListViewController(Value specifier, std::weak_ptr<SettingsViewController> owner);

    // The row of the stored value; -1 when it is none of the choices.
    int selectedIndex() const;

    void didSelectObject(const std::shared_ptr<Object>& object, const IndexPath& indexPath) override;
    std::string typeName() const override { return "SettingsValueListViewController"; }

    // The title of `value` among the specifier's choices; nothing when it is none.
    static std::optional<std::string> titleForValue(const Value& specifier, const Value& value);
    static bool sameValue(const Value& a, const Value& b);

private:
    Value specifier_;
    std::weak_ptr<SettingsViewController> owner_;
};

}
