/*
 * Registers the sample forum's HTTP routes that are not commands: picture and icon files, a
 * thumbnail proxy, ad pages, the central icon and help pages, and a front page. installForum adds
 * routes under one site's path, and install adds the central routes and "/". The picture bytes
 * come from SamplePictures by name or id, and sendPicture turns a missing picture into a 404 text
 * reply. Pages are wrapped by sendPage, and text taken from the request or the forum's URLs goes
 * through escapeHTML before it is placed into HTML.
 */
#include "SampleAssets.h"

#include "SampleCall.h"
#include "SampleForum.h"
#include "SamplePictures.h"
#include "SampleSite.h"

namespace sample {

namespace {

    // An empty optional means SamplePictures had nothing for that name, so the reply is a 404 with
    // a plain-text body instead of image bytes.
    void sendPicture(httplib::Response& response, const std::optional<std::string>& png)
    {
        if (!png) {
            response.status = 404;
            response.set_content("No such picture.", "text/plain; charset=utf-8");
            return;
        }
        response.set_content(*png, "image/png");
    }

    // The title and body are inserted as given, so callers must escape any request text first, as
    // the help page and the front page do.
    void sendPage(httplib::Response& response, const std::string& title, const std::string& body)
    {
        response.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title
                + "</title><meta name=\"viewport\" content=\"width=device-width\"></head>"
                + "<body style=\"font-family: sans-serif\">" + body + "</body></html>\n",
            "text/html; charset=utf-8");
    }

    // A box side of the thumbnail proxy: a whole number from 1 to 1024.
    int boxSide(const httplib::Request& request, const char* name)
    {
        // 0 stands for a missing, non-numeric or out-of-range side, and the proxy treats 0 in
        // either side as not found: w=0, w=2000 and w=abc all give 0, while w=+64 gives 64.
        if (!request.has_param(name)) {
            return 0;
        }
        const auto value = SampleCall::parseInteger(request.get_param_value(name));
        return value && *value >= 1 && *value <= 1024 ? static_cast<int>(*value) : 0;
    }

}

// Replaces the five characters that matter in HTML text and quoted attributes and copies every
// other byte, including UTF-8 sequences. For example, "a<b" becomes "a&lt;b". The reserve is only
// a lower bound, because each replaced character grows.
std::string SampleAssets::escapeHTML(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Only an address of exactly forumURL + "/images/" + name + ".png", with a non-empty name that
// SamplePictures::find knows, yields that name. With forumURL F, "F/images/harbour.png" gives
// "harbour" if find knows it, "F/images/.png" fails the size test, and an address under any other
// base fails the prefix test.
std::string SampleAssets::pictureOf(std::string_view url, std::string_view forumURL)
{
    const std::string prefix = std::string(forumURL) + "/images/";
    constexpr std::string_view suffix = ".png";
    // The '<=' rejects an address whose name between prefix and suffix would be empty.
    if (url.size() <= prefix.size() + suffix.size() || url.substr(0, prefix.size()) != prefix
        || url.substr(url.size() - suffix.size()) != suffix) {
        return {};
    }
    const std::string_view name = url.substr(prefix.size(), url.size() - prefix.size() - suffix.size());
    return SamplePictures::find(name) ? std::string(name) : std::string();
}

void SampleAssets::installForum(httplib::Server& server, SampleForum& forum, const SampleSite& site)
{
    // Copied by value into the thumbnail route's capture; forum is captured by reference, so it
    // must outlive the server's handling of requests.
    const std::string forumPath = site.path;

    // Names are plain words, so the patterns admit nothing that could climb out of a folder.
    server.Get(forumPath + R"(/images/([A-Za-z0-9-]+)\.png)",
        [](const httplib::Request& request, httplib::Response& response) {
            // matches[1] is the regex group: the bare name, with no folder and no extension.
            sendPicture(response, SamplePictures::png(request.matches[1].str()));
        });
    // Icons come from the same SamplePictures set as /images/, so a name resolves the same way at
    // either path.
    server.Get(forumPath + R"(/colloquo/icons/([A-Za-z0-9-]+)\.png)",
        [](const httplib::Request& request, httplib::Response& response) {
            sendPicture(response, SamplePictures::png(request.matches[1].str()));
        });

    // The thumbnail proxy only scales this forum's own pictures: it never
    // fetches an outside address.
    server.Get(forumPath + "/colloquo/image.php",
        [&forum, forumPath](const httplib::Request& request, httplib::Response& response) {
            // Both sides and the url are checked before any scaling. The url must lie under this
            // site's own /images/ path, built from the root URL plus the site's path.
            const int w = boxSide(request, "w");
            const int h = boxSide(request, "h");
            const std::string name = pictureOf(request.get_param_value("url"), forum.rootURL() + forumPath);
            if (w == 0 || h == 0 || name.empty()) {
                response.status = 404;
                response.set_content("No such picture.", "text/plain; charset=utf-8");
                return;
            }
            // thumbnail gets the checked box sides; an empty result still becomes a 404 through
            // sendPicture.
            sendPicture(response, SamplePictures::thumbnail(name, w, h));
        });

    server.Get(forumPath + "/colloquo/ad.php", [](const httplib::Request& request, httplib::Response& response) {
        // Only the codes fb, tt and tb have pages, and each maps to a fixed phrase, so nothing
        // from the request reaches the HTML.
        const std::string place = request.get_param_value("p");
        std::string where;
        if (place == "fb") {
            where = "forum list";
        } else if (place == "tt") {
            where = "top of the thread";
        } else if (place == "tb") {
            where = "bottom of the thread";
        } else {
            response.status = 404;
            response.set_content("No such ad page.", "text/plain; charset=utf-8");
            return;
        }
        sendPage(response, "Sample ad",
            "<div style=\"margin:0;padding:12px;background:#fff6d5;border:1px solid #e0c060\">"
            "<b>Sample ad</b> (" + where + "): "
            "<a href=\"https://www.example.org/\">visit example.org</a></div>");
    });
}

void SampleAssets::install(httplib::Server& server, SampleForum& forum)
{
    const std::string centralPath = SampleForum::centralPath;

    // The directory asks with "?id=", the launcher posts the form field "id".
    auto icon = [](const httplib::Request& request, httplib::Response& response) {
        // The query parameter wins over a multipart field of the same name. With neither, the
        // empty text fails parseInteger and the reply is a 404.
        const std::string text = request.has_param("id") ? request.get_param_value("id")
            : request.has_file("id")                     ? request.get_file_value("id").content
                                                         : std::string();
        const auto id = SampleCall::parseInteger(text);
        if (!id) {
            response.status = 404;
            response.set_content("No such icon.", "text/plain; charset=utf-8");
            return;
        }
        // Any integer that parses, negative ones included, is handed to forumIcon.
        response.set_content(SamplePictures::forumIcon(*id), "image/png");
    };
    server.Get(centralPath + "/icon.php", icon);
    // The same handler answers GET and a form POST; the POST is registered through the forum
    // rather than on the server directly.
    forum.postForm(centralPath + "/icon.php", icon);

    // The client appends "/?b=..." to the help address, which itself ends in "/".
    server.Get(centralPath + R"(/help/*)", [](const httplib::Request& request, httplib::Response& response) {
        std::string facts;
        // Only these four keys are echoed, each escaped and in this fixed order; any other
        // parameter is ignored.
        for (const char* key : { "b", "bs", "bv", "l" }) {
            if (request.has_param(key)) {
                facts += "<li>" + std::string(key) + " = " + escapeHTML(request.get_param_value(key)) + "</li>";
            }
        }
        sendPage(response, "Help",
            "<h1>Help</h1><p>This help page comes from the sample forum's central service.</p>"
            "<p>Browse the forums as a guest, or sign in from the forum list's <b>Login</b> button "
            "with the account that the server printed at start.</p>"
            + (facts.empty() ? std::string() : "<p>The client asked with:</p><ul>" + facts + "</ul>"));
    });

    // Both URLs are escaped because they end up inside code text and an href attribute.
    server.Get("/", [&forum](const httplib::Request&, httplib::Response& response) {
        const std::string f = escapeHTML(forum.forumURL());
        const std::string c = escapeHTML(forum.centralURL());
        sendPage(response, "Sample forum",
            "<h1>Sample forum</h1><ul>"
            "<li>Forum plug-in: <code>" + f + "/colloquo/request.php</code></li>"
            "<li>Central service: <code>" + c + "/colloquo/request.php</code></li>"
            "<li><a href=\"" + c + "/help/\">Help page</a></li></ul>");
    });
}

}
