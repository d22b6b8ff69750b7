/*
 * Builds the edition's settings from the environment, each with a built-in default. current()
 * makes one copy on its first call and keeps it until reset drops it, so the next call reads the
 * environment again.
 */
#include "core/BuildSettings.h"

#include "kit/base/SharedInstances.h"

#include <cstdlib>
#include <memory>

namespace cq {

namespace {

std::string variable(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset and takes the default.
    return value && *value ? std::string(value) : std::string(fallback);
}

// Base addresses are joined with paths that begin with "/".
std::string baseAddress(const char* name, const char* fallback)
{
    std::string value = variable(name, fallback);
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

std::unique_ptr<BuildSettings>& slot()
{
    static std::unique_ptr<BuildSettings> settings;
    return settings;
}

}

BuildSettings BuildSettings::fromEnvironment()
{
    BuildSettings s;
    s.centralURL = baseAddress("CQ_CENTRAL_URL", "https://central.colloquo.example");
    s.brandedForumURL = baseAddress("CQ_BRANDED_FORUM_URL", "https://forum.slatewise.example");
    s.brandedForumID = variable("CQ_BRANDED_FORUM_ID", "1042");
    s.brandedAppID = variable("CQ_BRANDED_APP_ID", "418220517");
    s.facebookAppID = variable("CQ_FACEBOOK_APP_ID", "184025741692031");
    // No click service unless one is configured: links in posts then stay as written.
    s.affiliateHost = variable("CQ_AFFILIATE_HOST", "");
    s.staticMapURL = baseAddress("CQ_STATIC_MAP_URL", "https://maps.example");
    s.makersWebSite = variable("CQ_MAKERS_WEBSITE", "https://www.colloquo.example");
    s.brandingOptions = variable("CQ_BRANDING_OPTIONS", "");
    return s;
}

const BuildSettings& BuildSettings::current()
{
    auto& settings = slot();
    if (!settings)
        settings = std::make_unique<BuildSettings>(fromEnvironment());
    return *settings;
}

void BuildSettings::reset()
{
    slot().reset();
}

namespace {
    // Registers reset with the system tier of shared instances.
    [[maybe_unused]] const bool kResetRegistered = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { BuildSettings::reset(); });
}

}
