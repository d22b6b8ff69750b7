/*
 * Handles what the home launcher sends. get_new_updates checks a member name and password itself,
 * may link a push account name to that member, and returns unread message and subscription counts.
 * remove_cq_user drops the links for a push account name. push either creates a push account or
 * checks its password, then stores a badge report or records the device's sign-in state.
 */
#include "LauncherCommands.h"

#include "ForumListCommands.h"
#include "PasswordHash.h"
#include "PushAccountCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>

namespace sample {

void LauncherCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_new_updates", &LauncherCommands::getNewUpdates);
    forum.registerCommand("remove_cq_user", &LauncherCommands::removePushUser);
    forum.registerCentralCommand("push", &LauncherCommands::push);
}

SampleReply LauncherCommands::getNewUpdates(SampleCall& call)
{
    auto& database = call.database();
    // The name and password come from the call's own fields rather than the session, and a failed
    // sign-in stops before any link is written.
    const auto user = database.signIn(call.field("username"), call.field("password"));
    if (!user) {
        return SampleReply::failure("You have entered an invalid user name or password.");
    }
    const std::string pushUser = call.field("cq_username");
    if (!pushUser.empty()) {
        // INSERT OR IGNORE lets the launcher send the same push name on every poll; an insert that
        // hits a table constraint is dropped instead of failing the call.
        SQLite::Statement link(database.connection(),
            "INSERT OR IGNORE INTO push_members (cq_username, user_id) VALUES (?, ?)");
        link.bind(1, pushUser);
        link.bind(2, user->id);
        link.exec();
    }
    const int messages = database.unreadMessages(user->id);
    // Whether deleted threads count depends on this member being a moderator, not on the caller.
    const int subscriptions = database.subscriptionsWithNews(user->id, ForumListCommands::seesDeleted(database, &*user));
    kit::Value data = kit::Value::object();
    data.set("pm_notices", messages);
    data.set("sub_notices", subscriptions);
    // The counts are the member's, not those of whoever holds the session.
    return SampleReply::success(std::move(data)).set("pm_notices", messages).set("sub_notices", subscriptions);
}

SampleReply LauncherCommands::removePushUser(SampleCall& call)
{
    const std::string pushUser = call.field("cq_username");
    if (pushUser.empty()) {
        return SampleReply::failure("No push account named.");
    }
    // Every row with this name goes, and the reply is success even when none matched.
    SQLite::Statement forget(call.database().connection(), "DELETE FROM push_members WHERE cq_username = ?");
    forget.bind(1, pushUser);
    forget.exec();
    return SampleReply::success();
}

SampleReply LauncherCommands::push(SampleCall& call)
{
    if (call.field("create") == "1") {
        return PushAccountCommands::create(call);
    }
    auto& db = call.database().connection();
    SQLite::Statement account(db, "SELECT username, password_salt, password_hash, verified FROM push_accounts"
                                  " WHERE username = ?");
    account.bind(1, call.field("username"));
    // An unknown account name and a wrong password end in the same reply.
    if (!account.executeStep()
        || !PasswordHash::matches(call.field("password"), account.getColumn(1).getString(),
            account.getColumn(2).getString())) {
        return PushAccountCommands::wrongCredentials();
    }
    const std::string username = account.getColumn(0).getString();
    const bool verified = account.getColumn(3).getInt() != 0;

    // A badge report needs active = 1 and a notices value; one that call.integer cannot read, or a
    // negative one, is refused before anything is stored.
    if (call.field("active") == "1" && call.has("notices")) {
        const auto notices = call.integer("notices");
        if (!notices || *notices < 0) {
            return SampleReply::failure("Invalid badge count.");
        }
        SQLite::Statement report(db, "INSERT INTO badge_reports (username, token, notices) VALUES (?, ?, ?)");
        report.bind(1, username);
        report.bind(2, call.field("token"));
        report.bind(3, *notices);
        report.exec();
    }
    // A sign-in or sign-out from the push account screen (the badge report
    // carries "notices" and changes no device).
    if (!call.has("notices")) {
        // Any active value other than "0", an absent one included, records the device as signed
        // in.
        PushAccountCommands::recordDevice(call, username, call.field("active") != "0");
    }
    return SampleReply::success(PushAccountCommands::accountData(username, verified));
}

}
