/*
 * Serves the central push service's account commands against the push_accounts and push_devices
 * tables of the database the call reaches. Only "getpush" is registered here; create and
 * recordDevice take the same SampleCall from whoever calls them. create checks the name, password
 * and e-mail, refuses a taken name, stores a salted hash, records the posting device and replies
 * with unverified account data. getPush finds the account by name and checks the password with
 * PasswordHash. Both replies get their shape from accountData.
 */
#include "PushAccountCommands.h"

#include "PasswordHash.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace sample {

namespace {

// Bounds checked before anything is stored: a longer name makes create fail, while a longer device
// token is skipped by recordDevice without an error.
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kLongestToken = 256;

// The limit counts bytes, so a multibyte UTF-8 name reaches 64 in fewer characters; bytes 0x80 and
// up pass because each is compared as unsigned char.
bool plainName(const std::string& name)
{
    return !name.empty() && name.size() <= kLongestName
        && std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Only a shape check: the first '@' must have text on both sides, the whole must be at most 254
// bytes, and no space, tab or line break may appear. "a@b" passes, while "@b", "a@" and "a b@c"
// fail; further '@' signs are not examined.
bool plausibleEmail(const std::string& email)
{
    const auto at = email.find('@');
    return email.size() <= 254 && at != std::string::npos && at > 0 && at + 1 < email.size()
        && email.find_first_of(" \t\r\n") == std::string::npos;
}

}

void PushAccountCommands::install(SampleForum& forum)
{
    forum.registerCentralCommand("getpush", &PushAccountCommands::getPush);
}

SampleReply PushAccountCommands::wrongCredentials()
{
    return SampleReply::failure("Invalid push account user name or password.");
}

kit::Value PushAccountCommands::accountData(const std::string& username, bool verified)
{
    kit::Value data = kit::Value::object();
    data.set("verified", verified);
    data.set("username", username);
    return data;
}

// The match on username is exact; column 3 becomes "verified", and any nonzero value counts as
// true.
SampleReply PushAccountCommands::getPush(SampleCall& call)
{
    SQLite::Statement account(call.database().connection(),
        "SELECT username, password_salt, password_hash, verified FROM push_accounts WHERE username = ?");
    account.bind(1, call.field("username"));
    // No such account (any more): a null "data", and the client signs out.
    if (!account.executeStep()) {
        return SampleReply::success(kit::Value());
    }
    // A wrong password on an existing name fails with a message, unlike a missing name, which
    // succeeds with null data.
    if (!PasswordHash::matches(call.field("password"), account.getColumn(1).getString(), account.getColumn(2).getString())) {
        return wrongCredentials();
    }
    return SampleReply::success(accountData(account.getColumn(0).getString(), account.getColumn(3).getInt() != 0));
}

// The checks run in the order username, password, email, so the first one that fails chooses the
// message; uniqueness is checked only after all three pass.
SampleReply PushAccountCommands::create(SampleCall& call)
{
    const std::string username = call.field("username");
    const std::string password = call.field("password");
    const std::string email = call.field("email");
    if (!plainName(username)) {
        return SampleReply::failure("Please choose a user name of 1 to 64 characters.");
    }
    if (password.empty()) {
        return SampleReply::failure("Please choose a password.");
    }
    if (!plausibleEmail(email)) {
        return SampleReply::failure("Please enter a valid e-mail address.");
    }
    auto& db = call.database().connection();
    // Looked up before inserting so that a duplicate name gets its own readable message.
    SQLite::Statement taken(db, "SELECT 1 FROM push_accounts WHERE username = ?");
    taken.bind(1, username);
    if (taken.executeStep()) {
        return SampleReply::failure("That user name is already taken.");
    }
    // An empty result means hashing failed; nothing has been written yet, so a retry starts clean.
    const auto stored = PasswordHash::make(password);
    if (!stored) {
        return SampleReply::failure("The account could not be created. Please try again.");
    }
    SQLite::Statement insert(db,
        "INSERT INTO push_accounts (username, password_salt, password_hash, email, verified) VALUES (?, ?, ?, ?, 0)");
    insert.bind(1, username);
    insert.bind(2, stored->salt);
    insert.bind(3, stored->hash);
    insert.bind(4, email);
    insert.exec();
    // The account row exists before its device is recorded; with active true, a posted token, if
    // there is one, is stored under the new name.
    recordDevice(call, username, true);
    return SampleReply::success(accountData(username, false));
}

// With active false every token of that user is deleted, not only the caller's device. With active
// true an empty or over-long token is dropped silently, and INSERT OR IGNORE skips, rather than
// fails on, a row that a constraint of push_devices rejects.
void PushAccountCommands::recordDevice(SampleCall& call, const std::string& username, bool active)
{
    auto& db = call.database().connection();
    if (!active) {
        SQLite::Statement forget(db, "DELETE FROM push_devices WHERE username = ?");
        forget.bind(1, username);
        forget.exec();
        return;
    }
    const std::string token = call.field("token");
    if (token.empty() || token.size() > kLongestToken) {
        return;
    }
    SQLite::Statement remember(db, "INSERT OR IGNORE INTO push_devices (username, token) VALUES (?, ?)");
    remember.bind(1, username);
    remember.bind(2, token);
    remember.exec();
}

}
