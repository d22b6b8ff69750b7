/*
 * Base for the request tests: it stands up a hub through HubFixture and puts a scripted
 * FakeTransport in place of the network. It also resets the shared window and application around
 * each test, so alerts from one test cannot show up in the next. Two small recorders, one for
 * request outcomes and one for alert callbacks, let tests check what a delegate heard.
 */
#pragma once

#include "HubFixture.h"

#include "support/FakeTransport.h"
#include "core/CQFormDataRequest.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

// A hub in a scratch HOME with the scripted transport in place of the network.
class RequestFixture : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        // Reset after the hub is up and before the transport is installed, so each test starts
        // with no alerts on screen.
        kit::Window::resetShared();
        kit::Application::resetShared();
        fake = cqtest::FakeTransport::install();
    }

    void TearDown() override
    {
        // Teardown mirrors SetUp: shared UI state goes first, then the transport, and the hub
        // last.
        kit::Window::resetShared();
        kit::Application::resetShared();
        fake.reset();
        HubFixture::TearDown();
    }

    // Delivers scripted replies and queued callbacks; tests call it after every send or button
    // press, before checking results.
    static void runLoop() { kit::RunLoop::main().runUntilIdle(); }
    static std::shared_ptr<kit::AlertView> topAlert() { return kit::Window::shared()->topAlert(); }

    static constexpr const char* kForumRequestURL = "https://forum.example.com/colloquo/request.php";

    std::shared_ptr<cqtest::FakeTransport> fake;
};

// Remembers how each request ended.
class RecordingDelegate : public kit::FormRequestDelegate {
public:
    void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override { finished.push_back(request); }
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override { failed.push_back(request); }

    std::vector<std::shared_ptr<kit::FormRequest>> finished;
    std::vector<std::shared_ptr<kit::FormRequest>> failed;
};

// Remembers the alert calls it hears.
class AlertListener : public kit::AlertViewDelegate {
public:
    void alertViewDidDismissWithButtonIndex(kit::AlertView&, int buttonIndex) override { dismissedWith.push_back(buttonIndex); }
    void alertViewCancel(kit::AlertView&) override { ++cancels; }

    std::vector<int> dismissedWith;
    int cancels = 0;
};
