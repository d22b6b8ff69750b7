/*
 * Exercises the private-message detail screen through the navigator, as a user would reach it.
 * SetUp maps the detail and photo routes, signs in on a vb40 forum at 1.8.0 and gives `get_pm` a
 * canned standard reply. `openMessage` opens a route and drains the run loop, so the reply has
 * landed before any check. `postRow` finds the single row the message becomes, and `answerWith`
 * swaps in a reply with some data fields replaced. The tests cover loading, a retry after a failed
 * load, which ids are accepted, the sent-folder recipient prefix, the picture modes, thumbnail
 * taps and replying.
 */
#include "core/ForumScreenFixture.h"

#include "core/PhotoViewController.h"
#include "kit/base/Json.h"
#include "kit/ui/PhotoSource.h"
#include "kit/services/AnalyticsTracker.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "messaging/PMDetailTableViewController.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"

#include <string>
#include <vector>

namespace {

using cq::PMDetailTableViewController;

// The standard reply has HTML in `message`, BBCode in `quotable`, and both `&` and `<` in
// `to_usernames`, so the tests can tell which field feeds which view and check escaping. The image
// lists are empty, so the tests that need pictures supply their own through `answerWith`.
constexpr const char* kMessage = R"json({"success":true,"pm_notices":1,"data":{
    "title":"Lenses","message":"Which <b>one</b>? :)","quotable":"Which [b]one[/b]?","username":"Olaf","userid":"3",
    "to_usernames":"demo & <Marta>","pm_timestamp":"Yesterday","avatarurl":"https://forum.example.com/a/3.png","online":1,
    "images":[],"image_thumbs":[]}})json";

class PMDetailTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up before routes and forum settings are applied on top of
        // it.
        ForumScreenFixture::SetUp();
        mapStandardRoutes({ "lk://PMs/(initWithPMID:)", "lk://photoView" });
        hub().setForumPlatform("vb40");
        hub().setForumVersion("1.8.0");
        hub().setLoggedIn(true);
        // This answer stays registered, so every later `get_pm` request gets this reply until a
        // test replaces it.
        answer("get_pm", kMessage);
    }

    // The default route uses the inbox folder 0. The cast yields null if the route built some
    // other screen type, which callers catch with ASSERT_TRUE.
    std::shared_ptr<PMDetailTableViewController> openMessage(const std::string& url = "lk://PMs/12?title=Lenses&folderid=0")
    {
        auto screen = std::dynamic_pointer_cast<PMDetailTableViewController>(open(url));
        runUntilIdle();
        return screen;
    }

    std::shared_ptr<cq::PostTableItem> postRow()
    {
        auto table = visibleTable();
        // Any other table shape records a non-fatal failure that includes the screen stack, and
        // returns null so that the caller's ASSERT stops the test.
        if (!table || table->numberOfSections() != 1 || table->numberOfRowsInSection(0) != 1) {
            ADD_FAILURE() << describeScreens();
            return nullptr;
        }
        return std::dynamic_pointer_cast<cq::PostTableItem>(table->objectAtIndexPath({ 0, 0 }));
    }

    // The reply with `data`'s keys over the standard message's.
    void answerWith(const std::string& data)
    {
        auto reply = *kit::Json::parse(kMessage);
        auto fields = *kit::Json::parse(data);
        kit::Value merged = reply["data"];
        // Each key in the overrides replaces or adds a field in the copy of the standard data. For
        // example, `{"avatarurl":null}` keeps the title, sender and body but nulls the avatar.
        for (const auto& key : fields.keys()) {
            merged.set(key, fields[key]);
        }
        reply.set("data", merged);
        answer("get_pm", reply.toJson());
    }
};

TEST_F(PMDetailTest, TheMessageShowsAsOnePostRow)
{
    // Analytics must be started before the screen opens, or no page view is recorded for it.
    hub().googleAnalyticsStart("UA-9");
    watch({ "setCounts" });
    // The title comes from the encoded query, so `%20%26` gives "Lenses & more". The request
    // itself carries only the command and the pmid, with no folder.
    auto screen = openMessage("lk://PMs/12?title=Lenses%20%26%20more&folderid=0");
    ASSERT_TRUE(screen);
    EXPECT_EQ(sent("get_pm"), (Fields { { "cmd", "get_pm" }, { "pmid", "12" } }));
    EXPECT_EQ(screen->navigationItem().title(), "Lenses & more");
    // The reply's `pm_notices` leads to exactly one `setCounts` post.
    EXPECT_EQ(posted, (std::vector<std::string> { "setCounts" }));
    ASSERT_FALSE(kit::AnalyticsTracker::shared().pageViews().empty());
    EXPECT_EQ(kit::AnalyticsTracker::shared().pageViews().back().path, "/pm/12");

    auto row = postRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->postTitle(), "Lenses");
    EXPECT_EQ(row->postPoster(), "Olaf");
    EXPECT_EQ(row->postUserID(), 3);
    EXPECT_EQ(row->postDate(), "Yesterday");
    EXPECT_EQ(row->postAvatarURL(), "https://forum.example.com/a/3.png");
    EXPECT_EQ(row->userOnline(), 1);
    EXPECT_TRUE(row->isPM());
    // A message row is never editable and has no post id. It shares the screen's seed, which later
    // names the tap notification for this screen.
    EXPECT_FALSE(row->canEdit());
    EXPECT_EQ(row->postID(), 0);
    EXPECT_EQ(row->seed(), screen->seed());
    ASSERT_TRUE(row->postBody());
    // The loading view must be gone once the reply is shown.
    EXPECT_FALSE(screen->loadingView());

    // The sender's avatar only when it is an address of a picture.
    for (const char* avatar : { R"({"avatarurl":null})", R"({"avatarurl":7})", R"x({"avatarurl":"javascript:alert(1)"})x" }) {
        SCOPED_TRACE(avatar);
        // The cases are null, a number and a non-http scheme. Each replaces the canned reply, and
        // a fresh screen is opened for it.
        answerWith(avatar);
        openMessage();
        ASSERT_TRUE(postRow());
        EXPECT_EQ(postRow()->postAvatarURL(), "bundle://noavatar.png");
    }
}

TEST_F(PMDetailTest, AMessageThatDidNotLoadIsAskedForAgainByAPull)
{
    // A refused load raises an alert that carries the forum's message. It has to be dismissed
    // before the pull can be made.
    answer("get_pm", R"({"success":false,"message":"Try later."})");
    auto screen = openMessage();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pressAlertButton("OK"));
    answer("get_pm", kMessage);
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    // One request comes from opening the screen and one from the pull. Only the second reply
    // succeeds, so the row exists afterwards.
    EXPECT_EQ(transport().requestsFor("get_pm").size(), 2u);
    EXPECT_TRUE(postRow());
}

TEST_F(PMDetailTest, OnlyAWholeNumberOpensAMessage)
{
    // Four ids are rejected: trailing query text, a negative number, a non-number and an empty id.
    // None of them builds a screen, and none sends a request.
    for (const char* id : { "12&folderid=-1", "-3", "x", "" }) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(PMDetailTableViewController::initWithPMID(id, kit::Value::object()));
    }
    EXPECT_TRUE(transport().requestsFor("get_pm").empty());
}

TEST_F(PMDetailTest, TheSentFolderStartsWithTheEscapedRecipients)
{
    const auto reply = *kit::Json::parse(kMessage);
    const auto& data = reply["data"];
    // With the sent flag set, the recipients are HTML-escaped (`&` becomes `&amp;`, `<` becomes
    // `&lt;`) inside a light-gray span, followed by two line breaks and then the message
    // unchanged. Smilies are parsed over the whole result.
    EXPECT_EQ(PMDetailTableViewController::bodyMarkup(data, true),
        cq::DataManager::parseSmilies(
            "<span class=\"lightGray\">Originally sent to: demo &amp; &lt;Marta&gt;</span><br/><br/>Which <b>one</b>? :)"));
    EXPECT_EQ(PMDetailTableViewController::bodyMarkup(data, false), cq::DataManager::parseSmilies("Which <b>one</b>? :)"));

    struct Case {
        const char* platform;
        int folder;
        bool prefixed;
    };
    // Which folder counts as the sent folder depends on the platform: -1 on vb40 and 2 on mybb16.
    // Any other folder, such as the inbox, gets no prefix.
    for (const Case& c : { Case { "vb40", -1, true }, Case { "vb40", 0, false }, Case { "vb40", 2, false }, Case { "mybb16", 2, true },
             Case { "mybb16", -1, false } }) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.folder));
        hub().setForumPlatform(c.platform);
        auto screen = openMessage("lk://PMs/12?title=Lenses&folderid=" + std::to_string(c.folder));
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->folderID(), c.folder);
        auto row = postRow();
        ASSERT_TRUE(row && row->postBody());
        // The row's text shows the prefix with the entities decoded, so it starts with "demo &
        // <Marta>".
        EXPECT_EQ(row->postBody()->description().starts_with("Originally sent to: demo & <Marta>"), c.prefixed)
            << row->postBody()->description();
    }
}

TEST_F(PMDetailTest, PicturesFollowTheImageModes)
{
    const std::string proxy = "https://forum.example.com/colloquo/image.php?w=80&h=80&url=";
    struct Case {
        const char* name;
        const char* platform;
        const char* version;
        const char* data;
        std::vector<std::string> photos; // "thumbnail image"
    };
    // On vb40 before 1.4.9, pictures come from `cq_images`, `images` is ignored, and a picture
    // without `tmb` uses its own address as the thumbnail. In the older mode, `images` pairs with
    // `image_thumbs` by index, and a picture with no thumbnail is dropped: two images with one
    // thumbnail give one photo. Newer vBulletin and phpBB ignore the thumbnails. XenForo stays in
    // the older mode even at 1.6.0.
    const Case cases[] = {
        { "in the body", "vb40", "1.0.0",
            R"({"cq_images":[{"img":"https://p/1.png","tmb":"https://p/1s.png"},{"img":"https://p/2.png"}],"images":["https://p/9.png"]})",
            { "https://p/1s.png https://p/1.png", "https://p/2.png https://p/2.png" } },
        { "older mode", "vb40", "1.4.9", R"({"images":["https://p/1.png","https://p/2.png"],"image_thumbs":["https://p/1s.png"]})",
            { "https://p/1s.png https://p/1.png" } },
        { "older phpBB without thumbnails", "phpbb30", "1.0.9", R"({"images":["https://p/1.png"],"image_thumbs":[]})", {} },
        { "newer vBulletin", "vb40", "1.5.0", R"({"images":["https://p/1.png"],"image_thumbs":["https://p/x.png"]})",
            { "https://p/1.png https://p/1.png" } },
        { "newer phpBB", "phpbb30", "1.1.0", R"({"images":["https://p/1.png"]})", { "https://p/1.png https://p/1.png" } },
        { "XenForo keeps the older mode", "xen10", "1.6.0", R"({"images":["https://p/1.png"],"image_thumbs":["https://p/1s.png"]})",
            { "https://p/1s.png https://p/1.png" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub().setForumPlatform(c.platform);
        hub().setForumVersion(c.version);
        answerWith(c.data);
        auto screen = openMessage();
        ASSERT_TRUE(screen);
        std::vector<std::string> photos;
        // Every photo is captioned with the sender's username.
        for (const auto& photo : screen->photoData().items()) {
            EXPECT_EQ(photo["caption"].stringValue(), "Olaf");
            photos.push_back(photo["imageThumbnail"].stringValue() + " " + photo["image"].stringValue());
        }
        EXPECT_EQ(photos, c.photos);
        ASSERT_TRUE(postRow());
        // The row lists all of `pmData`'s images, whether or not they became photos.
        EXPECT_EQ(postRow()->postImages(), cq::PostTableItem::stringList(screen->pmData()["images"])) << "the row lists every attachment";
    }
}

TEST_F(PMDetailTest, ATappedPictureOpensTheBrowserAtThatPicture)
{
    answerWith(R"({"images":["https://p/1.png","https://p/2.png"],"image_thumbs":["https://p/1s.png","https://p/2s.png"]})");
    auto screen = openMessage();
    ASSERT_TRUE(screen);
    // The notification name is derived from the screen's seed, so a tap reaches only the screen
    // whose rows share that seed.
    const std::string name = cq::LKThumbViewWithDefault::tapNotificationName(screen->seed());

    // A thumbnail leads to its full-size picture, not to its own address.
    auto thumb = std::make_shared<cq::LKThumbViewWithDefault>();
    thumb->setThumbURL("https://p/2s.png");
    thumb->setDefaultURL("https://p/2.png");
    kit::NotificationCenter::defaultCenter().post(name, kit::Value(std::static_pointer_cast<kit::Object>(thumb)));
    runUntilIdle();
    auto photos = std::dynamic_pointer_cast<cq::PhotoViewController>(visibleScreen());
    ASSERT_TRUE(photos) << describeScreens();
    EXPECT_EQ(photos->photoSource()->numberOfPhotos(), 2);
    // The browser holds both pictures and opens at index 1, the position of the default URL
    // `p/2.png` in `images`.
    EXPECT_EQ(photos->centerPhotoIndex(), 1);
    pressBack();
    runUntilIdle();

    // A thumbnail without a picture, or another screen's tap, opens nothing.
    navigator().open("lk://base", {}, false);
    runUntilIdle();
    kit::NotificationCenter::defaultCenter().post(name,
        kit::Value(std::static_pointer_cast<kit::Object>(std::make_shared<cq::LKThumbViewWithDefault>())));
    // This tap uses another screen's seed and carries a plain string instead of a thumbnail view.
    kit::NotificationCenter::defaultCenter().post(cq::LKThumbViewWithDefault::tapNotificationName(screen->seed() + 1), "https://p/1.png");
    runUntilIdle();
    EXPECT_EQ(navigator().lastOpen()->url, "lk://base");
}

TEST_F(PMDetailTest, ReplyQuotesTheMessageAndSendsWithItsID)
{
    auto screen = openMessage();
    ASSERT_TRUE(screen);
    // The right bar button opens the reply composer.
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    auto composer = topScreen<kit::MessageController>();
    ASSERT_TRUE(composer);
    ASSERT_EQ(composer->fields().size(), 2u);
    EXPECT_EQ(composer->fields()[0]->title(), "To");
    EXPECT_EQ(composer->fields()[0]->placeholder(), "Separate recipients with ;");
    // The To field holds the sender and the subject is "Re: " plus the title. The body quotes the
    // BBCode `quotable`, not the HTML `message`. Focus goes to index 2, the body after the two
    // fields.
    EXPECT_EQ(composer->fieldView(0)->text(), "Olaf");
    EXPECT_EQ(composer->fieldView(1)->text(), "Re: Lenses");
    EXPECT_EQ(composer->body(), "[QUOTE=Olaf]Which [b]one[/b]?[/QUOTE]\n\n");
    EXPECT_EQ(composer->firstResponderIndex(), 2);

    composer->setBody(composer->body() + "The 35mm.");
    // The send command is refreshed after the body changes, so that Send reflects the new text.
    composer->updateSendCommand();
    answer("send_pm", R"({"success":false,"message":"Olaf does not take messages."})");
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    // A reply carries the replied message's pmid on top of recipients, title and text.
    EXPECT_EQ(sent("send_pm"), (Fields { { "cmd", "send_pm" }, { "recipients", "Olaf" }, { "title", "Re: Lenses" },
                                   { "message", "[QUOTE=Olaf]Which [b]one[/b]?[/QUOTE]\n\nThe 35mm." }, { "pmid", "12" } }));
    ASSERT_TRUE(pressAlertButton("OK"));
    // After the refusal alert, Send is enabled again, the composer stays open and nothing is
    // announced.
    EXPECT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled()) << "Send is given back";
    EXPECT_TRUE(kit::Application::shared().announcements().empty());

    answer("send_pm", R"({"success":true,"pm_notices":0})");
    watch({ "setCounts" });
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    // A successful send closes the composer, posts the counts and announces "Message sent.".
    EXPECT_TRUE(window().modalViewControllers().empty());
    EXPECT_EQ(posted, (std::vector<std::string> { "setCounts" }));
    EXPECT_EQ(kit::Application::shared().announcements(), std::vector<std::string> { "Message sent." });

    // Without its quotable text a message is quoted empty.
    answerWith(R"({"quotable":null})");
    openMessage();
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    composer = topScreen<kit::MessageController>();
    ASSERT_TRUE(composer);
    // A null `quotable` still yields the quote tags, with nothing between them.
    EXPECT_EQ(composer->body(), "[QUOTE=Olaf][/QUOTE]\n\n");
}

}
