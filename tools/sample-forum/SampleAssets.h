#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace sample {

class SampleForum;
struct SampleSite;

// Everything the sample forum serves besides commands: pictures under
// "<forum>/images/", plug-in icons, the thumbnail proxy "image.php", the ad
// pages "ad.php", the central icons "icon.php" and the help page.
class SampleAssets {
public:
    // The central service's pages and the server's front page.
    static void install(httplib::Server& server, SampleForum& forum);
    // What one forum serves at its base path.
    static void installForum(httplib::Server& server, SampleForum& forum, const SampleSite& site);

    // The picture name of an address on this forum ("<forum>/images/<name>.png"), or empty.
    static std::string pictureOf(std::string_view url, std::string_view forumURL);
    static std::string escapeHTML(std::string_view text);
};

}
