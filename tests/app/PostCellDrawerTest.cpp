/*
 * Tests how post rows are drawn in the console presenter at 60 columns, and how their numbered
 * links and button bars act. The fixture sets up the shared data manager as a logged-in forum and
 * builds posts with a fixed seed, poster ID and permissions. It shows them in a PostsScreen, which
 * makes itself each post's action target, so bar presses land in its recorded calls. Helpers cut
 * the rendered frame into rows without their gutter, so tests compare whole lines, while "link N"
 * and "press X" commands drive the screen.
 */
#include "ConsoleFixture.h"

#include "core/DataManager.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/TableViewController.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"
#include "core/LKTableView.h"
#include "support/PostBodyScreen.h"
#include "support/PostRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::LKStyledText;
using cq::PostTableItem;

// A list of posts that records what their button bars asked of it.
class PostsScreen : public kit::TableViewController, public cqtest::RecordingPostTarget {
public:
    PostsScreen() { setVariableHeightRows(true); }

    void show(std::vector<std::shared_ptr<kit::Object>> items)
    {
        // Only PostTableItem objects get the screen as their target; other objects reach the data
        // source unchanged. shared_from_this needs the screen to be owned by a shared_ptr before
        // show is called, which showPosts does with make_shared.
        for (auto& object : items)
            if (auto item = std::dynamic_pointer_cast<PostTableItem>(object))
                item->setActionTarget(std::static_pointer_cast<cq::PostActionTarget>(
                    std::static_pointer_cast<PostsScreen>(shared_from_this())));
        setDataSource(std::make_shared<cqtest::PostRows>(std::move(items)));
    }
};

class PostCellDrawerTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // The width fixes where the time and the menu land in the header lines that the tests
        // compare character for character.
        presenter_->setColumns(60);
        cq::LKTableView::install();
        auto& hub = cq::DataManager::sharedDataManager();
        hub.setForumPlatform("phpbb30");
        hub.setForumVersion("1.2.1");
        hub.setLoggedIn(true);
    }

    std::shared_ptr<PostTableItem> post(int postID, const std::string& poster, const std::string& body)
    {
        // Poster ID 12 is what the poster's number later opens as "profile 12"; postID is what bar
        // presses report, as in "Quote 42".
        auto item = PostTableItem::itemWithText("", LKStyledText::textWithURLs(body), poster, kit::Value(12), "Today 10:42",
            kit::Value(1), "http://forum.example/avatar/12.png", {}, {}, postID);
        // The seed appears in the thumbnail notification's name, "imageThumbnailClicked-7".
        item->setSeed(7);
        item->setCanPost(true);
        item->setCanLike(true);
        // 1 draws "online"; the tests use 2 for "online, hidden", 0 for "offline" and 3 for no
        // status at all.
        item->setUserOnline(1);
        return item;
    }

    std::shared_ptr<PostsScreen> showPosts(std::vector<std::shared_ptr<kit::Object>> items)
    {
        auto screen = std::make_shared<PostsScreen>();
        // The route returns this one instance, so the test can still read its recorded calls after
        // opening it.
        navigator().map("lk://posts", [screen](const std::string&, const kit::Value&) { return screen; });
        open("lk://posts");
        screen->show(std::move(items));
        runUntilIdle();
        return screen;
    }
};

// The body's lines without the row gutter, trailing blanks dropped.
std::vector<std::string> rowLines(const std::string& frame)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < frame.size()) {
        std::size_t end = frame.find('\n', start);
        if (end == std::string::npos)
            end = frame.size();
        std::string line = frame.substr(start, end - start);
        // Drops the 4-column row gutter; a line shorter than that becomes empty.
        line = line.substr(std::min<std::size_t>(4, line.size()));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.push_back(line);
        // A frame ending in a newline adds no empty last line: for "ab\n", end is 2, start becomes
        // 3, which equals the size, so the loop stops.
        start = end + 1;
    }
    return out;
}

// The lines from the one that starts with `first`, `count` of them.
std::vector<std::string> linesFrom(const std::string& frame, const std::string& first, std::size_t count)
{
    const auto all = rowLines(frame);
    // The first matching line wins, and the count is clipped at the frame's end: asking for 6
    // lines when 3 remain gives 3. No match gives an empty vector, so the failure message shows
    // the whole frame.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].starts_with(first))
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + count)));
    return {};
}

TEST_F(PostCellDrawerTest, APostReadsHeaderTitleBodyPicturesAndLikes)
{
    auto first = post(41, "Olaf", "Hello there, see http://other.example/page for more");
    first->setPostTitle("Re: Tomatoes");
    first->setPostImages({ "http://forum.example/full1.jpg", "http://forum.example/full2.jpg" });
    first->setPostImageThumbnails({ "http://forum.example/small1.jpg", "http://forum.example/small2.jpg" });
    first->setLikesText(LKStyledText::textWithURLs("Liked by Marta"));
    auto hidden = post(42, "Marta", "Second post");
    hidden->setUserOnline(2);
    auto away = post(43, "Ines", "Third post");
    away->setUserOnline(0);
    auto unknown = post(44, "Rui", "Fourth post");
    unknown->setUserOnline(3);
    showPosts({ first, hidden, away, unknown });

    const std::string shown = frame();
    // Six lines reach into Marta's header, which shows that the likes line is the last line of the
    // first post.
    EXPECT_EQ(linesFrom(shown, "Olaf", 6),
        (std::vector<std::string> {
            "Olaf[1] \u00B7 online                   Today 10:42 [menu][2]",
            " Re: Tomatoes",
            " Hello there, see http://other.example/page[3] for more",
            " [picture 1][4] [picture 2][5]",
            " Liked by Marta",
            "Marta[6] \u00B7 online, hidden          Today 10:42 [menu][7]",
        }))
        << shown;
    EXPECT_EQ(linesFrom(shown, "Ines", 1), (std::vector<std::string> { "Ines[8] \u00B7 offline                  Today 10:42 [menu][9]" }));
    EXPECT_EQ(linesFrom(shown, "Rui", 1), (std::vector<std::string> { "Rui[10]                           Today 10:42 [menu][11]" }))
        << "an unknown online value says nothing";
}

TEST_F(PostCellDrawerTest, TheMenuOpensTheBarWhoseButtonsReachTheScreen)
{
    auto screen = showPosts({ post(41, "Olaf", "First"), post(42, "Marta", "Second") });
    // Link numbers run down the frame: Olaf's name and menu are 1 and 2, Marta's name and menu are
    // 3 and 4.
    EXPECT_EQ(run("link 4"), "") << "the second post's menu";
    std::string shown = frame();
    // While the bar is open, the same number reads [close] in place of [menu].
    ASSERT_EQ(linesFrom(shown, "Marta", 3),
        (std::vector<std::string> {
            "Marta[3] \u00B7 online                 Today 10:42 [close][4]",
            " Second",
            " [ ] Select [Quote] [Edit] [Like] [Report] [Share]",
        }))
        << shown;

    EXPECT_EQ(run("press Quote"), "");
    EXPECT_EQ(run("press Share"), "");
    EXPECT_EQ(screen->calls, (std::vector<std::string> { "Quote 42", "Share 42" }));

    // Select reports a tick rather than a button name; it closes the bar and marks the post's
    // header with [x].
    EXPECT_EQ(run("press Select"), "");
    EXPECT_EQ(screen->calls.back(), "tick 42 on");
    shown = frame();
    EXPECT_EQ(shown.find("[Quote]"), std::string::npos) << "ticking closes the bar\n" << shown;
    EXPECT_NE(shown.find("[x] Marta"), std::string::npos) << shown;

    EXPECT_EQ(run("link 4"), "");
    EXPECT_NE(frame().find("[x] Select [Quote]"), std::string::npos);
    EXPECT_EQ(run("link 4"), "");
    // The second "link 4" closed the bar, so its buttons can no longer be pressed.
    EXPECT_EQ(run("press Quote"), "no button Quote here") << "the bar is closed again";
}

TEST_F(PostCellDrawerTest, TheNumbersOpenTheProfileAndTheAttachedPictures)
{
    navigator().map("lk://profile/(initWithUserID:)", [](const std::string& id, const kit::Value&) {
        return std::make_shared<cqtest::PageController>("profile " + id);
    });
    auto item = post(41, "Olaf", "First");
    item->setPostImages({ "http://forum.example/full1.jpg" });
    item->setPostImageThumbnails({ "http://forum.example/small1.jpg" });
    showPosts({ item });
    // With no link in the body, the picture follows the name and the menu, so it is number 3.
    ASSERT_NE(frame().find("[picture 1][3]"), std::string::npos) << frame();

    std::vector<std::string> pictures;
    // The tap object yields the full-size address, not the thumbnail's, as the expectation below
    // shows.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7", [&](const kit::Notification& n) {
        if (auto address = cq::LKThumbViewWithDefault::addressForTapObject(n.object))
            pictures.push_back(*address);
    });
    EXPECT_EQ(run("link 3"), "");
    EXPECT_EQ(pictures, (std::vector<std::string> { "http://forum.example/full1.jpg" }));

    EXPECT_EQ(run("link 1"), "");
    auto page = topScreen<cqtest::PageController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, "profile 12");
}

TEST_F(PostCellDrawerTest, APrivateMessageHasNoMenuAndAPosterWithoutIDNoNumber)
{
    auto message = post(41, "Olaf", "A private word");
    message->setIsPM(true);
    // Without a user ID the name gets no number; a private message has no menu, so the frame has
    // no links at all.
    message->setPostUserID(std::nullopt);
    showPosts({ message });
    const std::string shown = frame();
    EXPECT_EQ(shown.find("[menu]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Olaf \u00B7 online"), std::string::npos) << shown;
    EXPECT_EQ(run("link 1"), "no links here");
}

}
