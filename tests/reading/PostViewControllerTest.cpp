/*
 * Drives the post screen through the community fixture. Each test signs in, queues a canned answer
 * for the fake transport's get_post command, opens the post route and runs the loop until idle,
 * then inspects the top PostViewController. The fixture's navigator records every open, so tests
 * check where avatar and link taps lead without building those screens. Preferences are written to
 * defaults and re-read by the hub before a screen opens, so the next screen sees them. Layout is
 * checked both as a static function and on a live screen, and replies go through the
 * CQMessageController composer pushed from the right bar button.
 */
#include "community/CommunityFixture.h"

#include "core/BuildSettings.h"
#include "kit/base/Device.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/WebView.h"
#include "composer/CQMessageController.h"
#include "reading/PostViewController.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using cq::PostViewController;
using cqtest::FakeReply;

// Canned get_post answer shared by most tests. ads is expected to reach the hub as showAds.
// forum_id and thread_id reach the composer. html holds a relative link that must resolve against
// the forum base. quotable is the BBCode the quote reply wraps. usertitle, joindate and numposts
// show only in the tablet's extra labels.
const char* const kPost = R"({"success":true,"ads":2,"pm_notices":1,"sub_notices":0,"data":{
    "forum_id":"21","thread_id":"6","html":"<b>35mm</b>, no question. <a href=\"/showthread.php?t=6\">more</a>",
    "avatarurl":"https://forum.example.com/a/marta.png","userid":"2","username":"Marta","post_timestamp":"Today 10:00",
    "quotable":"[B]35mm[/B], no question.","usertitle":"Moderator","joindate":"Jan 2021","numposts":35,
    "canpost":true,"canattach":true}})";

// A screen the navigator opens for any route the post view may reach.
class Opened : public kit::ViewController {
public:
    std::string typeName() const override { return "Opened"; }
};

// Signs in on a vb40 forum and maps the post route to the real screen, while the profile, forum
// list and catch-all routes all build an Opened placeholder.
class PostScreenTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        signIn("vb40", "1.8.0");
        mapStandardRoutes({ "lk://postView/(initWithPostID:)" });
        // Each of these routes yields a fresh Opened, so navigator().lastOpen() records the URL of
        // any tap without a real screen behind it.
        for (const char* pattern : { "lk://profile/(initWithUserID:)", "lk://forumTableView/(initWithForumID:)", "*" })
            navigator().map(pattern, [](const std::string&, const kit::Value&) { return std::make_shared<Opened>(); });
        navigator().allowFromContent("lk://forumTableView/(initWithForumID:)");
    }

    // Queues the reply for get_post and opens post 11 with a percent-encoded title that decodes to
    // "Lens & more". It drains the loop so the fetch completes, then returns the top
    // PostViewController, which is null if another screen is on top.
    std::shared_ptr<PostViewController> openPost(const std::string& reply = kPost)
    {
        answer("get_post", reply);
        open("lk://postView/11?title=Lens%20%26%20more");
        runUntilIdle();
        return topScreen<PostViewController>();
    }

    // The hub re-reads preferences right after the write, so the next screen opened sees the new
    // value.
    void setPreference(const char* key, bool on)
    {
        defaults().setObject(key, on);
        hub().readPreferences();
    }
};

// sent() returns the fields in order. The request must therefore be exactly cmd, then signature=1
// only when signatures are on, then postid 11.
TEST_F(PostScreenTest, ThePostIsAskedForWithOrWithoutTheSignatureAndFillsTheHeader)
{
    for (bool signatures : { false, true }) {
        SCOPED_TRACE(signatures);
        setPreference("CQ_SHOW_SIGNATURES", signatures);
        auto screen = openPost();
        ASSERT_TRUE(screen);
        Fields expected { { "cmd", "get_post" } };
        if (signatures)
            expected.emplace_back("signature", "1");
        expected.emplace_back("postid", "11");
        EXPECT_EQ(sent("get_post"), expected);
        EXPECT_EQ(screen->navigationItem().title(), "Lens & more");
        // Going back before the next pass makes each iteration open a fresh screen rather than
        // stack a second one.
        pressBack();
    }
    // Signatures are still on from the loop's last pass. The header checks below run in the
    // default phone idiom, where the user title label is never created.
    auto screen = openPost();
    EXPECT_EQ(hub().showAds(), 2);
    EXPECT_EQ(screen->forumID().stringValue(), "21");
    EXPECT_EQ(screen->postPosterLabel()->text(), "Marta");
    EXPECT_EQ(screen->postDateLabel()->text(), "Today 10:00");
    EXPECT_EQ(screen->postAvatar()->thumbURL(), "https://forum.example.com/a/marta.png");
    EXPECT_FALSE(screen->postUserTitleLabel()) << "the phone shows no user details";
    EXPECT_EQ(screen->webView()->html(), "<b>35mm</b>, no question. <a href=\"/showthread.php?t=6\">more</a>");
    // The HTML's relative "/showthread.php?t=6" link resolves against this base, which ends in
    // exactly one slash.
    EXPECT_EQ(screen->webView()->baseURL(), "https://forum.example.com/");
    ASSERT_TRUE(screen->navigationItem().rightBarButtonItem()) << "Reply";

    // Tapping the avatar opens the profile route built from the post's userid "2".
    screen->postAvatar()->sendActionsForControlEvent(kit::ControlEvent::TouchUpInside);
    EXPECT_EQ(navigator().lastOpen()->url, "lk://profile/2");
}

TEST_F(PostScreenTest, APostThatDidNotLoadIsAskedForAgainFromTheBar)
{
    // Three ways to fail: a JSON answer with success false, an answer that is not JSON, and a
    // connection failure. Each must leave a right bar button that fetches again.
    for (const auto& failure : { FakeReply::json(R"({"success":false,"message":"Try later."})"), FakeReply::text("<html>"),
             FakeReply::connectionFailure() }) {
        // Drops any answer still queued, so this pass's failure is what the first fetch gets.
        transport().clearRepliesToCommand("get_post");
        transport().replyToCommand("get_post", failure);
        open("lk://postView/11?title=Lens");
        runUntilIdle();
        auto screen = topScreen<PostViewController>();
        ASSERT_TRUE(screen);
        // Presses the first button of each alert until none is left, so the bar is reachable
        // whatever the failure showed.
        while (window().topAlert())
            window().topAlert()->pressButton(0);
        // Clearing the request log makes the count below cover only the retry.
        transport().clearRequests();
        answer("get_post", kPost);
        ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
        runUntilIdle();
        EXPECT_EQ(transport().requestsFor("get_post").size(), 1u);
        // Once the post has loaded, the retry button gives way to the Reply system item.
        EXPECT_EQ(screen->navigationItem().rightBarButtonItem()->systemItem(), kit::BarButtonItem::SystemItem::Reply) << "loaded, the bar is the post's";
        pressBack();
        runUntilIdle();
    }
}

TEST_F(PostScreenTest, WithoutCanpostThereIsNoReplyAndWithoutAnIdNoProfile)
{
    // Without canpost there is no Reply button. Without avatarurl the bundled noavatar image is
    // shown. Without userid the profile URL stays empty.
    auto screen = openPost(R"({"success":true,"data":{"html":"x","username":"Guest","canpost":false}})");
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    EXPECT_EQ(screen->postAvatar()->thumbURL(), "bundle://noavatar.png");
    EXPECT_EQ(screen->profileURL(), "");
    transport().clearRequests();
    // The route takes only a numeric post id, so "11x" matches nothing. No screen is built and no
    // request is logged after the clear.
    EXPECT_FALSE(navigator().open("lk://postView/11x")) << "a post id that is not a number opens nothing";
    EXPECT_TRUE(transport().requests().empty());
}

TEST_F(PostScreenTest, TheTabletShowsTheDetailsThatThePostHas)
{
    // The idiom is set before the open, because the header is built for the device current at
    // load.
    kit::Device::current().idiom = kit::Idiom::Tablet;
    auto screen = openPost();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->headerViewTwo());
    EXPECT_EQ(screen->postUserTitleLabel()->text(), "Moderator");
    EXPECT_EQ(screen->postUserJoinDateLabel()->text(), "Join Date: Jan 2021");
    EXPECT_EQ(screen->postUserNumPostsLabel()->text(), "Posts: 35");
    // On the tablet the date label sits in the second header view, not the first.
    EXPECT_EQ(screen->postDateLabel()->superview(), screen->headerViewTwo());
    pressBack();

    // This post has numposts but no usertitle or joindate. Only the labels for fields present are
    // created, so the post count still shows "Posts: 3".
    screen = openPost(R"({"success":true,"data":{"html":"x","username":"Olaf","numposts":3}})");
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->postUserTitleLabel());
    EXPECT_FALSE(screen->postUserJoinDateLabel());
    EXPECT_EQ(screen->postUserNumPostsLabel()->text(), "Posts: 3");
}

TEST_F(PostScreenTest, FramesFollowTheDeviceAndOrientation)
{
    // Each row holds a device, an orientation, the frame width and height, and the expected
    // Layout. Its rects run in the order the comparisons below read them: strip, header, avatar,
    // poster, date, user title, join date, post count, web view. Empty rects are parts the phone
    // never has.
    struct Case {
        kit::Idiom idiom;
        kit::Orientation orientation;
        double w, h;
        PostViewController::Layout layout;
    } cases[] = {
        { kit::Idiom::Tablet, kit::Orientation::Portrait, 768, 1004,
            { { 0, 0, 768, 30 }, { 0, 30, 768, 120 }, { 10, 40, 100, 100 }, { 125, 60, 600, 25 }, { 10, 5, 300, 20 },
                { 125, 85, 500, 20 }, { 348, 45, 400, 20 }, { 348, 65, 400, 20 }, { 5, 150, 758, 761 } } },
        { kit::Idiom::Phone, kit::Orientation::Portrait, 320, 460,
            { {}, { 0, 0, 320, 65 }, { 5, 5, 55, 55 }, { 65, 5, 115, 20 }, { 180, 5, 130, 20 }, {}, {}, {}, { 5, 65, 310, 302 } } },
        { kit::Idiom::Phone, kit::Orientation::LandscapeLeft, 480, 300,
            { {}, { 0, 0, 480, 65 }, { 5, 5, 55, 55 }, { 65, 5, 185, 20 }, { 270, 5, 200, 20 }, {}, {}, {}, { 5, 65, 470, 142 } } },
    };
    for (const auto& c : cases) {
        // Every row has a different width, so the width alone tells which row failed.
        SCOPED_TRACE(c.w);
        const auto got = PostViewController::layoutFor(c.idiom, c.orientation, c.w, c.h);
        EXPECT_EQ(got.strip, c.layout.strip);
        EXPECT_EQ(got.header, c.layout.header);
        EXPECT_EQ(got.avatar, c.layout.avatar);
        EXPECT_EQ(got.poster, c.layout.poster);
        EXPECT_EQ(got.date, c.layout.date);
        EXPECT_EQ(got.userTitle, c.layout.userTitle);
        EXPECT_EQ(got.joinDate, c.layout.joinDate);
        EXPECT_EQ(got.postCount, c.layout.postCount);
        EXPECT_EQ(got.webView, c.layout.webView);
    }

    // The screen lays itself out again on rotation, in the application frame.
    auto screen = openPost();
    ASSERT_TRUE(screen);
    // The frame matches the phone portrait row, so the fixture's default device is a portrait
    // phone with a 320 by 460 frame.
    EXPECT_EQ(screen->webView()->frame(), (kit::Rect { 5, 65, 310, 302 }));
    // The load count is taken before rotating. The rebuild must load the HTML exactly once more.
    const int loads = screen->webView()->loadCount();
    // The device orientation is changed before the rotation callback. The frames that follow match
    // the landscape row, so the rebuild reads the current orientation.
    kit::Device::current().orientation = kit::Orientation::LandscapeLeft;
    screen->didRotateFromInterfaceOrientation(kit::Orientation::Portrait);
    EXPECT_EQ(screen->webView()->frame(), (kit::Rect { 5, 65, 470, 142 }));
    EXPECT_EQ(screen->postPosterLabel()->frame(), (kit::Rect { 65, 5, 185, 20 }));
    EXPECT_EQ(screen->webView()->loadCount(), loads + 1) << "every build loads the HTML again";
}

TEST_F(PostScreenTest, TheHTMLResolvesAgainstTheForumWithOneSlash)
{
    // A forum URL with or without a trailing slash must yield the same base with one slash.
    for (const char* base : { "https://forum.example.com", "https://forum.example.com/" }) {
        SCOPED_TRACE(base);
        // Replaces the cached URL of the fixture's forum before the screen opens, so the screen
        // builds its base from this value.
        ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Forum", std::string(base), std::nullopt, std::nullopt));
        auto screen = openPost();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->webView()->baseURL(), "https://forum.example.com/");
        pressBack();
    }
    // A base with a path gains a trailing slash. Under standard URL resolution, relative links
    // then land inside /board/ instead of replacing its last segment.
    EXPECT_EQ(PostViewController::baseURLForHTML("https://f.example/board"), "https://f.example/board/");
}

TEST_F(PostScreenTest, ARebuildReplacesTheViewsInsteadOfStackingThem)
{
    auto screen = openPost();
    ASSERT_TRUE(screen);
    const auto count = screen->view()->subviews().size();
    auto first = screen->webView();
    // A reload rebuilds the screen's views. The checks below require the subview count to stay the
    // same, a new web view to be made, and the old one's delegate to be released.
    screen->reloadPressed();
    runUntilIdle();
    EXPECT_EQ(screen->view()->subviews().size(), count);
    EXPECT_NE(screen->webView(), first);
    EXPECT_TRUE(first->delegate().expired()) << "the old web view no longer reports to the screen";
}

TEST_F(PostScreenTest, TheQuoteReplySendsThePlatformsFields)
{
    // quote is the opening tag each platform writes; only vb40 adds ";11", the post id. fields
    // lists what follows poststarttime and cmd in the sent request.
    struct Case {
        const char* platform;
        const char* quote;
        Fields fields; // after "poststarttime" and "cmd"
    } cases[] = {
        { "vb40", "[QUOTE=\"Marta;11\"]", { { "postid", "11" }, { "message", "Agreed." } } },
        { "phpbb30", "[QUOTE=\"Marta\"]",
            { { "forumid", "21" }, { "threadid", "6" }, { "attachmentids", "" }, { "message", "Agreed." } } },
        { "mybb16", "[QUOTE=\"Marta\"]", { { "threadid", "6" }, { "postid", "11" }, { "message", "Agreed." } } },
        { "xen10", "[QUOTE=\"Marta\"]", { { "postid", "11" }, { "message", "Agreed." } } },
    };
    answer("post_reply", R"({"success":true})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        // The platform is switched on the hub before the screen opens, so both the quote tag and
        // the send fields follow it.
        hub().setForumPlatform(c.platform);
        auto screen = openPost();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
        auto composer = topScreen<cq::CQMessageController>();
        ASSERT_TRUE(composer);
        // The body is the platform's opening tag, then the post's quotable text, the closing tag
        // and two newlines, ready for the user's text below.
        EXPECT_EQ(composer->body(), std::string(c.quote) + "[B]35mm[/B], no question.[/QUOTE]\n\n");
        // The composer has no fields yet. They are built only once updateSendCommand runs on the
        // edited body.
        EXPECT_TRUE(composer->fields().empty());
        // Forum 21, thread 6 and canAttach all come from the loaded post, not from the route.
        EXPECT_EQ(composer->forumID(), 21);
        EXPECT_EQ(composer->threadID(), 6);
        EXPECT_TRUE(composer->canAttach());
        EXPECT_EQ(composer->postType(), cq::CQMessageController::kReply);

        composer->setBody("Agreed.");
        composer->updateSendCommand();
        ASSERT_TRUE(composer->send());
        runUntilIdle();
        // poststarttime is read back from the composer, so the expectation matches whatever time
        // it recorded.
        Fields expected { { "poststarttime", std::to_string(composer->postStartTime()) }, { "cmd", "post_reply" } };
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(sent("post_reply"), expected);
        // A successful send closes the composer and leaves the post screen on top again.
        EXPECT_TRUE(topScreen<PostViewController>()) << "the composer closed";
        pressBack();
    }
}

TEST_F(PostScreenTest, ARefusedReplyGivesSendBackAndAPostedOneReloadsThePost)
{
    // With signature sending on, the signature is expected as the last field of the reply.
    setPreference("CQ_SEND_SIGNATURE", true);
    auto screen = openPost();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    auto composer = topScreen<cq::CQMessageController>();
    ASSERT_TRUE(composer);
    answer("post_reply", R"({"success":false,"message":"The thread is closed."})");
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    EXPECT_EQ(sent("post_reply").back(), (std::pair<std::string, std::string> { "sig", hub().pDefaultSignature() }));
    // A refused send shows "Error: " followed by the forum's message.
    EXPECT_EQ(alertText(), "Error: The thread is closed.");
    ASSERT_TRUE(pressAlertButton("OK"));
    // After OK the composer is still visible, its activity is stopped and Send is enabled, so the
    // user can send the same text again.
    EXPECT_EQ(visibleScreen(), composer) << "the composer stays";
    EXPECT_FALSE(composer->isShowingActivity());
    EXPECT_TRUE(composer->sendItem()->isEnabled()) << "Send is given back";

    answer("post_reply", R"({"success":true})");
    // Clearing the request log first means the get_post counted below is the reload after the
    // successful send.
    transport().clearRequests();
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    EXPECT_TRUE(topScreen<PostViewController>());
    // reloadOnAppear has been consumed by the screen appearing again, and it caused exactly one
    // fresh get_post.
    EXPECT_FALSE(screen->reloadOnAppear()) << "the screen appeared again";
    ASSERT_EQ(transport().requestsFor("get_post").size(), 1u) << "and fetched the post anew";
}

TEST_F(PostScreenTest, TappedLinksFollowTheAffiliateRuleAndTheNavigatorsContentRules)
{
    // A build whose click service is configured.
    cqtest::ScopedEnvironment affiliate("CQ_AFFILIATE_HOST", "clicks.example");
    // Settings are reset so the build picks up the affiliate host from the scoped environment
    // variable.
    cq::BuildSettings::reset();
    // In the click URL the key "K&Y" is percent-encoded as K%26Y, the tapped URL follows out=
    // encoded, and subId and the encoded forum URL come last.
    const std::string click = "https://clicks.example/api/click?key=K%26Y&out=";
    const std::string loc = "&subId=S1&loc=https%3A%2F%2Fforum.example.com";
    struct Case {
        const char* subID;
        const char* key;
        const char* href;
        std::string opened; // empty: nothing opens
    } cases[] = {
        { "S1", "K&Y", "https://www.example.org/guide", click + "https%3A%2F%2Fwww.example.org%2Fguide" + loc },
        { "S1", "K&Y", "/showthread.php?t=6", "https://forum.example.com/showthread.php?t=6" },
        { "S1", "K&Y", "http://www.forum.example.com/a", "http://www.forum.example.com/a" },
        { "S1", "K&Y", "lk://forumTableView/22?title=Photos", "lk://forumTableView/22?title=Photos" },
        { "S1", "", "https://www.example.org/guide", "https://www.example.org/guide" },
        { "", "K&Y", "https://www.example.org/guide", "https://www.example.org/guide" },
        { "", "", "https://www.example.org/guide", "https://www.example.org/guide" },
        { "S1", "K&Y", "lk://loginView", "" },
        { "S1", "K&Y", "javascript:alert(1)", "" },
    };
    auto screen = openPost();
    ASSERT_TRUE(screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subID) + " " + c.key + " " + c.href);
        // The sub id and key change between rows on the same screen, so each tap reads the hub's
        // current values.
        hub().setViglinkSubID(c.subID);
        hub().setViglinkAPIKey(c.key);
        // Every tap returns false, so the web view never loads the link itself and the navigator
        // decides what opens.
        EXPECT_FALSE(screen->webView()->tapLink(c.href)) << "the page never follows a link itself";
        const auto& opened = navigator().lastOpen();
        ASSERT_TRUE(opened);
        // A refused link still leaves a navigator record, with presentation Refused.
        if (c.opened.empty()) {
            EXPECT_EQ(opened->presentation, kit::Navigator::Presentation::Refused);
        } else {
            EXPECT_EQ(opened->url, c.opened);
            EXPECT_NE(opened->presentation, kit::Navigator::Presentation::Refused);
        }
    }
    // Loads that are not taps go ahead.
    EXPECT_TRUE(screen->webView()->reload());
}

}
