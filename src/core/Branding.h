#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kit {
class ViewController;
}

namespace cq {

// The edition's branding hooks. Both editions link the same core, so the
// entry point chooses its edition's hooks before launch.
class Branding {
public:
    // Builds the edition's options and hands them to ColloquoApplication.
    using MenuInit = void (*)();
    // Asked for each tab while the forum shell saves a rearranged tab order:
    // the key of a screen of the edition's own to add, or nothing.
    using SaveTabs = std::optional<std::string> (*)(const std::vector<std::string>& tabKeys,
        const kit::ViewController& rootViewController);

    MenuInit menuInit = nullptr;
    SaveTabs saveTabs = nullptr;

    static const Branding& current();
    static void setCurrent(Branding branding);
};

// The chosen edition's hooks. Without a chosen edition, the options are
// empty and no tab key is added.
void brandingMenuInit();
std::optional<std::string> brandingSaveTabs(const std::vector<std::string>& tabKeys,
    const kit::ViewController& rootViewController);

}
