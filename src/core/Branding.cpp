/*
 * Keeps the edition's hooks in one function-local static that setCurrent overwrites. The two free
 * functions call a hook when it is set, and otherwise fall back to empty options or no tab key.
 */
#include "core/Branding.h"

#include "core/ColloquoApplication.h"
#include "kit/base/SharedInstances.h"
#include "kit/base/Value.h"

namespace cq {

namespace {

Branding& slot()
{
    static Branding branding;
    return branding;
}

}

const Branding& Branding::current()
{
    return slot();
}

void Branding::setCurrent(Branding branding)
{
    slot() = branding;
}

void brandingMenuInit()
{
    if (auto menuInit = Branding::current().menuInit) {
        menuInit();
        return;
    }
    ColloquoApplication::application().setOptions(kit::Value::object());
}

std::optional<std::string> brandingSaveTabs(const std::vector<std::string>& tabKeys,
    const kit::ViewController& rootViewController)
{
    if (auto saveTabs = Branding::current().saveTabs)
        return saveTabs(tabKeys, rootViewController);
    return std::nullopt;
}

namespace {
    // Registers a callback that restores empty hooks.
    [[maybe_unused]] const bool kResetRegistered = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { Branding::setCurrent({}); });
}

}
