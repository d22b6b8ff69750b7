/*
 * Tests ThreadTableBuilder, which turns an array of post records and a Context into an ordered
 * table of rows. Its helpers for search highlighting, post bodies, picture lists, web links and
 * pager text are tested too. Records are written as JSON text and parsed, and describe reduces
 * each row to a short string by kind, so a whole table compares as one list. context() supplies
 * seed 77, thread 5, title Lenses and a "pager" row, and each test changes fields from there.
 * Platform and version are set on the hub before the calls that read them, webLink and
 * PictureRules::current.
 */
#include "core/ForumScreenFixture.h"

#include "core/ButtonTableItem.h"
#include "core/CQTableLongTextItem.h"
#include "kit/base/Json.h"
#include "rows/PostTableButton.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableTopicItem.h"
#include "rows/ThreadTableBuilder.h"

#include <string>
#include <vector>

namespace {

using cq::ThreadTableBuilder;

// A parse failure is reported with its text and yields an empty Value, so the test goes on and
// fails at the comparison.
kit::Value json(const std::string& text)
{
    auto value = kit::Json::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : kit::Value();
}

class ThreadTableBuilderTest : public cqtest::ForumScreenFixture {
protected:
    // What a row reads as, by kind.
    static std::string describe(const std::shared_ptr<kit::Object>& row)
    {
        // Kinds are tried in order and the first match wins; plain TableTextItem rows such as the
        // pager and ad markers read as their bare text, and anything unknown as "?".
        if (auto post = std::dynamic_pointer_cast<cq::PostTableItem>(row)) {
            return "post " + std::to_string(post->postID());
        }
        if (auto button = std::dynamic_pointer_cast<cq::PostTableButton>(row)) {
            return "button " + button->text() + " -> " + button->URL();
        }
        if (auto topic = std::dynamic_pointer_cast<cq::PostTableTopicItem>(row)) {
            return "title " + topic->text() + " -> " + topic->URL();
        }
        if (auto text = std::dynamic_pointer_cast<cq::CQTableLongTextItem>(row)) {
            return "text " + text->displayText();
        }
        if (auto marker = std::dynamic_pointer_cast<kit::TableTextItem>(row)) {
            return marker->text();
        }
        return "?";
    }

    // Keeps the table's row order.
    static std::vector<std::string> rowsOf(const ThreadTableBuilder::Table& table)
    {
        std::vector<std::string> out;
        for (const auto& row : table.rows) {
            out.push_back(describe(row));
        }
        return out;
    }

    // Record ids run 1 to count, as strings, all posted by Olaf with text "Post i". extra is
    // spliced in before the closing brace, so it must begin with a comma.
    static kit::Array posts(int count, const std::string& extra = "")
    {
        kit::Array out;
        for (int i = 1; i <= count; ++i) {
            out.push_back(json(R"({"post_id":")" + std::to_string(i) + R"(","username":"Olaf","text":"Post )" + std::to_string(i)
                + "\"" + extra + "}"));
        }
        return out;
    }

    // adRow, pollID, webLink, showsForum and kind keep their defaults; tests set them where
    // needed.
    static ThreadTableBuilder::Context context()
    {
        ThreadTableBuilder::Context c;
        c.seed = 77;
        c.threadID = 5;
        c.threadTitle = "Lenses";
        c.pagerRow = std::make_shared<kit::TableTextItem>("pager");
        return c;
    }
};

// The top ad follows the first post and the bottom ad the last one, but only from 3 posts up: 2
// posts give just the top ad. The pager always ends the table, yet 0 posts give no rows at all.
// postRows indexes the post rows, so 0, 2, 3 skips the ad at 1.
TEST_F(ThreadTableBuilderTest, RowsComeInTheirOrderWithAdsAfterTheFirstAndTheLastPost)
{
    struct Case {
        int posts;
        bool ads;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases {
        { 3, true, { "post 1", "top ad", "post 2", "post 3", "bottom ad", "pager" } },
        { 2, true, { "post 1", "top ad", "post 2", "pager" } },
        { 1, true, { "post 1", "top ad", "pager" } },
        { 3, false, { "post 1", "post 2", "post 3", "pager" } },
        { 0, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posts);
        auto ctx = context();
        // adRow is called with true for the top slot and false for the bottom; leaving it unset
        // gives no ads.
        if (c.ads) {
            ctx.adRow = [](bool top) { return std::make_shared<kit::TableTextItem>(top ? "top ad" : "bottom ad"); };
        }
        const auto table = ThreadTableBuilder::build(posts(c.posts), ctx);
        EXPECT_EQ(rowsOf(table), c.rows);
        if (c.posts == 3 && c.ads) {
            EXPECT_EQ(table.postRows, (std::vector<std::size_t> { 0, 2, 3 }));
        }
    }
}

// A thread row set runs poll button, jump button, title row, then posts. The poll link carries the
// seed and thread id (poll-77/5). The forum title is percent-encoded into the jump link, so "Off
// Topic & Fun" becomes Off%20Topic%20%26%20Fun.
TEST_F(ThreadTableBuilderTest, AThreadGetsItsPollJumpAndTitleRowsAConversationItsMembers)
{
    hub().setForumPlatform("vb40");
    auto ctx = context();
    ctx.pollID = 9;
    ctx.webLink = ThreadTableBuilder::webLink(5, false, std::nullopt, std::nullopt);
    auto first = posts(1, R"(,"forum_id":"12","forum_title":"Off Topic & Fun")");
    EXPECT_EQ(rowsOf(ThreadTableBuilder::build(first, ctx)),
        (std::vector<std::string> { "button View Poll -> lk://poll-77/5",
            "button Jump to Off Topic & Fun -> lk://forumTableView/12?title=Off%20Topic%20%26%20Fun",
            "title Lenses -> https://forum.example.com/showthread.php?t=5", "post 1", "pager" }));

    // Opened from that forum's screen: no way back to it is offered.
    ctx.showsForum = [](int forumID) { return forumID == 12; };
    // With pollID 0 and showsForum true for forum 12, neither button is made and the title row
    // comes first.
    ctx.pollID = 0;
    EXPECT_EQ(rowsOf(ThreadTableBuilder::build(first, ctx)).front(), "title Lenses -> https://forum.example.com/showthread.php?t=5");

    // A forum id that is no whole number gives no route.
    auto odd = posts(1, R"(,"forum_id":"12?cmd=logout","forum_title":"Odd")");
    ctx.showsForum = {};
    EXPECT_EQ(rowsOf(ThreadTableBuilder::build(odd, ctx)).front(), "title Lenses -> https://forum.example.com/showthread.php?t=5");

    // A conversation ignores pollID and webLink: only a recipients text row precedes the posts.
    auto conversation = context();
    conversation.kind = ThreadTableBuilder::Kind::Conversation;
    conversation.pollID = 9;
    conversation.recipients = "Marta, Olaf";
    conversation.webLink = "https://forum.example.com/x";
    EXPECT_EQ(rowsOf(ThreadTableBuilder::build(first, conversation)),
        (std::vector<std::string> { "text Conversation with: Marta, Olaf", "post 1", "pager" }));
}

// The record mixes value types on purpose: post_id is a number while userid and numposts are
// strings.
TEST_F(ThreadTableBuilderTest, PostRowsCarryTheRecordsFacts)
{
    auto ctx = context();
    ctx.canPost = true;
    // Selection compares these strings with the record's numeric id 8, and the row still comes out
    // selected.
    ctx.selectedPostIDs = { "8" };
    ctx.kind = ThreadTableBuilder::Kind::Conversation;
    const auto record = json(R"J({"post_id":8,"title":"Hi","text":"Hello","username":"Marta","userid":"2","post_timestamp":"today",
        "avatarurl":"javascript:alert(1)","usertitle":"Moderator","numposts":"12","joindate":"Jan 2021","canedit":true,
        "canlike":true,"likes":true,"online":2,"video":"<iframe/>","likestext":"<b>Olaf</b> likes this",
        "images":["https://p/a.png"],"image_thumbs":["https://p/a-t.png"]})J");
    auto table = ThreadTableBuilder::build(kit::Array { record }, ctx);
    auto item = std::dynamic_pointer_cast<cq::PostTableItem>(table.rows.at(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->postID(), 8);
    EXPECT_EQ(item->postTitle(), "Hi");
    EXPECT_EQ(item->postPoster(), "Marta");
    EXPECT_EQ(item->postUserID(), 2);
    // A javascript: avatar address is replaced by the bundled default.
    EXPECT_EQ(item->postAvatarURL(), "bundle://noavatar.png") << "only web and packaged pictures";
    EXPECT_EQ(item->postUserTitle(), "Moderator");
    EXPECT_EQ(item->postUserNumPosts(), "12");
    EXPECT_EQ(item->postUserJoinDate(), "Jan 2021");
    EXPECT_TRUE(item->canEdit());
    EXPECT_TRUE(item->canPost());
    EXPECT_TRUE(item->canLike());
    EXPECT_TRUE(item->likes());
    EXPECT_EQ(item->userOnline(), 2);
    // isPM follows the Conversation kind and seed follows the context, not the record.
    EXPECT_TRUE(item->isPM());
    EXPECT_TRUE(item->selected());
    EXPECT_EQ(item->seed(), 77u);
    EXPECT_EQ(item->articleVideo(), "<iframe/>");
    ASSERT_TRUE(item->likesText());
    ASSERT_TRUE(item->postBody());
    EXPECT_EQ(item->postImages(), (std::vector<std::string> { "https://p/a.png" }));

    // Missing keys still give a row: empty texts, no rights, id 0.
    table = ThreadTableBuilder::build(kit::Array { json("{}") }, context());
    item = std::dynamic_pointer_cast<cq::PostTableItem>(table.rows.at(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->postID(), 0);
    EXPECT_FALSE(item->canEdit());
    EXPECT_FALSE(item->postUserID());
    EXPECT_FALSE(item->likesText());
}

// Matching ignores case and inserts the search text itself, so foo and FOO both become Foo. The
// search is escaped first, so "h & c" matches across &amp;, and the output keeps the entity.
// Matches never fall inside a tag, an attribute or an entity: "amp" and "<b>" change nothing. An
// empty search returns the input unchanged.
TEST_F(ThreadTableBuilderTest, SearchTextIsHighlightedInTheTextAloneAndEscaped)
{
    struct Case {
        const char* html;
        const char* search;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "Foo and foo, FOO.", "Foo",
            R"(<span class="searched">Foo</span> and <span class="searched">Foo</span>, <span class="searched">Foo</span>.)" },
        { R"(<a href="http://foo/">a foo</a><img alt="foo"/>)", "foo",
            R"(<a href="http://foo/">a <span class="searched">foo</span></a><img alt="foo"/>)" },
        { "fish &amp; chips", "amp", "fish &amp; chips" },
        { "fish &amp; chips", "h & c", R"(fis<span class="searched">h &amp; c</span>hips)" },
        { "1 < 2", "<b>", "1 < 2" },
        { "a <b>x</b> b", "<script>", "a <b>x</b> b" },
        { "nothing here", "", "nothing here" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(ThreadTableBuilder::highlight(c.html, c.search), c.expected);
    }
    // The escaped search &quot;q&quot; finds no raw quotes, and matches only text that holds the
    // entity form.
    EXPECT_EQ(ThreadTableBuilder::highlight("x \"q\" x", "\"q\""), "x \"q\" x") << "the text holds the quote unescaped";
    EXPECT_EQ(ThreadTableBuilder::highlight("x &quot;q&quot; x", "\"q\""), R"(x <span class="searched">&quot;q&quot;</span> x)");
}

// deleted is accepted as true or "1". The notice escapes the deleter's name and the reason, adds
// the reason after two spaces only when one is given, and drops the text. Otherwise the
// highlighted text is followed by a blank line and the signature in a span, with no signature part
// when sig is empty. The out flag is set both ways, and it may be omitted.
TEST_F(ThreadTableBuilderTest, BodiesAreTheDeletionNoticeOrTheTextWithSignature)
{
    bool deleted = false;
    EXPECT_EQ(ThreadTableBuilder::bodyMarkup(json(R"({"deleted":true,"del_username":"<b>Marta</b>","del_reason":"Spam & eggs"})"), "", &deleted),
        "This message has been deleted by &lt;b&gt;Marta&lt;/b&gt;.  Reason: Spam &amp; eggs");
    EXPECT_TRUE(deleted);
    EXPECT_EQ(ThreadTableBuilder::bodyMarkup(json(R"({"deleted":"1","del_username":"Marta","text":"secret"})"), "secret"),
        "This message has been deleted by Marta.");
    EXPECT_EQ(ThreadTableBuilder::bodyMarkup(json(R"({"deleted":false,"text":"Hello","sig":"<i>Bye</i>"})"), "hello", &deleted),
        "<span class=\"searched\">hello</span>\n\n<span class=\"signature\"><i>Bye</i></span>");
    EXPECT_FALSE(deleted);
    EXPECT_EQ(ThreadTableBuilder::bodyMarkup(json(R"({"text":"Hi","sig":""})"), ""), "Hi");
}

// cq_images entries carry img and an optional tmb, while images and image_thumbs are separate
// lists. A plug-in tmb wins; otherwise the proxy builds the thumbnail when remoteThumbnailer or
// newerImageMode is on. The proxy takes the whole picture address percent-encoded, and with
// neither flag the thumbnail is the picture itself. Spaces become %20 in photos, and captions are
// the poster's name.
TEST_F(ThreadTableBuilderTest, PicturesFollowTheImageMapAndTheImageModes)
{
    // Setting thumbnailProxy alone does not turn the proxy on, as the unspaced phone case shows.
    ThreadTableBuilder::PictureRules phone;
    phone.thumbnailProxy = "https://f/colloquo/image.php?w=80&h=80&url=";
    auto remote = phone;
    remote.remoteThumbnailer = true;
    auto tablet = phone;
    tablet.tablet = true;
    auto newer = phone;
    newer.newerImageMode = true;

    struct Case {
        const char* name;
        ThreadTableBuilder::PictureRules rules;
        const char* post;
        const char* photos;
        const char* map;
        std::vector<std::string> thumbnails;
    };
    const std::vector<Case> cases {
        { "a spaced picture through the proxy", remote, R"({"username":"Olaf","cq_images":[{"img":"https://p/my pic.png"}],"image_thumbs":["t"]})",
            R"([{"imageThumbnail":"https://p/my%20pic.png","image":"https://p/my%20pic.png","caption":"Olaf"}])",
            R"([{"img":"https://p/my pic.png","tmb":"https://f/colloquo/image.php?w=80&h=80&url=https%3A%2F%2Fp%2Fmy%20pic.png"}])", { "t" } },
        { "a picture with a query of its own through the proxy", remote, R"({"username":"Olaf","cq_images":[{"img":"https://p/i.php?a=1&w=9#x"}]})",
            R"([{"imageThumbnail":"https://p/i.php?a=1&w=9#x","image":"https://p/i.php?a=1&w=9#x","caption":"Olaf"}])",
            R"([{"img":"https://p/i.php?a=1&w=9#x","tmb":"https://f/colloquo/image.php?w=80&h=80&url=https%3A%2F%2Fp%2Fi.php%3Fa%3D1%26w%3D9%23x"}])", {} },
        { "an unspaced picture without the proxy", phone, R"({"username":"Olaf","cq_images":[{"img":"https://p/a.png"}]})",
            R"([{"imageThumbnail":"https://p/a.png","image":"https://p/a.png","caption":"Olaf"}])",
            R"([{"img":"https://p/a.png","tmb":"https://p/a.png"}])", {} },
        { "the plug-in's own thumbnail", remote, R"({"username":"Olaf","cq_images":[{"img":"https://p/a.png","tmb":"https://p/t.png"}]})",
            R"([{"imageThumbnail":"https://p/t.png","image":"https://p/a.png","caption":"Olaf"}])",
            R"([{"img":"https://p/a.png","tmb":"https://p/t.png"}])", {} },
        { "older mode pairs by index", phone, R"({"username":"Priya","images":["https://p/1.png","https://p/2.png"],"image_thumbs":["https://p/1t.png"]})",
            R"([{"imageThumbnail":"https://p/1t.png","image":"https://p/1.png","caption":"Priya"}])",
            R"([{"img":"https://p/1.png","tmb":"https://p/1t.png"}])", { "https://p/1t.png" } },
        { "newer mode through the proxy", newer, R"({"username":"Priya","images":["https://p/1.png"]})",
            R"([{"imageThumbnail":"https://p/1.png","image":"https://p/1.png","caption":"Priya"}])",
            R"([{"img":"https://p/1.png","tmb":"https://f/colloquo/image.php?w=80&h=80&url=https%3A%2F%2Fp%2F1.png"}])", {} },
        { "newer mode escapes the picture's own query", newer, R"({"username":"Priya","images":["https://p/i.php?a=1&w=9"]})",
            R"([{"imageThumbnail":"https://p/i.php?a=1&w=9","image":"https://p/i.php?a=1&w=9","caption":"Priya"}])",
            R"([{"img":"https://p/i.php?a=1&w=9","tmb":"https://f/colloquo/image.php?w=80&h=80&url=https%3A%2F%2Fp%2Fi.php%3Fa%3D1%26w%3D9"}])", {} },
        { "tablet thumbnails grow", tablet, R"({"username":"Priya","images":["https://p/1.png"],"image_thumbs":["https://p/i.php?u=1&w=80&h=80"]})",
            R"([{"imageThumbnail":"https://p/i.php?u=1&w=160&h=160","image":"https://p/1.png","caption":"Priya"}])",
            R"([{"img":"https://p/1.png","tmb":"https://p/i.php?u=1&w=160&h=160"}])", { "https://p/i.php?u=1&w=160&h=160" } },
        { "phone thumbnails stay", phone, R"({"username":"Priya","images":["https://p/1.png"],"image_thumbs":["https://p/i.php?u=1&w=80&h=80"]})",
            R"([{"imageThumbnail":"https://p/i.php?u=1&w=80&h=80","image":"https://p/1.png","caption":"Priya"}])",
            R"([{"img":"https://p/1.png","tmb":"https://p/i.php?u=1&w=80&h=80"}])", { "https://p/i.php?u=1&w=80&h=80" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pictures = ThreadTableBuilder::pictures(json(c.post), c.rules);
        EXPECT_EQ(kit::Value(pictures.photos), json(c.photos));
        EXPECT_EQ(pictures.imageMap, json(c.map));
        EXPECT_EQ(pictures.thumbnails, c.thumbnails);
    }
}

// Versions compare in order, so 1.5 beats 1.4.9. vb40 and vb38 switch at 1.5, phpbb30 at 1.1.0,
// and xen10 is newer from 1.0. mybb16 and ipb3 stay older even at 9.0.
TEST_F(ThreadTableBuilderTest, TheNewerImageModeFollowsThePlugInsVersion)
{
    struct Case {
        const char* platform;
        const char* version;
        bool newer;
    };
    for (const auto& c : std::vector<Case> { { "vb40", "1.4.9", false }, { "vb40", "1.5", true }, { "vb38", "1.5.0.0", true },
             { "phpbb30", "1.0.9", false }, { "phpbb30", "1.1.0", true }, { "xen10", "1.0", true }, { "mybb16", "9.0", false },
             { "ipb3", "9.0", false } }) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.version);
        hub().setForumPlatform(c.platform);
        hub().setForumVersion(c.version);
        EXPECT_EQ(ThreadTableBuilder::PictureRules::current().newerImageMode, c.newer);
    }
    // The proxy prefix is the forum address plus a fixed 80 by 80 image path.
    EXPECT_EQ(ThreadTableBuilder::PictureRules::current().thumbnailProxy, "https://forum.example.com/colloquo/image.php?w=80&h=80&url=");
}

// The first argument (5) fills t= and tid= links, and vb38's announcement f= as well; phpbb30 and
// mybb16 announcements use the announcement id. vb50 and xen10 return only the given thread link,
// and nothing when it is missing or a javascript: address. phpbb30 without an announcement id and
// ipb3 announcements give no link.
TEST_F(ThreadTableBuilderTest, WebLinksFollowThePlatformAndNeverPutTheForumIdForAnAnnouncement)
{
    struct Case {
        const char* platform;
        bool announcement;
        std::optional<int> announcementID;
        std::optional<std::string> threadLink;
        std::optional<std::string> link;
    };
    const std::string f = kForumURL;
    const std::vector<Case> cases {
        { "vb40", false, {}, {}, f + "/showthread.php?t=5" },
        { "vb38", true, 3, {}, f + "/announcement.php?f=5" },
        { "vb50", false, {}, "https://forum.example.com/t/5", "https://forum.example.com/t/5" },
        { "vb50", false, {}, {}, std::nullopt },
        { "xen10", true, 3, "https://forum.example.com/a/3", "https://forum.example.com/a/3" },
        { "xen10", false, {}, "javascript:void(0)", std::nullopt },
        { "phpbb30", false, {}, {}, f + "/viewtopic.php?t=5" },
        { "phpbb30", true, 3, {}, f + "/viewtopic.php?t=3" },
        { "phpbb30", true, {}, {}, std::nullopt },
        { "mybb16", false, {}, {}, f + "/showthread.php?tid=5" },
        { "mybb16", true, 3, {}, f + "/announcements.php?aid=3" },
        { "ipb3", false, {}, {}, f + "/index.php?/topic/5-/" },
        { "ipb3", true, 3, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.announcement ? " announcement" : " thread"));
        hub().setForumPlatform(c.platform);
        EXPECT_EQ(ThreadTableBuilder::webLink(5, c.announcement, c.announcementID, c.threadLink), c.link);
    }
}

// pageCount rounds up, so 31 posts at 15 per page give 3 pages. 0 posts still give 1 page, and a
// page size of 0 returns the post count.
TEST_F(ThreadTableBuilderTest, PagerCaptionsNameWhatTheScreenShows)
{
    using Kind = ThreadTableBuilder::Kind;
    EXPECT_EQ(ThreadTableBuilder::pagerCaption(Kind::Thread, 2, 2, 30), "You are on page 2 of 2.\nThere are 30 posts in this thread.");
    EXPECT_EQ(ThreadTableBuilder::pageCount(0, 15), 1);
    EXPECT_EQ(ThreadTableBuilder::pageCount(31, 15), 3);
    EXPECT_EQ(ThreadTableBuilder::pageCount(31, 0), 31) << "no page size divides by zero";
}

}
