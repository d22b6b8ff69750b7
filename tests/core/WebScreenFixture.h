#pragma once

#include "ForumScreenFixture.h"

#include "core/LKWebController.h"
#include "kit/ui/Application.h"
#include "kit/ui/Navigator.h"

#include <memory>

namespace cqtest {

// The catch-all route as the launch maps it (the navigator hands it the
// whole URL), over the base screen.
class WebScreenFixture : public ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        navigator().map("*", [](const std::string& url, const kit::Value& query) {
            return cq::LKWebController::initWithNavigatorURL(url, query);
        });
    }

    kit::Application& application() { return kit::Application::shared(); }
};

}
