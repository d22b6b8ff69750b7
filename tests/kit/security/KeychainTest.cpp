/*
 * Runs one keychain contract against both the in-memory keychain and the Secret Service backend
 * through a typed test suite. It then checks the memory keychain's failing mode and how the shared
 * keychain is chosen or replaced. Each backend supplies make, which may return null with a reason.
 * The fixture skips the test in that case and otherwise gives it unique service names. Results
 * tell success, not-found and failure apart, and the tests fix which of these each operation
 * answers.
 */
#include "kit/security/Keychain.h"
#include "kit/security/MemoryKeychain.h"
#include "kit/security/SecretServiceKeychain.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

struct MemoryBackend {
    // The reason pointer goes unused because this backend always returns a keychain.
    static std::shared_ptr<kit::Keychain> make(std::string*) { return std::make_shared<kit::MemoryKeychain>(); }
};

struct SecretServiceBackend {
    static std::shared_ptr<kit::Keychain> make(std::string* why) { return kit::SecretServiceKeychain::connect(why); }
};

// The same contract for every backend. Each test works in a service of its
// own and empties it afterwards, so a real keyring is left as it was found.
template<class Backend>
class KeychainContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // why receives the reason a backend could not be reached, so the skip message can show it.
        keychain = Backend::make(&why);
        if (!keychain) {
            GTEST_SKIP() << "No usable Secret Service on the session bus: " << why;
        }
        // Each template instantiation has its own static counter, so each backend numbers its own
        // tests. The process id keeps concurrent test processes apart.
        static std::atomic<int> counter { 0 };
        service = "com.colloquo.test." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        other = service + ".other";
    }

    void TearDown() override
    {
        // A skipped test has no keychain, so there is nothing to clean up.
        if (!keychain) {
            return;
        }
        // Both services are emptied, because some tests also write to the second one.
        for (const auto& s : { service, other }) {
            for (const auto& account : keychain->accounts(s).accounts) {
                keychain->deletePassword(s, account);
            }
        }
    }

    std::shared_ptr<kit::Keychain> keychain;
    std::string service;
    std::string other;
};

using Backends = ::testing::Types<MemoryBackend, SecretServiceBackend>;
TYPED_TEST_SUITE(KeychainContract, Backends);

TYPED_TEST(KeychainContract, AStoredPasswordIsReadBackAndASecondStoreReplacesIt)
{
    auto& k = *this->keychain;
    ASSERT_TRUE(k.setPassword(this->service, "p-12", "first").ok());
    EXPECT_EQ(k.password(this->service, "p-12").secret, "first");
    ASSERT_TRUE(k.setPassword(this->service, "p-12", "second").ok());
    auto read = k.password(this->service, "p-12");
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.secret, "second");
    // The second store replaced the first rather than adding to it, so the account is listed once.
    EXPECT_EQ(k.accounts(this->service).accounts, (std::vector<std::string> { "p-12" }));
}

TYPED_TEST(KeychainContract, AMissingItemIsNotFoundRatherThanAnError)
{
    auto& k = *this->keychain;
    auto read = k.password(this->service, "u-cq");
    // A missing item answers notFound, not failed, with an empty secret. Deleting it is also
    // notFound, and listing an empty service still succeeds.
    EXPECT_TRUE(read.notFound());
    EXPECT_FALSE(read.failed());
    EXPECT_TRUE(read.secret.empty());
    EXPECT_TRUE(k.deletePassword(this->service, "u-cq").notFound());
    auto list = k.accounts(this->service);
    EXPECT_TRUE(list.ok());
    EXPECT_TRUE(list.accounts.empty());
}

TYPED_TEST(KeychainContract, DeletingRemovesOnlyThatItem)
{
    auto& k = *this->keychain;
    ASSERT_TRUE(k.setPassword(this->service, "u-7", "ann").ok());
    ASSERT_TRUE(k.setPassword(this->service, "p-7", "pw").ok());
    ASSERT_TRUE(k.setPassword(this->other, "p-7", "elsewhere").ok());
    EXPECT_TRUE(k.deletePassword(this->service, "p-7").ok());
    EXPECT_TRUE(k.password(this->service, "p-7").notFound());
    EXPECT_EQ(k.password(this->service, "u-7").secret, "ann");
    EXPECT_EQ(k.password(this->other, "p-7").secret, "elsewhere");
}

TYPED_TEST(KeychainContract, AccountsAreListedPerServiceInOrder)
{
    auto& k = *this->keychain;
    for (const char* account : { "u-cq", "p-3", "u-3", "p-cq" }) {
        ASSERT_TRUE(k.setPassword(this->service, account, "x").ok());
    }
    ASSERT_TRUE(k.setPassword(this->other, "u-9", "x").ok());
    // Accounts come back sorted, not in insertion order, and only those of the service asked
    // about.
    EXPECT_EQ(k.accounts(this->service).accounts, (std::vector<std::string> { "p-3", "p-cq", "u-3", "u-cq" }));
    EXPECT_EQ(k.accounts(this->other).accounts, (std::vector<std::string> { "u-9" }));
}

TYPED_TEST(KeychainContract, SecretsKeepEveryCharacter)
{
    auto& k = *this->keychain;
    // The secrets cover the empty value, non-ASCII bytes, quotes, separators and backslashes, and
    // a 4096-byte value. Each is stored over the same account in turn and must read back
    // unchanged.
    const std::string secrets[] = {
        "",
        "p\xC3\xA4sswort \xE2\x9C\x93",
        "with spaces; = \"quotes\" and \\ backslash",
        std::string(4096, 'k'),
    };
    for (const auto& secret : secrets) {
        ASSERT_TRUE(k.setPassword(this->service, "p-1", secret).ok());
        auto read = k.password(this->service, "p-1");
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.secret, secret);
    }
}

TEST(MemoryKeychain, AFailingKeychainAnswersErrorsNotAbsence)
{
    kit::MemoryKeychain k;
    ASSERT_TRUE(k.setPassword("s", "a", "v").ok());
    k.setFailing(true);
    // While failing, every operation reports failed with a message, even for an item that exists.
    // Switching failure off afterwards shows that the failed store did not overwrite the earlier
    // value.
    EXPECT_TRUE(k.password("s", "a").failed());
    EXPECT_FALSE(k.password("s", "a").message.empty());
    EXPECT_TRUE(k.setPassword("s", "a", "w").failed());
    EXPECT_TRUE(k.deletePassword("s", "a").failed());
    EXPECT_TRUE(k.accounts("s").failed());
    k.setFailing(false);
    EXPECT_EQ(k.password("s", "a").secret, "v");
}

TEST(Keychain, TheSharedKeychainCanBeChosenOrReplaced)
{
    cqtest::ScopedEnvironment memory("CQ_KEYCHAIN", "memory");
    // The reset makes the next shared() call build a fresh instance while the variable is set.
    kit::Keychain::resetShared();
    EXPECT_EQ(kit::Keychain::shared()->backendName(), "memory");
    EXPECT_EQ(kit::Keychain::shared(), kit::Keychain::shared());
    auto mine = std::make_shared<kit::MemoryKeychain>();
    kit::Keychain::setShared(mine);
    EXPECT_EQ(kit::Keychain::shared(), mine);
    // Resetting again keeps the replacement instance out of later tests.
    kit::Keychain::resetShared();
}

}
