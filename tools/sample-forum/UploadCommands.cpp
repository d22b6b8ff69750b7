/*
 * Stores picture uploads for posts that are still being written and ties them to those posts once
 * they are saved. Each upload is a row holding the bytes, the uploader and the post's start stamp,
 * with no post set yet. deleteAttachment can remove such a row only while no post has claimed it.
 * When a post is saved, attachToPost runs claimForPost, which sets the post id on that member's
 * unclaimed uploads with that stamp, and then appends their image tags to the post's HTML. The
 * attachment page sends the bytes to the uploader, or to anyone who may read the post that claimed
 * them.
 */
#include "UploadCommands.h"

#include "ForumListCommands.h"
#include "SampleAssets.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace sample {

namespace {

    // An optional id field: absent is fine, anything but an integer is not.
    bool optionalInteger(const SampleCall& call, const char* name, std::optional<std::int64_t>& value)
    {
        // A field that is absent or empty succeeds and leaves value unset. Text such as "abc" sets
        // nothing and fails the whole upload.
        if (!call.has(name) || call.field(name).empty()) {
            return true;
        }
        value = call.integer(name);
        return value.has_value();
    }

    // A picture shows to its uploader, and to whoever may read the post
    // that claimed it; an unsent post's pictures are nobody else's.
    bool seenBy(SampleCall& call, std::int64_t uploaderID, const SQLite::Column& postID)
    {
        const SampleUser* user = call.user();
        if (user && user->id == uploaderID) {
            return true;
        }
        // An unclaimed picture, whose post_id is NULL, is seen only by its uploader. A guest with
        // no user sees only pictures of posts that the guest may read.
        return !postID.isNull() && ForumListCommands::postReadable(call, postID.getInt64());
    }

}

void UploadCommands::install(SampleForum& forum)
{
    forum.registerCommand("upload_attachment", &UploadCommands::uploadAttachment);
    forum.registerCommand("delete_attachment", &UploadCommands::deleteAttachment);
    forum.serveForumFile("/colloquo/attachment.php",
        [](SampleCall& call, httplib::Response& response) {
            const auto id = SampleCall::parseInteger(call.request().get_param_value("id"));
            if (id) {
                SQLite::Statement query(call.database().connection(), "SELECT content_type, data, user_id, post_id FROM uploads WHERE id = ?");
                query.bind(1, *id);
                // Columns 2 and 3 hold the uploader and the claiming post, and they are checked
                // before column 1's bytes are sent with the stored content type.
                if (query.executeStep() && seenBy(call, query.getColumn(2).getInt64(), query.getColumn(3))) {
                    response.set_content(query.getColumn(1).getString(), query.getColumn(0).getString());
                    return;
                }
            }
            // Hidden or missing alike, so nobody learns what others uploaded.
            response.status = 404;
            response.set_content("No such attachment.", "text/plain; charset=utf-8");
        });
}

std::string UploadCommands::plainFileName(std::string_view name)
{
    // Everything up to the last '/' or '\\' is dropped, so "C:\\pics\\my cat.jpg" keeps "my
    // cat.jpg", which the loop below makes "my_cat.jpg".
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string out;
    for (char c : name) {
        // Spaces, control bytes, '"' and any byte of 0x80 or more become '_'. Those high bytes
        // fail the test whether char is signed or unsigned.
        out.push_back(c > 0x20 && c < 0x7F && c != '"' ? c : '_');
    }
    // An empty name, or one ending in a slash, becomes "picture". Any other name is cut to 100
    // bytes.
    return out.empty() ? std::string("picture") : out.substr(0, 100);
}

std::optional<std::string> UploadCommands::pictureType(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) {
        return "image/png";
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return "image/gif";
    }
    return std::nullopt;
}

SampleReply UploadCommands::uploadAttachment(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to upload pictures.");
    }
    const auto& request = call.request();
    // Each check returns its own message before any database work. The file part needs a non-empty
    // file name as well as bytes.
    if (!request.has_file("attachment") || request.get_file_value("attachment").filename.empty()) {
        return SampleReply::failure("No picture was sent.");
    }
    const auto file = request.get_file_value("attachment");
    if (file.content.empty()) {
        return SampleReply::failure("The picture is empty.");
    }
    if (file.content.size() > kMaxBytes) {
        return SampleReply::failure("The picture is larger than 4 MB.");
    }
    // The bytes decide, never the name or the type the client claims.
    const auto type = pictureType(file.content);
    if (!type) {
        return SampleReply::failure("Only JPEG, PNG and GIF pictures can be attached.");
    }
    // The start stamp is what later ties the picture to its post, so it is required, while the
    // forum and thread ids are not.
    const auto stamp = call.integer("poststarttime");
    if (!stamp) {
        return SampleReply::failure("Invalid post start time.");
    }
    std::optional<std::int64_t> forumID;
    std::optional<std::int64_t> threadID;
    if (!optionalInteger(call, "forumid", forumID) || !optionalInteger(call, "threadid", threadID)) {
        return SampleReply::failure("Invalid forum or thread id.");
    }

    auto& db = call.database().connection();
    SQLite::Statement insert(db,
        "INSERT INTO uploads (user_id, forum_id, thread_id, post_start_time, file_name, content_type, data)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)");
    // For an absent forum or thread id, parameters 2 and 3 stay unbound, and SQLite stores NULL
    // for them. post_id is not written here, so it takes the column's default.
    insert.bind(1, user->id);
    if (forumID) {
        insert.bind(2, *forumID);
    }
    if (threadID) {
        insert.bind(3, *threadID);
    }
    insert.bind(4, *stamp);
    insert.bind(5, plainFileName(file.filename));
    insert.bind(6, *type);
    // The bytes are bound as a blob. The int cast holds because the kMaxBytes limit was checked
    // above.
    insert.bind(7, file.content.data(), static_cast<int>(file.content.size()));
    insert.exec();

    kit::Value data = kit::Value::object();
    // The new row id is the attachmentid that the client passes to delete_attachment and that
    // appears in the attachment page's address.
    data.set("attachmentid", db.getLastInsertRowid());
    return SampleReply::success(std::move(data));
}

SampleReply UploadCommands::deleteAttachment(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to delete pictures.");
    }
    const auto id = call.integer("attachmentid");
    const auto stamp = call.integer("poststarttime");
    // A missing id or stamp gets the same answer as an attachment that does not exist.
    if (!id || !stamp) {
        return SampleReply::failure("That attachment does not exist.");
    }
    // Only the uploader's own picture of this unsent post.
    SQLite::Statement remove(call.database().connection(),
        "DELETE FROM uploads WHERE id = ? AND user_id = ? AND post_start_time = ? AND post_id IS NULL");
    remove.bind(1, *id);
    remove.bind(2, user->id);
    remove.bind(3, *stamp);
    // exec returns the count of deleted rows. A count of zero covers an unknown id, another
    // member's picture, a wrong stamp and a picture a post has already claimed, and all of them
    // get one message.
    if (remove.exec() == 0) {
        return SampleReply::failure("That attachment does not exist.");
    }
    return SampleReply::success();
}

std::string UploadCommands::claimForPost(SampleDatabase& database, std::int64_t userID, std::int64_t postStartTime,
    std::int64_t postID)
{
    auto& db = database.connection();
    // The claim is committed before picturesHTML reads. The HTML it returns lists every picture of
    // the post, including any claimed earlier.
    SQLite::Transaction transaction(db);
    SQLite::Statement claim(db, "UPDATE uploads SET post_id = ? WHERE user_id = ? AND post_start_time = ? AND post_id IS NULL");
    claim.bind(1, postID);
    claim.bind(2, userID);
    claim.bind(3, postStartTime);
    claim.exec();
    transaction.commit();
    return picturesHTML(database, postID);
}

std::string UploadCommands::picturesHTML(SampleDatabase& database, std::int64_t postID)
{
    // The picture's file name goes with it, as a forum names an attachment.
    std::string html;
    SQLite::Statement query(database.connection(), "SELECT id, file_name FROM uploads WHERE post_id = ? ORDER BY id");
    query.bind(1, postID);
    while (query.executeStep()) {
        // Each picture becomes "<br/><img .../>" pointing at the attachment page, with the escaped
        // file name as alt. writtenPart compares against this exact string.
        html += "<br/><img src=\"" + std::string(SampleText::kForumAddress) + "/colloquo/attachment.php?id="
            + std::to_string(query.getColumn(0).getInt64()) + "\" alt=\"" + SampleAssets::escapeHTML(query.getColumn(1).getString())
            + "\"/>";
    }
    return html;
}

std::string UploadCommands::writtenPart(SampleDatabase& database, std::int64_t postID, const std::string& stored)
{
    const std::string pictures = picturesHTML(database, postID);
    // The tags are cut only on an exact suffix match: stored "Hi<br/><img …/>" with pictures
    // "<br/><img …/>" gives "Hi". When there are no pictures, or stored no longer ends with them,
    // stored comes back whole.
    return !pictures.empty() && stored.ends_with(pictures) ? stored.substr(0, stored.size() - pictures.size()) : stored;
}

void UploadCommands::attachToPost(SampleDatabase& database, std::int64_t userID, std::int64_t postStartTime, std::int64_t postID)
{
    const std::string pictures = claimForPost(database, userID, postStartTime, postID);
    // A post with no pictures is left unchanged.
    if (pictures.empty()) {
        return;
    }
    SQLite::Statement append(database.connection(), "UPDATE posts SET html = html || ? WHERE id = ?");
    append.bind(1, pictures);
    append.bind(2, postID);
    append.exec();
}

std::vector<std::int64_t> UploadCommands::picturesOfPost(SampleDatabase& database, std::int64_t postID)
{
    SQLite::Statement query(database.connection(), "SELECT id FROM uploads WHERE post_id = ? ORDER BY id");
    query.bind(1, postID);
    std::vector<std::int64_t> ids;
    while (query.executeStep()) {
        ids.push_back(query.getColumn(0).getInt64());
    }
    return ids;
}

}
