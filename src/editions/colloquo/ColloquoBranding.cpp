/*
 * Supplies the multi-forum edition's branding hooks: the menu setup gives the application an empty
 * options object, and the tab saver always returns no value.
 */
#include "editions/colloquo/ColloquoBranding.h"

#include "core/ColloquoApplication.h"
#include "kit/base/Value.h"

namespace cq::colloquo {

void brandingMenuInit()
{
    ColloquoApplication::application().setOptions(kit::Value::object());
}

std::optional<std::string> brandingSaveTabs(const std::vector<std::string>&, const kit::ViewController&)
{
    return std::nullopt;
}

Branding branding()
{
    return Branding { &brandingMenuInit, &brandingSaveTabs };
}

}
