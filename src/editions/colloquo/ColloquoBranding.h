/*
 * Declares the multi-forum edition's two branding hooks and the function that bundles them into a
 * Branding.
 */
#pragma once

#include "core/Branding.h"

#include <optional>
#include <string>
#include <vector>

namespace cq::colloquo {

// The multi-forum edition: no branding options.
void brandingMenuInit();
std::optional<std::string> brandingSaveTabs(const std::vector<std::string>& tabKeys,
    const kit::ViewController& rootViewController);

Branding branding();

}
