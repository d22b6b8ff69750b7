#pragma once

#include "core/Branding.h"

#include <optional>
#include <string>
#include <vector>

namespace cq::slatewise {

// The branded edition: one forum, Slatewise, opened directly.
void brandingMenuInit();
// This edition has no screen of its own among the tabs.
std::optional<std::string> brandingSaveTabs(const std::vector<std::string>& tabKeys,
    const kit::ViewController& rootViewController);

Branding branding();

}
