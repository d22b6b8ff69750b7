#pragma once

#include "SampleReply.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

class SampleCall;
class SampleDatabase;
class SampleForum;

// Picture attachments of posts being written: "upload_attachment" keeps a
// signed-in member's JPEG, PNG or GIF (up to kMaxBytes) in the database
// under the post's start stamp, "delete_attachment" takes it back while the
// post is unsent, and "<forum>/colloquo/attachment.php?id=N" serves it.
// The commands that save a post call attachToPost (claimForPost), which ties the pictures
// to the post and gives the HTML that shows them in it.
class UploadCommands {
public:
    static constexpr std::size_t kMaxBytes = 4u * 1024u * 1024u;

    static void install(SampleForum& forum);

    static SampleReply uploadAttachment(SampleCall& call);
    static SampleReply deleteAttachment(SampleCall& call);

    // The file name kept and shown: its last path part, printable ASCII only.
    static std::string plainFileName(std::string_view name);
    // "image/jpeg", "image/png" or "image/gif" from the bytes themselves;
    // nothing for anything else.
    static std::optional<std::string> pictureType(std::string_view bytes);

    // Ties the member's unsent pictures of that start stamp to the post and
    // answers the HTML to append to the post (picturesHTML).
    static std::string claimForPost(SampleDatabase& database, std::int64_t userID, std::int64_t postStartTime,
        std::int64_t postID);
    // Claims them for a post just saved and shows them at its end.
    static void attachToPost(SampleDatabase& database, std::int64_t userID, std::int64_t postStartTime, std::int64_t postID);
    // The stored HTML that shows the pictures a post claimed, one image per
    // picture in upload order, at the forum's own address
    // (SampleText::kForumAddress); empty when there is none.
    static std::string picturesHTML(SampleDatabase& database, std::int64_t postID);
    // What the member wrote of a post's `stored` HTML: without those
    // pictures at its end, which an edit keeps.
    static std::string writtenPart(SampleDatabase& database, std::int64_t postID, const std::string& stored);
    // The ids of the pictures a post claimed, in upload order.
    static std::vector<std::int64_t> picturesOfPost(SampleDatabase& database, std::int64_t postID);
};

}
