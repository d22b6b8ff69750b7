/*
 * Serves private conversations for the forum platforms that have them, from the sample database's
 * conversation tables. install maps two command names to handlers. Both handlers first check the
 * platform with platformHasConversations and then require a signed-in member. Both finish by
 * setting the count from unreadConversations on the reply as pm_notices. A member belongs to a
 * conversation through a conversation_members row whose left_state is 0; leaving sets it to 1 or 2
 * and clears unread.
 */
#include "ConversationCommands.h"

#include "ProfileCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace sample {

void ConversationCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_conversations", &ConversationCommands::getConversations);
    forum.registerCommand("leave_conversation", &ConversationCommands::leaveConversation);
}

bool ConversationCommands::platformHasConversations(const std::string& platform)
{
    // Only these three platform names have conversations. Any other name makes both commands fail
    // before the database is touched.
    return platform == "xen10" || platform == "ipb3" || platform == "vb50";
}

int ConversationCommands::unreadConversations(SampleDatabase& database, std::int64_t userID)
{
    // Counts conversations, not messages: one with five unread messages counts once, and
    // conversations the member has left are not counted.
    SQLite::Statement query(database.connection(),
        "SELECT count(*) FROM conversation_members WHERE user_id = ? AND left_state = 0 AND unread > 0");
    query.bind(1, userID);
    query.executeStep();
    return query.getColumn(0).getInt();
}

SampleReply ConversationCommands::getConversations(SampleCall& call)
{
    if (!platformHasConversations(call.forum().options().platform)) {
        return SampleReply::failure("This forum has no conversations.");
    }
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to view your conversations.");
    }
    // perpage defaults to 10 and is held within 1..100. page starts at 1 and is capped at 100000.
    const int perPage = static_cast<int>(std::clamp<std::int64_t>(call.integer("perpage").value_or(10), 1, 100));
    const int page = static_cast<int>(std::clamp<std::int64_t>(call.integer("page").value_or(1), 1, 100000));
    // Previews stay on for any value other than exactly "0".
    const bool previews = call.field("previewtype") != "0";
    auto& db = call.database().connection();

    // The total counts every conversation the member is in, whatever the page, for
    // total_conversations.
    SQLite::Statement total(db, "SELECT count(*) FROM conversation_members WHERE user_id = ? AND left_state = 0");
    total.bind(1, user->id);
    total.executeStep();

    // Each conversation with its newest message and that message's sender.
    SQLite::Statement list(db,
        "SELECT c.id, c.title, m.unread, last.html, last.sent, u.username, coalesce(u.avatar, ''),"
        " (SELECT count(*) FROM conversation_messages x WHERE x.conversation_id = c.id)"
        " FROM conversations c"
        " JOIN conversation_members m ON m.conversation_id = c.id AND m.user_id = ? AND m.left_state = 0"
        " JOIN conversation_messages last ON last.id ="
        "   (SELECT id FROM conversation_messages WHERE conversation_id = c.id ORDER BY sent DESC, id DESC LIMIT 1)"
        " JOIN users u ON u.id = last.sender_id"
        " ORDER BY last.sent DESC, c.id DESC LIMIT ? OFFSET ?");
    // The inner join on the newest message drops a conversation with no messages from the list,
    // though the total still counts it. Ties on sent time are broken by the higher id, both within
    // a conversation and in the list order.
    list.bind(1, user->id);
    list.bind(2, perPage);
    list.bind(3, static_cast<std::int64_t>(page - 1) * perPage);
    kit::Value conversations = kit::Value::array();
    while (list.executeStep()) {
        kit::Value record = kit::Value::object();
        record.set("conversation_id", std::to_string(list.getColumn(0).getInt64()));
        record.set("title", list.getColumn(1).getString());
        record.set("new_posts", list.getColumn(2).getInt());
        // With previews off the key is still present, as null. Otherwise the last message's HTML
        // is turned into plain text.
        record.set("preview", previews ? kit::Value(SampleText::plainText(list.getColumn(3).getString())) : kit::Value::null());
        record.set("lastmessagetime", SampleText::timeText(list.getColumn(4).getInt64()));
        record.set("username", list.getColumn(5).getString());
        // The query coalesces a NULL avatar to an empty string, and an empty avatar leaves
        // avatarurl out entirely.
        if (const std::string avatar = list.getColumn(6).getString(); !avatar.empty()) {
            record.set("avatarurl", ProfileCommands::pictureURL(call, avatar));
        }
        record.set("total_messages", list.getColumn(7).getInt());
        conversations.push(std::move(record));
    }

    kit::Value data = kit::Value::object();
    data.set("canstart", true);
    data.set("total_conversations", total.getColumn(0).getInt());
    data.set("conversations", std::move(conversations));
    // pm_notices is set on the reply, beside data, and is counted after the list is built.
    return SampleReply::success(std::move(data)).set("pm_notices", unreadConversations(call.database(), user->id));
}

SampleReply ConversationCommands::leaveConversation(SampleCall& call)
{
    const auto& platform = call.forum().options().platform;
    if (!platformHasConversations(platform)) {
        return SampleReply::failure("This forum has no conversations.");
    }
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to leave a conversation.");
    }
    const auto conversation = call.integer("conversationid");
    if (!conversation) {
        return SampleReply::failure("No conversation given.");
    }
    // Platforms other than xen10 always use state 2. On xen10, delete_type chooses: "delete" gives
    // 1, "delete_ignore" gives 2, and anything else fails.
    int state = 2;
    if (platform == "xen10") {
        const std::string type = call.field("delete_type");
        if (type != "delete" && type != "delete_ignore") {
            return SampleReply::failure("Say whether to accept further messages.");
        }
        state = type == "delete" ? 1 : 2;
    }
    SQLite::Statement leave(call.database().connection(),
        "UPDATE conversation_members SET left_state = ?, unread = 0 WHERE conversation_id = ? AND user_id = ? AND left_state = 0");
    leave.bind(1, state);
    leave.bind(2, *conversation);
    leave.bind(3, user->id);
    // The update only touches rows with left_state = 0, so leaving a second time changes no row
    // and gets this failure, just like a conversation the member never joined.
    if (leave.exec() == 0) {
        return SampleReply::failure("You are not in that conversation.");
    }
    return SampleReply::success().set("pm_notices", unreadConversations(call.database(), user->id));
}

}
