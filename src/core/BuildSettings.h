#pragma once

#include <string>

namespace cq {

// Values the build fixes for an edition: service addresses and the branded
// forum's identity. Each has a built-in default and can be replaced by an
// environment variable of the same name, read once at start, so the demo and
// the integration tests can point the client at loopback servers.
class BuildSettings {
public:
    static const BuildSettings& current();
    // Reads the environment again (tests).
    static void reset();

    std::string centralURL;         // CQ_CENTRAL_URL, no trailing "/"
    std::string brandedForumURL;    // CQ_BRANDED_FORUM_URL, no trailing "/"
    std::string brandedForumID;     // CQ_BRANDED_FORUM_ID, decimal text
    std::string brandedAppID;       // CQ_BRANDED_APP_ID, decimal text
    std::string facebookAppID;      // CQ_FACEBOOK_APP_ID, decimal text
    std::string affiliateHost;      // CQ_AFFILIATE_HOST, a host name; empty: links are not rewritten
    std::string staticMapURL;       // CQ_STATIC_MAP_URL, no trailing "/"
    std::string makersWebSite;      // CQ_MAKERS_WEBSITE, the makers' web site
    // CQ_BRANDING_OPTIONS: a JSON object of further branding options of the
    // branded edition (a customer forum's rows), empty for none.
    std::string brandingOptions;

    // The central service's request address.
    std::string centralRequestURL() const { return centralURL + "/colloquo/request.php"; }

private:
    static BuildSettings fromEnvironment();
};

}
