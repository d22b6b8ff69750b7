/*
 * Serves member profiles, avatars, photo albums and the uploaded pictures behind them, all from
 * SQLite. Pictures arrive through keepPicture, which stores the bytes and returns a name of the
 * form "upload-<row id>". That name is saved as an avatar or an album photo. pictureURL later
 * turns the name back into an address, and the routes set up in install answer that address with
 * the stored bytes. Commands about a member use subject, which picks the member in "userid" or
 * else the signed-in caller.
 */
#include "ProfileCommands.h"

#include "ModerationCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "UploadCommands.h"

#include "kit/base/Text.h"
#include "kit/base/URL.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <ctime>

namespace sample {

namespace {

    const SampleUser* signedIn(SampleCall& call) { return call.user(); }

    // The member a command is about: "userid" when given, else the caller.
    std::optional<SampleUser> subject(SampleCall& call, std::string& error)
    {
        // A "userid" that is present but not a number, or names no user, gives an error. It never
        // falls back to the caller.
        if (call.has("userid")) {
            const auto id = call.integer("userid");
            auto user = id ? call.database().user(*id) : std::nullopt;
            if (!user) {
                error = "This member does not exist.";
            }
            return user;
        }
        // The session keeps the user as signed in; the avatar may have changed since.
        if (const SampleUser* me = signedIn(call)) {
            // Reads the user row again so fields changed since sign-in, such as the avatar, are
            // current.
            return call.database().user(me->id);
        }
        error = "You must be logged in to do that.";
        return std::nullopt;
    }

    std::string shownDate(std::int64_t seconds)
    {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm {};
        // The date is formatted in UTC as an abbreviated month, a two-digit day and a four-digit
        // year.
        gmtime_r(&t, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%b %d, %Y", &tm);
        return text;
    }

    // Keeps an uploaded picture and answers its served name, or the reason
    // it was refused.
    std::optional<std::string> keepPicture(SampleCall& call, std::string_view part, std::string& error)
    {
        // Only a part sent as a file counts; a plain form field of the same name is refused.
        if (!call.request().has_file(std::string(part))) {
            error = "No picture was sent.";
            return std::nullopt;
        }
        const std::string bytes = call.field(part);
        const auto type = UploadCommands::pictureType(bytes);
        // The content type comes from the bytes themselves, not from the sent file name. Anything
        // over kMaxBytes is refused before any row is written.
        if (!type || bytes.size() > UploadCommands::kMaxBytes) {
            error = "The picture must be a JPEG, PNG or GIF file of at most 4 MB.";
            return std::nullopt;
        }
        SQLite::Statement insert(call.database().connection(),
            "INSERT INTO uploaded_pictures (owner_id, content_type, bytes, name) VALUES (?, ?, ?, ?)");
        // The caller must be signed in. Both callers of keepPicture check this before calling it.
        insert.bind(1, call.user()->id);
        insert.bind(2, *type);
        insert.bind(3, bytes.data(), static_cast<int>(bytes.size()));
        const std::string sent = call.request().get_file_value(std::string(part)).filename;
        // Only the plain file name is kept. An upload sent without a file name stores an empty
        // name, and pictureURL then gives the numbered address.
        insert.bind(4, sent.empty() ? std::string() : UploadCommands::plainFileName(sent));
        insert.exec();
        // This name, "upload-" plus the row id, is the form that pictureURL recognises.
        return "upload-" + std::to_string(call.database().connection().getLastInsertRowid());
    }

    // The album when it belongs to `owner`.
    bool ownsAlbum(SampleCall& call, std::int64_t owner, std::int64_t album)
    {
        SQLite::Statement query(call.database().connection(), "SELECT 1 FROM albums WHERE id = ? AND owner_id = ?");
        query.bind(1, album);
        query.bind(2, owner);
        return query.executeStep();
    }

}

void ProfileCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_profile", &ProfileCommands::getProfile);
    forum.registerCommand("upload_avatar", &ProfileCommands::uploadAvatar);
    forum.registerCommand("get_albums", &ProfileCommands::getAlbums);
    forum.registerCommand("create_album", &ProfileCommands::createAlbum);
    forum.registerCommand("get_photos", &ProfileCommands::getPhotos);
    forum.registerCommand("upload_photo", &ProfileCommands::uploadPhoto);
    // An upload is served under its file name, as forums serve what members
    // upload (".../pictures/7/meadow.png"); the address by number alone stays
    // for uploads without a name and for addresses handed out before.
    const auto servePicture = [](SampleCall& call, httplib::Response& response, const std::string& number) {
        // Both routes end here. A number that does not parse, or names no row, gets a plain-text
        // 404.
        if (const auto id = SampleCall::parseInteger(number)) {
            SQLite::Statement query(call.database().connection(), "SELECT content_type, bytes FROM uploaded_pictures WHERE id = ?");
            query.bind(1, *id);
            if (query.executeStep()) {
                response.set_content(query.getColumn(1).getString(), query.getColumn(0).getString());
                return;
            }
        }
        response.status = 404;
        response.set_content("No such picture.", "text/plain; charset=utf-8");
    };
    forum.serveForumFile("/colloquo/picture.php", [servePicture](SampleCall& call, httplib::Response& response) {
        servePicture(call, response, call.request().get_param_value("id"));
    });
    // Only the captured number chooses the picture. The file-name segment after it is matched but
    // never read.
    forum.serveForumFile("/colloquo/pictures/([0-9]+)/[^/]+", [servePicture](SampleCall& call, httplib::Response& response) {
        const auto& matches = call.request().matches;
        servePicture(call, response, matches.size() > 1 ? matches[1].str() : std::string());
    });
}

std::string ProfileCommands::pictureURL(SampleCall& call, const std::string& name)
{
    constexpr std::string_view prefix = "upload-";
    // Names without the "upload-" prefix are treated as built-in images and resolved to
    // "/images/<name>.png".
    if (name.starts_with(prefix)) {
        // Named as the member's file was.
        const std::string id = name.substr(prefix.size());
        if (const auto number = SampleCall::parseInteger(id)) {
            SQLite::Statement query(call.database().connection(), "SELECT name FROM uploaded_pictures WHERE id = ?");
            query.bind(1, *number);
            if (query.executeStep() && !query.getColumn(0).getString().empty())
                return call.forumURL() + "/colloquo/pictures/" + id + "/" + kit::escapeQueryComponent(query.getColumn(0).getString());
        }
        // Used when there is no stored name, when the row is missing, or when the suffix is not a
        // number.
        return call.forumURL() + "/colloquo/picture.php?id=" + id;
    }
    return call.forumURL() + "/images/" + name + ".png";
}

SampleReply ProfileCommands::getProfile(SampleCall& call)
{
    std::string error;
    // Viewing one's own profile needs a sign-in. Naming a member with "userid" works without one.
    if (!call.has("userid") && !signedIn(call)) {
        return SampleReply::failure("You must be logged in to view your profile.");
    }
    const auto user = subject(call, error);
    if (!user) {
        return SampleReply::failure(error);
    }
    auto& db = call.database().connection();
    const SampleUser* me = signedIn(call);
    const bool own = me && me->id == user->id;

    SQLite::Statement facts(db, "SELECT joindate, online, (SELECT count(*) FROM posts WHERE poster_id = users.id)"
                                " FROM users WHERE id = ?");
    facts.bind(1, user->id);
    // The post count is computed by a subquery over all of the member's posts.
    facts.executeStep();
    const std::string joindate = facts.getColumn(0).getString();
    const int online = facts.getColumn(1).getInt();
    const int posts = facts.getColumn(2).getInt();

    kit::Value data = kit::Value::object();
    data.set("userid", user->id);
    data.set("username", SampleReply::marked(user->username));
    if (!user->avatar.empty()) {
        data.set("avatarurl", ProfileCommands::pictureURL(call, user->avatar));
    }
    data.set("online", online);
    // A moderator may ban a member who is not a moderator.
    data.set("ban", me && !own && ModerationCommands::isModerator(call.database(), me->id)
            && !ModerationCommands::isModerator(call.database(), user->id));
    // Avatar upload and its size limits are offered only on one's own profile.
    data.set("avatar_upload", own);
    if (own) {
        data.set("avatar_max_width", kAvatarSide);
        data.set("avatar_max_height", kAvatarSide);
        data.set("avatar_resize", true);
    }
    // Older plug-ins send these facts alone; newer ones the groups.
    data.set("posts", posts);
    data.set("joindate", joindate);

    kit::Value groups = kit::Value::array();
    kit::Value about = kit::Value::object();
    about.set("name", "about");
    kit::Value aboutValues = kit::Value::array();
    aboutValues.push(kit::Value::object().set("name", "Posts").set("value", std::to_string(posts)));
    aboutValues.push(kit::Value::object().set("name", "Join Date").set("value", joindate));
    aboutValues.push(kit::Value::object().set("name", "User Title").set("value", user->usertitle));
    about.set("values", std::move(aboutValues));
    groups.push(std::move(about));

    SQLite::Statement fields(db, "SELECT group_name, name, value FROM profile_fields WHERE user_id = ? ORDER BY position");
    fields.bind(1, user->id);
    // Rows come ordered by position. A new group starts whenever the group name differs from the
    // previous row's, so a name that comes back after another group forms a second group. For
    // example, rows A, A, B, A give groups A (2 values), B and A (1 value).
    kit::Value group;
    while (fields.executeStep()) {
        const std::string name = fields.getColumn(0).getString();
        if (!group.isObject() || group["name"].string() != name) {
            if (group.isObject()) {
                groups.push(std::move(group));
            }
            group = kit::Value::object().set("name", name).set("values", kit::Value::array());
        }
        kit::Value values = group["values"];
        values.push(kit::Value::object().set("name", fields.getColumn(1).getString()).set("value", fields.getColumn(2).getString()));
        group.set("values", std::move(values));
    }
    // The last group is still open when the loop ends, so it is pushed here.
    if (group.isObject()) {
        groups.push(std::move(group));
    }
    data.set("groups", std::move(groups));
    return SampleReply::success(std::move(data));
}

SampleReply ProfileCommands::uploadAvatar(SampleCall& call)
{
    if (!signedIn(call)) {
        return SampleReply::failure("You must be logged in to do that.");
    }
    std::string error;
    const auto name = keepPicture(call, "upload", error);
    if (!name) {
        return SampleReply::failure(error);
    }
    SQLite::Statement update(call.database().connection(), "UPDATE users SET avatar = ? WHERE id = ?");
    update.bind(1, *name);
    update.bind(2, call.user()->id);
    update.exec();
    return SampleReply::success();
}

SampleReply ProfileCommands::getAlbums(SampleCall& call)
{
    std::string error;
    const auto user = subject(call, error);
    if (!user) {
        return SampleReply::failure(error);
    }
    // "perpage" is clamped to 1–50 with a default of 10, and "page" is at least 1. For example,
    // page 3 with 10 per page skips 20 albums.
    const std::int64_t perPage = std::clamp<std::int64_t>(call.integer("perpage").value_or(10), 1, 50);
    const std::int64_t page = std::max<std::int64_t>(call.integer("page").value_or(1), 1);
    auto& db = call.database().connection();

    SQLite::Statement total(db, "SELECT count(*) FROM albums WHERE owner_id = ?");
    total.bind(1, user->id);
    // The total counts all of the member's albums, no matter which page is requested.
    total.executeStep();

    SQLite::Statement query(db, "SELECT id, title, description, updated,"
                                " (SELECT count(*) FROM album_photos WHERE album_id = albums.id),"
                                " (SELECT picture FROM album_photos WHERE album_id = albums.id ORDER BY id LIMIT 1)"
                                " FROM albums WHERE owner_id = ? ORDER BY updated DESC, id LIMIT ? OFFSET ?");
    query.bind(1, user->id);
    query.bind(2, perPage);
    query.bind(3, (page - 1) * perPage);
    kit::Value albums = kit::Value::array();
    while (query.executeStep()) {
        kit::Value album = kit::Value::object();
        album.set("albumid", query.getColumn(0).getInt64());
        album.set("title", SampleReply::marked(query.getColumn(1).getString()));
        album.set("description", SampleReply::marked(query.getColumn(2).getString()));
        album.set("cover_url", query.getColumn(5).isNull() ? std::string() : ProfileCommands::pictureURL(call, query.getColumn(5).getString()));
        // The photo count is sent as a string, like the post id in PostCommands.
        album.set("photo_count", std::to_string(query.getColumn(4).getInt()));
        album.set("update_date", shownDate(query.getColumn(3).getInt64()));
        albums.push(std::move(album));
    }

    const SampleUser* me = signedIn(call);
    kit::Value data = kit::Value::object();
    data.set("albums", std::move(albums));
    data.set("total_albums", total.getColumn(0).getInt());
    data.set("can_add", me && me->id == user->id);
    return SampleReply::success(std::move(data));
}

SampleReply ProfileCommands::createAlbum(SampleCall& call)
{
    if (!signedIn(call)) {
        return SampleReply::failure("You must be logged in to do that.");
    }
    // The title is trimmed and must then be between 1 and 100 in size() length.
    const std::string title(kit::trim(call.field("title")));
    if (title.empty() || title.size() > 100) {
        return SampleReply::failure("An album needs a title of at most 100 characters.");
    }
    SQLite::Statement insert(call.database().connection(), "INSERT INTO albums (owner_id, title, updated) VALUES (?, ?, ?)");
    insert.bind(1, call.user()->id);
    insert.bind(2, title);
    insert.bind(3, static_cast<std::int64_t>(std::time(nullptr)));
    insert.exec();
    return SampleReply::success();
}

SampleReply ProfileCommands::getPhotos(SampleCall& call)
{
    std::string error;
    const auto user = subject(call, error);
    if (!user) {
        return SampleReply::failure(error);
    }
    const auto album = call.integer("albumid");
    // The album must belong to the member being viewed. Naming someone else's album gives the same
    // "does not exist" answer as an unknown album.
    if (!album || !ownsAlbum(call, user->id, *album)) {
        return SampleReply::failure("This album does not exist.");
    }
    SQLite::Statement query(call.database().connection(), "SELECT picture, caption FROM album_photos WHERE album_id = ? ORDER BY id");
    query.bind(1, *album);
    kit::Value photos = kit::Value::array();
    while (query.executeStep()) {
        const std::string url = ProfileCommands::pictureURL(call, query.getColumn(0).getString());
        kit::Value photo = kit::Value::object();
        photo.set("photo_url", url);
        // No separate thumbnail exists, so the full picture's address serves as both.
        photo.set("thumb_url", url);
        photo.set("caption", SampleReply::marked(query.getColumn(1).getString()));
        photos.push(std::move(photo));
    }
    const SampleUser* me = signedIn(call);
    kit::Value data = kit::Value::object();
    data.set("photos", std::move(photos));
    data.set("can_add_photo", me && me->id == user->id);
    return SampleReply::success(std::move(data));
}

SampleReply ProfileCommands::uploadPhoto(SampleCall& call)
{
    if (!signedIn(call)) {
        return SampleReply::failure("You must be logged in to do that.");
    }
    const auto album = call.integer("albumid");
    // Ownership is checked before the picture is stored, so a refused album leaves no orphaned
    // upload behind.
    if (!album || !ownsAlbum(call, call.user()->id, *album)) {
        return SampleReply::failure("You cannot add photos to this album.");
    }
    std::string error;
    const auto name = keepPicture(call, "photo", error);
    if (!name) {
        return SampleReply::failure(error);
    }
    auto& db = call.database().connection();
    SQLite::Statement insert(db, "INSERT INTO album_photos (album_id, picture, caption) VALUES (?, ?, ?)");
    insert.bind(1, *album);
    insert.bind(2, *name);
    insert.bind(3, call.field("caption"));
    insert.exec();
    // Updating the album's "updated" time moves it to the top of getAlbums, which sorts newest
    // first.
    SQLite::Statement touch(db, "UPDATE albums SET updated = ? WHERE id = ?");
    touch.bind(1, static_cast<std::int64_t>(std::time(nullptr)));
    touch.bind(2, *album);
    touch.exec();
    return SampleReply::success();
}

}
