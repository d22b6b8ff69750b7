#pragma once

#include "SampleForum.h"

#include "kit/base/Json.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

namespace cqtest {

// A test of the sample forum's commands over loopback HTTP between several
// members, each with the session cookie its sign-in returned; the forum runs
// in the test as the platform each case chooses.
class SampleMembersFixture : public testing::Test {
protected:
    void start(const std::string& platform = "vb40")
    {
        sample::SampleForum::Options options;
        options.platform = platform;
        forum_ = std::make_unique<sample::SampleForum>(options);
        forum_->start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_->port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    // The forum's reply to a command sent with that member's cookie; null when none came.
    kit::Value send(const httplib::Params& fields, const std::string& cookie = {})
    {
        httplib::Headers headers;
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        auto result = client_->Post("/forum/colloquo/request.php", headers, fields);
        if (!result) {
            ADD_FAILURE() << "no reply";
            return {};
        }
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed) << result->body;
        return parsed.value_or(kit::Value());
    }

    // The session cookie of a member's sign-in.
    std::string signIn(const std::string& name, const std::string& password)
    {
        auto result = client_->Post("/forum/colloquo/request.php",
            httplib::Params { { "cmd", "login" }, { "username", name }, { "password", password } });
        const std::string cookie = result ? result->get_header_value("Set-Cookie") : std::string();
        EXPECT_FALSE(cookie.empty()) << name;
        return cookie.substr(0, cookie.find(';'));
    }
    std::string demo() { return signIn("demo", "sample-pass"); }

    std::unique_ptr<sample::SampleForum> forum_;
    std::unique_ptr<httplib::Client> client_;
};

}
