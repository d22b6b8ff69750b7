/*
 * Gives each network test a fresh main run loop and shared HTTP client, and owns the loopback and
 * raw TCP servers a test creates until teardown. It also offers helpers to put a manual clock on
 * the main loop and to spin that loop until a condition holds. SetUp and TearDown reset the shared
 * singletons so that no state carries from one test to the next.
 */
#pragma once

#include "kit/base/Device.h"
#include "kit/base/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "support/LoopbackServer.h"
#include "support/RawTcpServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A fresh main loop and HTTP client per test. The servers belong to the
// fixture so that they stop after the client has closed its connections.
class NetTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::RunLoop::resetMain();
        kit::HttpClient::resetShared();
    }

    void TearDown() override
    {
        kit::HttpClient::resetShared();
        servers_.clear();
        rawServers_.clear();
        kit::RunLoop::resetMain();
        kit::Device::resetCurrent();
    }

    // Servers are held through unique_ptr, so the returned reference stays valid when later calls
    // grow the vector.
    cqtest::LoopbackServer& server(cqtest::LoopbackServer::Security security = cqtest::LoopbackServer::Security::Plain)
    {
        servers_.push_back(std::make_unique<cqtest::LoopbackServer>(security));
        return *servers_.back();
    }

    cqtest::RawTcpServer& rawServer(cqtest::RawTcpServer::Mode mode)
    {
        rawServers_.push_back(std::make_unique<cqtest::RawTcpServer>(mode));
        return *rawServers_.back();
    }

    std::shared_ptr<kit::ManualClock> useManualClock()
    {
        auto clock = std::make_shared<kit::ManualClock>();
        // The clock goes onto the main loop, so later runUntil calls run against it. The test
        // moves time forward through the returned pointer.
        kit::RunLoop::main().setClock(clock);
        return clock;
    }

    // Defaults to 20 seconds and passes on the result of RunLoop::runUntil, which lets a caller
    // assert on it to catch a timeout.
    bool runUntil(const std::function<bool()>& done, double seconds = 20.0)
    {
        return kit::RunLoop::main().runUntil(done, seconds);
    }

private:
    std::vector<std::unique_ptr<cqtest::LoopbackServer>> servers_;
    std::vector<std::unique_ptr<cqtest::RawTcpServer>> rawServers_;
};
