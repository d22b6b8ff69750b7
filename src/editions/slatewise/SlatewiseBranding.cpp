/*
 * Supplies the branded edition's hooks. The menu setup builds an options object from a fixed forum
 * name, the build settings' app ID, forum ID and forum URL, and a fixed navigation bar tint. It
 * then merges in extra options from the build's JSON text and hands the result to the application.
 * The tab saver always returns no value, and branding bundles both functions.
 */
#include "editions/slatewise/SlatewiseBranding.h"

#include "core/BuildSettings.h"
#include "core/ColloquoApplication.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/Value.h"

namespace cq::slatewise {

void brandingMenuInit()
{
    const auto& settings = BuildSettings::current();
    kit::Value options = kit::Value::object();
    options.set("CQ_BRANDED_FORUM_NAME", "Slatewise");
    options.set("CQ_BRANDED_APP_ID", settings.brandedAppID);
    options.set("CQ_BRANDED_FORUM_ID", settings.brandedForumID);
    options.set("CQ_BRANDED_FORUM_URL", settings.brandedForumURL);
    // Red, green and blue from 0 to 255, then alpha.
    options.set("CQ_NAVBAR_TINT", kit::Array { 110, 41, 97, 1.0 });
    // A customer's build adds its own options; the edition's own stay.
    if (!settings.brandingOptions.empty()) {
        // A parse failure and valid JSON that is not an object both end in the warning branch; the
        // edition's own options are still set.
        const auto extra = kit::Json::parse(settings.brandingOptions);
        if (extra && extra->isObject()) {
            // Example: extra options {"CQ_NAVBAR_TINT": [0,0,0,1], "X": 1} add only X, because the
            // tint key is already set.
            for (const auto& key : extra->keys())
                if (!options.has(key))
                    options.set(key, (*extra)[key]);
        } else {
            kit::Log::warning("CQ_BRANDING_OPTIONS is not a JSON object; ignored");
        }
    }
    ColloquoApplication::application().setOptions(std::move(options));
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
