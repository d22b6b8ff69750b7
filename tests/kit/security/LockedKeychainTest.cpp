#include "kit/base/Log.h"
#include "kit/security/SecretServiceKeychain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <libsecret/secret.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kChild = "CQ_LOCKED_KEYCHAIN_CHILD";
constexpr const char* kService = "com.colloquo.test.locked";

bool onPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What a screen lock does to the default collection behind the program's back.
void lockDefaultCollection()
{
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    GList* objects = g_list_append(nullptr, collection);
    EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr), 1);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
}

void lockedKeychainInThisSession()
{
    std::string why;
    auto keychain = kit::SecretServiceKeychain::connect(&why);
    ASSERT_TRUE(keychain) << why;
    ASSERT_TRUE(keychain->setPassword(kService, "p-1", "before").ok());
    lockDefaultCollection();

    std::string log;
    kit::Log::captureTo(&log);
    // No call waits for an unlock prompt: the locked item is out of reach
    // and memory serves from now on.
    EXPECT_TRUE(keychain->password(kService, "p-1").notFound());
    EXPECT_TRUE(keychain->setPassword(kService, "p-2", "after").ok());
    EXPECT_EQ(keychain->password(kService, "p-2").secret, "after");
    EXPECT_TRUE(keychain->hasFallenBack());
    kit::Log::captureTo(nullptr);
    std::size_t warnings = 0;
    for (std::size_t at = log.find("Secret Service cannot be used"); at != std::string::npos; at = log.find("Secret Service cannot be used", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << log;

    // The next start does not even try it.
    EXPECT_FALSE(kit::SecretServiceKeychain::connect(&why));
    EXPECT_NE(why.find("locked"), std::string::npos) << why;
}

// Locking the test session's keyring would disturb the tests beside this
// one, so it runs again in a child process with a session bus and a keyring
// of its own.
TEST(LockedKeychain, ALockedCollectionIsNeverPromptedForAndMemoryServesWithOneWarning)
{
    if (std::getenv(kChild)) {
        lockedKeychainInThisSession();
        return;
    }
    if (!onPath("dbus-run-session") || !onPath("gnome-keyring-daemon") || !onPath("gdbus")) {
        GTEST_SKIP() << "needs dbus-run-session, gnome-keyring-daemon and gdbus";
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "cq-locked-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The daemon returns before it owns its name on the bus; a client that
    // came first would have the bus start a second one, whose collection is
    // locked. So the child waits for the name.
    const std::string command = "env HOME='" + pattern + "' XDG_DATA_HOME='" + pattern + "/data' " + kChild
        + "=1 dbus-run-session -- sh -c 'echo -n locked-test | gnome-keyring-daemon --unlock --components=secrets"
          " >/dev/null 2>&1; gdbus wait --session --timeout=60 org.freedesktop.secrets || exit 1;"
          " exec \"$0\" --gtest_filter=LockedKeychain.*' '"
        + self + "' 2>&1";
    const int status = std::system(command.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run in a keyring of its own failed (its output is above)";
}

}
