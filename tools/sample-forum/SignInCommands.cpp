#include "SignInCommands.h"

#include "SampleCall.h"
#include "SampleForum.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>

namespace sample {

void SignInCommands::install(SampleForum& forum)
{
    forum.registerCommand("login", &SignInCommands::login);
    forum.registerCommand("set_push_token", &SignInCommands::setPushToken);
    forum.registerCommand("logout", &SignInCommands::logout);
}

bool SignInCommands::validToken(const std::string& token)
{
    if (token.empty() || token.size() > 256) {
        return false;
    }
    for (unsigned char c : token) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

SampleReply SignInCommands::login(SampleCall& call)
{
    const auto& options = call.forum().options();
    kit::Value data = kit::Value::object();
    data.set("p", options.platform);
    data.set("v", options.pluginVersion);
    data.set("cms", false);
    data.set("navbg", options.navbarColour);
    // What the forum offers besides (news, registration), from the fixture.
    SQLite::Statement flags(call.database().connection(), "SELECT key, value FROM sign_in_flags");
    while (flags.executeStep()) {
        if (auto value = kit::Json::parse(flags.getColumn(1).getString()))
            data.set(flags.getColumn(0).getString(), std::move(*value));
    }

    // A bare sign-in is a guest's: it also ends any session the client still
    // holds, so the server never thinks a user is signed in when the client does not.
    if (!call.has("username") && !call.has("password")) {
        call.signOut();
        data.set("requires_authentication", options.guestRequiresLogin);
        return SampleReply::success(std::move(data));
    }

    const auto user = call.database().signIn(call.field("username"), call.field("password"));
    if (!user) {
        call.signOut();
        return SampleReply::failure("You have entered an invalid user name or password.");
    }
    call.signIn(*user);
    // A sign-in with push in use carries the device token.
    const std::string token = call.field("token");
    if (validToken(token)) {
        call.database().savePushToken(user->id, token);
    }
    data.set("authenticated", true);
    data.set("username", SampleReply::marked(user->username));
    data.set("userid", user->id);
    return SampleReply::success(std::move(data));
}

SampleReply SignInCommands::logout(SampleCall& call)
{
    call.signOut();
    // A forum for members only shows a guest nothing.
    return SampleReply::success(kit::Value::object().set("requires_authentication", call.forum().options().guestRequiresLogin));
}

SampleReply SignInCommands::setPushToken(SampleCall& call)
{
    const std::string token = call.field("token");
    if (!validToken(token)) {
        return SampleReply::failure("Invalid push token.");
    }
    // A guest's token is kept under user 0.
    const SampleUser* user = call.user();
    call.database().savePushToken(user ? user->id : 0, token);
    return SampleReply::success();
}

}
