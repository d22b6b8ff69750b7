#include "MessageCommands.h"

#include "SampleAssets.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include "kit/base/Text.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <ctime>
#include <optional>
#include <vector>

namespace sample {

namespace {

    struct Message {
        std::vector<SampleUser> recipients;
        std::string names;
        std::string title;
        std::string html;
    };

    // The message as sent, or the reason it cannot go.
    std::optional<Message> readMessage(SampleCall& call, std::string& error)
    {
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
        std::string unknown;
        const std::string list = call.field("recipients");
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = list.find(';', start);
            const std::string name(kit::trim(list.substr(start, end == std::string::npos ? std::string::npos : end - start)));
            if (!name.empty()) {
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
        // The typed text is shown as text: escaped, with its line breaks kept.
        for (char c : SampleAssets::escapeHTML(body)) {
            if (c == '\n') {
                message.html += "<br />";
            } else {
                message.html.push_back(c);
            }
        }
        return message;
    }

}

void MessageCommands::install(SampleForum& forum)
{
    forum.registerCommand("send_pm", &MessageCommands::sendPM);
    forum.registerCommand("start_conversation", &MessageCommands::startConversation);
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
    copy(call.user()->id, -1, false);
    for (const auto& recipient : message->recipients) {
        copy(recipient.id, 0, true);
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
    auto& db = call.database().connection();
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    SQLite::Transaction transaction(db);
    SQLite::Statement start(db, "INSERT INTO conversations (title, starter_id, started) VALUES (?, ?, ?)");
    start.bind(1, message->title);
    start.bind(2, call.user()->id);
    start.bind(3, now);
    start.exec();
    const auto conversation = db.getLastInsertRowid();
    auto member = [&](std::int64_t user, bool unread) {
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO conversation_members (conversation_id, user_id, unread) VALUES (?, ?, ?)");
        insert.bind(1, conversation);
        insert.bind(2, user);
        insert.bind(3, unread ? 1 : 0);
        insert.exec();
    };
    member(call.user()->id, false);
    for (const auto& recipient : message->recipients) {
        member(recipient.id, true);
    }
    SQLite::Statement first(db, "INSERT INTO conversation_messages (conversation_id, sender_id, html, sent) VALUES (?, ?, ?, ?)");
    first.bind(1, conversation);
    first.bind(2, call.user()->id);
    first.bind(3, message->html);
    first.bind(4, now);
    first.exec();
    transaction.commit();
    return SampleReply::success();
}

}
