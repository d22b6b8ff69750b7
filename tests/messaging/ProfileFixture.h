/*
 * Test base for profile screens. SetUp maps the profile routes and marks the hub as a signed-in
 * forum. openProfile then opens a route and drains pending work, so the screen has finished
 * loading before a test inspects it. The picture helper provides images of any size for tests to
 * use.
 */
#pragma once

#include "core/ForumScreenFixture.h"

#include "kit/image/Image.h"
#include "messaging/ProfileViewController.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cqtest {

// Profile screens opened through their routes on a signed-in vBulletin
// forum, with replies scripted per command.
class ProfileFixture : public ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        // The bare route opens the viewer's own profile, and the two ID-taking routes open another
        // user's profile.
        mapStandardRoutes({ "lk://profile", "lk://profileNormal/(initWithUserID:)", "lk://profile/(initWithUserID:)" });
        hub().setForumPlatform("vb40");
        hub().setForumVersion("1.8.0");
        hub().setLoggedIn(true);
    }

    std::shared_ptr<cq::ProfileViewController> openProfile(const std::string& url = "lk://profileNormal/3")
    {
        // The cast gives null if the route opens a different screen type, so callers check the
        // result.
        auto screen = std::dynamic_pointer_cast<cq::ProfileViewController>(open(url));
        // Scripted replies to the screen's first requests are delivered here, before the screen is
        // returned.
        runUntilIdle();
        return screen;
    }

    // A plain picture of the given size.
    static kit::Image picture(int width, int height)
    {
        static const char dot[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xf7\x03\x41\x43\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
        // sizeof dot - 1 leaves out the string literal's terminating null byte.
        const kit::Bytes bytes(dot, dot + sizeof dot - 1);
        // One fixed image is resized, so any width and height can be produced.
        return kit::Image::decode(bytes)->resized(width, height);
    }
};

}
