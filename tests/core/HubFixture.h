#pragma once

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/net/Transport.h"
#include "kit/security/MemoryKeychain.h"
#include "kit/services/AnalyticsTracker.h"
#include "kit/services/PushRegistration.h"
#include "kit/ui/StyleSheet.h"
#include "support/ProcessState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Records every attempt and answers none of them.
class RecordingTransport : public kit::Transport {
public:
    TaskId start(kit::TransportRequest request, kit::TransportHandlers) override
    {
        requests.push_back(std::move(request));
        return ++lastTask;
    }
    void cancel(TaskId) override { }
    kit::TransportResult perform(const kit::TransportRequest& request) override
    {
        requests.push_back(request);
        return kit::TransportResult::of(kit::HttpError::connectionFailure("not connected", false));
    }

    // The value of `key` in the n-th request.
    std::optional<std::string> field(std::size_t n, const std::string& key) const
    {
        for (const auto& [k, v] : requests.at(n).fields)
            if (k == key)
                return v;
        return std::nullopt;
    }

    std::vector<kit::TransportRequest> requests;
    TaskId lastTask = 0;
};

// A fresh process state for every case: its own HOME and XDG folders (ctest
// runs cases in parallel processes), the branded edition, and no singleton
// left over. relaunch() starts a new process state over the same files.
class HubFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cq-hub-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        resetProcessState();
    }

    void TearDown() override
    {
        resetProcessState();
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        kit::Bundle::resetMain();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    static void resetProcessState()
    {
        cqtest::resetProcessState();
        kit::Keychain::setShared(std::make_shared<kit::MemoryKeychain>());
        kit::RunLoop::main().setClock(std::make_shared<kit::ManualClock>());
    }

    // Files stay; everything held in memory goes (the keychain is the
    // system's and stays too).
    void relaunch()
    {
        auto keychain = kit::Keychain::shared();
        resetProcessState();
        kit::Keychain::setShared(keychain);
    }

    // Sends of the process from now on go to a recorder.
    std::shared_ptr<RecordingTransport> recordRequests()
    {
        auto transport = std::make_shared<RecordingTransport>();
        kit::HttpClient::shared().setTransport(transport);
        return transport;
    }

    cq::DataManager& hub() { return cq::DataManager::sharedDataManager(); }

    std::filesystem::path databaseFile() const
    {
        const auto& bundle = kit::Bundle::main();
        return bundle.documentsDir() / bundle.bundleName() / "Colloquo.db";
    }

    // Stores a forum row and opens it.
    void openForum(int forumID, const std::string& url, const std::optional<std::string>& favs = std::nullopt)
    {
        ASSERT_TRUE(hub().cacheForumInfo(forumID, "Forum", url, favs, std::nullopt));
        hub().setCurrentForumID(forumID);
    }

    std::filesystem::path home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
