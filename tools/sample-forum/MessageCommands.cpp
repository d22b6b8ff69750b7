/*
 * Handles private messages and conversations for the signed-in member. readMessage checks the
 * sender, subject, text and ';'-separated recipients for both send_pm and start_conversation.
 * send_pm stores one copy per owner in private_messages, while start_conversation writes
 * conversations with their members and first message. Folder numbers are translated between the
 * stored scheme and MyBB's on the way out (wireFolder) and in (storedFolder). Listing, reading and
 * deleting touch only rows owned by the caller, and reading a message marks it read.
 */
#include "MessageCommands.h"

#include "ProfileCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"

#include "kit/base/Text.h"
#include "kit/base/URL.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace sample {

namespace {

    // Recipients are the resolved users; names joins their database usernames with ';' and is
    // stored on every copy; html is the body already turned into markup.
    struct Message {
        std::vector<SampleUser> recipients;
        std::string names;
        std::string title;
        std::string html;
    };

    // The message as sent, or the reason it cannot go.
    std::optional<Message> readMessage(SampleCall& call, std::string& error)
    {
        // Sign-in is checked first, so the senders below may use call.user() without a check.
        if (!call.user()) {
            error = "You must be logged in to send messages.";
            return std::nullopt;
        }
        Message message;
        message.title = std::string(kit::trim(call.field("title")));
        const std::string body(kit::trim(call.field("message")));
        if (message.title.empty() || body.empty()) {
            error = "A message needs a subject and a text.";
            return std::nullopt;
        }
        // Recipients are split on ';' and trimmed, so "ann; Bob ;;" gives ann and Bob with the
        // empty pieces skipped; an empty field yields one empty piece and falls to the
        // no-recipient error below.
        std::string unknown;
        const std::string list = call.field("recipients");
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = list.find(';', start);
            const std::string name(kit::trim(list.substr(start, end == std::string::npos ? std::string::npos : end - start)));
            if (!name.empty()) {
                // Each name is matched exactly against users.username. Every unknown name is
                // gathered so that one error lists them all.
                SQLite::Statement query(call.database().connection(), "SELECT id FROM users WHERE username = ?");
                query.bind(1, name);
                auto user = query.executeStep() ? call.database().user(query.getColumn(0).getInt64()) : std::nullopt;
                if (user) {
                    message.recipients.push_back(*user);
                    message.names += (message.names.empty() ? "" : ";") + user->username;
                } else {
                    unknown += (unknown.empty() ? "" : ", ") + name;
                }
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        if (!unknown.empty()) {
            error = "The following members were not found: " + unknown;
            return std::nullopt;
        }
        if (message.recipients.empty()) {
            error = "Name at least one member to send the message to.";
            return std::nullopt;
        }
        // Typed text stays text; its bracket codes (an answer's quote) become markup.
        message.html = SampleText::postHTML(body);
        return message;
    }

    SampleReply signedOut()
    {
        return SampleReply::failure("You must be logged in to use private messages.");
    }

    bool onMyBB(SampleCall& call)
    {
        return call.forum().options().platform.starts_with("mybb");
    }

    // The stored folders are 0 (inbox), -1 (sent items) and the member's
    // own from 1 on; MyBB numbers them 1, 2 and from 3 on.
    std::int64_t wireFolder(SampleCall& call, std::int64_t stored)
    {
        if (!onMyBB(call)) {
            return stored;
        }
        // For example, stored folder 3 goes out as 5 on MyBB, and inbox 0 as 1.
        return stored == 0 ? 1 : stored == -1 ? 2 : stored + 2;
    }

    // The stored folder of a number the client sent, when the member has it.
    std::optional<std::int64_t> storedFolder(SampleCall& call, std::int64_t wire)
    {
        std::int64_t stored = wire;
        if (onMyBB(call)) {
            if (wire < 0) {
                return std::nullopt;
            }
            // Wire 0 and 1 both mean the inbox, so a client's default of 0 still lands there; wire
            // 5 is stored folder 3. A negative number has no MyBB meaning.
            stored = wire <= 1 ? 0 : wire == 2 ? -1 : wire - 2;
        }
        // The inbox and sent items need no row; any other folder must belong to the signed-in
        // member, which keeps one member from listing another's folder.
        if (stored == 0 || stored == -1) {
            return stored;
        }
        SQLite::Statement query(call.database().connection(), "SELECT 1 FROM pm_folders WHERE owner_id = ? AND id = ?");
        query.bind(1, call.user()->id);
        query.bind(2, stored);
        return query.executeStep() ? std::optional<std::int64_t>(stored) : std::nullopt;
    }

    std::string namesText(std::string names)
    {
        // "ann;bob" becomes "ann, bob".
        std::string out;
        for (char c : names) {
            if (c == ';') {
                out += ", ";
            } else {
                out.push_back(c);
            }
        }
        return out;
    }

    kit::Value avatarOf(SampleCall& call, const SQLite::Column& avatar)
    {
        // A member without an avatar gets JSON null rather than a URL.
        return avatar.isNull() ? kit::Value::null() : kit::Value(ProfileCommands::pictureURL(call, avatar.getString()));
    }

    // The pictures inside a message's HTML, each with its thumbnail from
    // the forum's thumbnail proxy, as plug-ins list them.
    kit::Value picturesIn(SampleCall& call, const std::string& html)
    {
        kit::Value pictures = kit::Value::array();
        std::size_t at = 0;
        while ((at = html.find("<img ", at)) != std::string::npos) {
            const std::size_t end = html.find('>', at);
            const std::size_t src = html.find("src=\"", at);
            // Moving past "<img " before any skip keeps the search from finding the same tag
            // again.
            at += 5;
            // A src found after the tag's '>' belongs to a later tag, so this tag is passed over;
            // <img alt="x" src="a.png"> yields a.png.
            if (end == std::string::npos || src == std::string::npos || src > end) {
                continue;
            }
            const std::size_t close = html.find('"', src + 5);
            if (close == std::string::npos || close > end) {
                continue;
            }
            const std::string url = html.substr(src + 5, close - src - 5);
            kit::Value picture = kit::Value::object();
            picture.set("img", url);
            // The URL is query-escaped so that its own '&' and '?' stay inside the url parameter.
            picture.set("tmb", call.forumURL() + "/colloquo/image.php?w=160&h=160&url=" + kit::escapeQueryComponent(url));
            pictures.push(std::move(picture));
        }
        return pictures;
    }

}

void MessageCommands::install(SampleForum& forum)
{
    forum.registerCommand("send_pm", &MessageCommands::sendPM);
    forum.registerCommand("start_conversation", &MessageCommands::startConversation);
    forum.registerCommand("get_pm_folders", &MessageCommands::getPMFolders);
    forum.registerCommand("get_pms", &MessageCommands::getPMs);
    forum.registerCommand("get_pm", &MessageCommands::getPM);
    forum.registerCommand("delete_pm", &MessageCommands::deletePM);
}

SampleReply MessageCommands::sendPM(SampleCall& call)
{
    std::string error;
    const auto message = readMessage(call, error);
    if (!message) {
        return SampleReply::failure(error);
    }
    auto& db = call.database().connection();
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // All copies go in one transaction: if an insert throws, the transaction is rolled back on
    // leaving scope, so no member gets a partial send.
    SQLite::Transaction transaction(db);
    auto copy = [&](std::int64_t owner, int folder, bool unread) {
        SQLite::Statement insert(db, "INSERT INTO private_messages (owner_id, folder_id, sender_id, recipients, title, html, sent, unread)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, owner);
        insert.bind(2, folder);
        insert.bind(3, call.user()->id);
        insert.bind(4, message->names);
        insert.bind(5, message->title);
        insert.bind(6, message->html);
        insert.bind(7, now);
        insert.bind(8, unread ? 1 : 0);
        insert.exec();
    };
    // The sender keeps a read copy in sent items (-1); each recipient gets an unread copy in the
    // inbox (0), all with the same time and recipient names.
    copy(call.user()->id, -1, false);
    for (const auto& recipient : message->recipients) {
        copy(recipient.id, 0, true);
    }
    // An answer marks the member's copy of the message it answers.
    if (const auto answered = call.integer("pmid")) {
        // The owner condition limits the mark to the sender's own copy; an id that is not theirs
        // changes nothing and the send still succeeds.
        SQLite::Statement mark(db, "UPDATE private_messages SET replied = 1 WHERE id = ? AND owner_id = ?");
        mark.bind(1, *answered);
        mark.bind(2, call.user()->id);
        mark.exec();
    }
    transaction.commit();
    return SampleReply::success();
}

SampleReply MessageCommands::startConversation(SampleCall& call)
{
    std::string error;
    const auto message = readMessage(call, error);
    if (!message) {
        return SampleReply::failure(error);
    }
    // IP.Board sends a copy to each member, as a conversation of its own,
    // when asked; otherwise all recipients share one.
    const std::string type = call.field("type");
    // An empty type or "invitation" gives one shared conversation; any other value is refused
    // before anything is written.
    if (!type.empty() && type != "invitation" && type != "copy") {
        return SampleReply::failure("Unknown kind of conversation: " + type);
    }
    auto& db = call.database().connection();
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    SQLite::Transaction transaction(db);
    auto start = [&](const std::vector<SampleUser>& recipients) {
        SQLite::Statement insert(db, "INSERT INTO conversations (title, starter_id, started) VALUES (?, ?, ?)");
        insert.bind(1, message->title);
        insert.bind(2, call.user()->id);
        insert.bind(3, now);
        insert.exec();
        // The new conversation's id ties the members and the first message to it, so it is read
        // right after its insert on the same connection.
        const auto conversation = db.getLastInsertRowid();
        auto member = [&](std::int64_t user, bool unread) {
            SQLite::Statement add(db, "INSERT OR IGNORE INTO conversation_members (conversation_id, user_id, unread) VALUES (?, ?, ?)");
            add.bind(1, conversation);
            add.bind(2, user);
            add.bind(3, unread ? 1 : 0);
            add.exec();
        };
        // The starter joins as read and each recipient as unread, so only the recipients see it as
        // new.
        member(call.user()->id, false);
        for (const auto& recipient : recipients) {
            member(recipient.id, true);
        }
        SQLite::Statement first(db, "INSERT INTO conversation_messages (conversation_id, sender_id, html, sent) VALUES (?, ?, ?, ?)");
        first.bind(1, conversation);
        first.bind(2, call.user()->id);
        first.bind(3, message->html);
        first.bind(4, now);
        first.exec();
    };
    // With "copy", each recipient gets a conversation with just the starter and themselves, so
    // three recipients make three conversations.
    if (type == "copy") {
        for (const auto& recipient : message->recipients) {
            start({ recipient });
        }
    } else {
        start(message->recipients);
    }
    transaction.commit();
    return SampleReply::success();
}

SampleReply MessageCommands::getPMFolders(SampleCall& call)
{
    if (!call.user()) {
        return signedOut();
    }
    kit::Value folders = kit::Value::object();
    // Only phpBB lists the inbox and sent items as folders; elsewhere only the member's own
    // folders appear, under the numbers the client sends back.
    if (call.forum().options().platform.starts_with("phpbb")) {
        folders.set("0", "Inbox");
        folders.set("-1", "Sent Items");
    }
    SQLite::Statement query(call.database().connection(), "SELECT id, name FROM pm_folders WHERE owner_id = ? ORDER BY id");
    query.bind(1, call.user()->id);
    while (query.executeStep()) {
        // Keys are text, so folders becomes an object keyed by wire number.
        folders.set(std::to_string(wireFolder(call, query.getColumn(0).getInt64())), query.getColumn(1).getString());
    }
    kit::Value data = kit::Value::object();
    data.set("folders", std::move(folders));
    return SampleReply::success(std::move(data));
}

SampleReply MessageCommands::getPMs(SampleCall& call)
{
    if (!call.user()) {
        return signedOut();
    }
    // No folderid means the inbox on every platform.
    const auto folder = storedFolder(call, call.integer("folderid").value_or(0));
    if (!folder) {
        return SampleReply::failure("That folder does not exist.");
    }
    // Page size is held to 1..100 and page to 1..1000000; page 3 at 10 per page reads from offset
    // 20.
    const std::int64_t perPage = std::clamp<std::int64_t>(call.integer("perpage").value_or(10), 1, 100);
    const std::int64_t page = std::clamp<std::int64_t>(call.integer("page").value_or(1), 1, 1000000);
    auto& db = call.database().connection();
    // The count covers the whole folder rather than this page, and becomes total_pms.
    SQLite::Statement count(db, "SELECT count(*) FROM private_messages WHERE owner_id = ? AND folder_id = ?");
    count.bind(1, call.user()->id);
    count.bind(2, *folder);
    count.executeStep();
    SQLite::Statement query(db,
        "SELECT m.id, m.title, m.html, m.sent, m.unread, m.replied, u.username, u.avatar, m.recipients"
        " FROM private_messages m JOIN users u ON u.id = m.sender_id"
        " WHERE m.owner_id = ? AND m.folder_id = ? ORDER BY m.sent DESC, m.id DESC LIMIT ? OFFSET ?");
    query.bind(1, call.user()->id);
    query.bind(2, *folder);
    query.bind(3, perPage);
    query.bind(4, (page - 1) * perPage);
    kit::Value pms = kit::Value::array();
    while (query.executeStep()) {
        kit::Value pm = kit::Value::object();
        // Plug-ins send ids as text.
        pm.set("id", std::to_string(query.getColumn(0).getInt64()));
        pm.set("title", query.getColumn(1).getString());
        pm.set("message", SampleText::plainText(query.getColumn(2).getString()));
        pm.set("pm_timestamp", SampleText::timeText(query.getColumn(3).getInt64()));
        // An unread message shows 1, a read one that was answered 2, any other 0; unread wins when
        // both are set.
        pm.set("new_pm", query.getColumn(4).getInt() != 0 ? 1 : query.getColumn(5).getInt() != 0 ? 2 : 0);
        pm.set("username", query.getColumn(6).getString());
        pm.set("avatarurl", avatarOf(call, query.getColumn(7)));
        pm.set("to_usernames", namesText(query.getColumn(8).getString()));
        pms.push(std::move(pm));
    }
    kit::Value data = kit::Value::object();
    data.set("total_pms", count.getColumn(0).getInt());
    data.set("pms", std::move(pms));
    return SampleReply::success(std::move(data));
}

SampleReply MessageCommands::getPM(SampleCall& call)
{
    if (!call.user()) {
        return signedOut();
    }
    auto& db = call.database().connection();
    SQLite::Statement query(db,
        "SELECT m.id, m.title, m.html, m.sent, m.recipients, u.id, u.username, u.avatar, u.online"
        " FROM private_messages m JOIN users u ON u.id = m.sender_id WHERE m.id = ? AND m.owner_id = ?");
    // A missing pmid binds 0, and the owner condition makes another member's message answer as not
    // existing.
    query.bind(1, call.integer("pmid").value_or(0));
    query.bind(2, call.user()->id);
    if (!query.executeStep()) {
        return SampleReply::failure("That message does not exist.");
    }
    // The quotable text and the picture list are both taken from the HTML as shownHTML returns it.
    const std::string html = call.shownHTML(query.getColumn(2).getString());
    kit::Value data = kit::Value::object();
    data.set("title", query.getColumn(1).getString());
    data.set("message", html);
    data.set("quotable", SampleText::quotable(html));
    data.set("pm_timestamp", SampleText::timeText(query.getColumn(3).getInt64()));
    data.set("to_usernames", namesText(query.getColumn(4).getString()));
    data.set("userid", std::to_string(query.getColumn(5).getInt64()));
    data.set("username", query.getColumn(6).getString());
    data.set("avatarurl", avatarOf(call, query.getColumn(7)));
    data.set("online", query.getColumn(8).getInt() != 0 ? 1 : 0);
    // The images and image_thumbs lists are always empty here; pictures go out in cq_images.
    data.set("images", kit::Value::array());
    data.set("image_thumbs", kit::Value::array());
    data.set("cq_images", picturesIn(call, html));
    // Read now: the reply's count of unread messages already leaves it out.
    SQLite::Statement read(db, "UPDATE private_messages SET unread = 0 WHERE id = ?");
    // The id is the row just found for this owner, so the update cannot touch another member's
    // copy.
    read.bind(1, query.getColumn(0).getInt64());
    read.exec();
    return SampleReply::success(std::move(data));
}

SampleReply MessageCommands::deletePM(SampleCall& call)
{
    if (!call.user()) {
        return signedOut();
    }
    SQLite::Statement remove(call.database().connection(), "DELETE FROM private_messages WHERE id = ? AND owner_id = ?");
    // This command reads the message id from "pm", not "pmid".
    remove.bind(1, call.integer("pm").value_or(0));
    remove.bind(2, call.user()->id);
    // exec returns the number of rows deleted; 0 means no message with that id belongs to the
    // member.
    if (remove.exec() == 0) {
        return SampleReply::failure("That message does not exist.");
    }
    return SampleReply::success();
}

}
