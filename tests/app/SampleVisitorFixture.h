#pragma once

#include "SampleForum.h"

#include "kit/base/Json.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

namespace cqtest {

// A test of the sample forum's commands over loopback HTTP, as one visitor:
// the forum runs in the test, and the visitor keeps the session cookie that
// the replies set.
class SampleVisitorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        forum_.start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_.port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    // The main forum's reply to a command; null when none came.
    kit::Value forum(const httplib::Params& fields)
    {
        httplib::Headers headers;
        if (!cookie_.empty())
            headers.emplace("Cookie", cookie_);
        auto result = client_->Post("/forum/colloquo/request.php", headers, fields);
        if (!result) {
            ADD_FAILURE() << "no reply";
            return {};
        }
        for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
            const auto value = result->get_header_value("Set-Cookie", i);
            if (value.rfind("sample_session=", 0) == 0)
                cookie_ = value.substr(0, value.find(';'));
        }
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed) << result->body;
        return parsed.value_or(kit::Value());
    }

    // Signs in with the demo account.
    void signIn()
    {
        const auto [name, password] = forum_.account();
        ASSERT_TRUE(forum({ { "cmd", "login" }, { "username", name }, { "password", password } })["success"].boolValue());
    }

    sample::SampleForum forum_;
    std::unique_ptr<httplib::Client> client_;
    std::string cookie_;
};

}
