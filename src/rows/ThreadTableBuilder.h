#pragma once

#include "kit/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Object;
}

namespace cq {

class PostActionTarget;

// The rows of a thread screen, built afresh from the posts of the page shown:
// the poll, jump-to-forum and title rows of a thread, the recipients of a
// conversation, one post row per post with its styled body, the ad rows and
// the pager row. It also gathers the page's pictures for the photo browser.
// Outside values that go into routes are checked (ids) or escaped (texts);
// texts that go into post markup are escaped.
class ThreadTableBuilder {
public:
    // What the screen shows.
    enum class Kind { Thread = 0, Article = 1, Conversation = 2 };

    // How a post's pictures are listed: the device, the plug-in's image mode
    // and the thumbnail proxy.
    struct PictureRules {
        bool tablet = false;
        // vBulletin plug-ins from 1.5.0, phpBB from 1.1.0 and XenForo.
        bool newerImageMode = false;
        bool remoteThumbnailer = false;
        // "<forum>/colloquo/image.php?w=..&h=..&url=", or empty without a forum.
        std::string thumbnailProxy;

        // The open forum's rules.
        static PictureRules current();
    };

    // A post's pictures: photo entries for the browser, the image map for
    // its styled body and the thumbnails of its attachment grid.
    struct Pictures {
        kit::Array photos;
        kit::Value imageMap = kit::Value::array();
        std::vector<std::string> thumbnails;
    };

    struct Context {
        Kind kind = Kind::Thread;
        bool announcement = false;
        std::uint32_t seed = 0;
        int threadID = 0;
        int pollID = 0;
        std::string threadTitle;
        // The title row's link; no title row without one.
        std::optional<std::string> webLink;
        // A customer forum's vote row in place of the title row: the count
        // and whether the user has voted.
        bool showDiggs = false;
        int diggs = 0;
        bool hasDigged = false;
        // A conversation's members.
        std::optional<std::string> recipients;
        // Highlighted in the bodies.
        std::string searchString;
        // Ticked posts, by id as decimal text.
        std::set<std::string> selectedPostIDs;
        bool canPost = false;
        PictureRules pictures;
        // The affiliate settings and the forum's base URL for the bodies.
        std::string viglinkSubID;
        std::string viglinkAPIKey;
        std::string forumURL;
        // Whether a screen of that forum is already on the navigation stack:
        // then no jump-to-forum row.
        std::function<bool(int forumID)> showsForum;
        // The ad row after the first post (true) or after the last; null: none.
        std::function<std::shared_ptr<kit::Object>(bool top)> adRow;
        // The last row.
        std::shared_ptr<kit::Object> pagerRow;
        // Where the post rows' buttons go.
        std::weak_ptr<PostActionTarget> actionTarget;
    };

    struct Table {
        std::vector<std::shared_ptr<kit::Object>> rows;
        // Photo entries of the page, in the order of the posts.
        kit::Value photos = kit::Value::array();
        // The row of each post, in the order of the posts.
        std::vector<std::size_t> postRows;
        // "forum_id" of the last post record, when it has one.
        std::optional<int> forumID;
    };

    // No rows at all for a page without posts.
    static Table build(const kit::Array& posts, const Context& context);

    // One post's row.
    static std::shared_ptr<kit::Object> postRow(const kit::Value& post, const Context& context, Pictures& pictures);

    static Pictures pictures(const kit::Value& post, const PictureRules& rules);

    // A post's markup before smileys: the deletion notice (escaped), or its
    // text with the search text highlighted, then its signature.
    static std::string bodyMarkup(const kit::Value& post, std::string_view searchString, bool* deleted = nullptr);
    // Wraps every match of `search` (any case, ASCII) in the text of the
    // markup, never inside a tag, an attribute or an entity, in
    // <span class="searched">, holding the search text as typed, escaped.
    static std::string highlight(std::string_view html, std::string_view search);

    // The thread's web address by platform, as the title row opens it. An
    // announcement's needs its own id, never the forum's.
    static std::optional<std::string> webLink(int threadID, bool announcement, std::optional<int> announcementID,
        const std::optional<std::string>& threadLink);

    // The posts and pages of the pager row.
    static int pageCount(int totalPosts, int perPage);
    static std::string pagerCaption(Kind kind, int currentPage, int pages, int totalPosts);
};

}
