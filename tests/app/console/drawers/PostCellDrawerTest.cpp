#include "app/ConsoleFixture.h"

#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"

#include "core/DataManager.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/TableViewController.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItem.h"
#include "styledtext/LKStyledText.h"
#include "core/LKTableView.h"
#include "support/PostBodyScreen.h"
#include "support/TestPictures.h"
#include "support/PostRows.h"

#include "kit/ui/Display.h"

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        presenter_->setColumns(60);
        cq::LKTableView::install();
        auto& hub = cq::DataManager::sharedDataManager();
        hub.setForumPlatform("phpbb30");
        hub.setForumVersion("1.2.1");
        hub.setLoggedIn(true);
    }

    std::shared_ptr<PostTableItem> post(int postID, const std::string& poster, const std::string& body)
    {
        auto item = PostTableItem::itemWithText("", LKStyledText::textWithURLs(body), poster, kit::Value(12), "Today 10:42",
            kit::Value(1), "http://forum.example/avatar/12.png", {}, {}, postID);
        item->setSeed(7);
        item->setCanPost(true);
        item->setCanLike(true);
        item->setUserOnline(1);
        return item;
    }

    std::shared_ptr<PostsScreen> showPosts(std::vector<std::shared_ptr<kit::Object>> items)
    {
        auto screen = std::make_shared<PostsScreen>();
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
        line = line.substr(std::min<std::size_t>(4, line.size()));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The lines from the one that starts with `first`, `count` of them.
std::vector<std::string> linesFrom(const std::string& frame, const std::string& first, std::size_t count)
{
    const auto all = rowLines(frame);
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
    EXPECT_EQ(run("link 4"), "") << "the second post's menu";
    std::string shown = frame();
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

    EXPECT_EQ(run("press Select"), "");
    EXPECT_EQ(screen->calls.back(), "tick 42 on");
    shown = frame();
    EXPECT_EQ(shown.find("[Quote]"), std::string::npos) << "ticking closes the bar\n" << shown;
    EXPECT_NE(shown.find("[x] Marta"), std::string::npos) << shown;

    EXPECT_EQ(run("link 4"), "");
    EXPECT_NE(frame().find("[x] Select [Quote]"), std::string::npos);
    EXPECT_EQ(run("link 4"), "");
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
    ASSERT_NE(frame().find("[picture 1][3]"), std::string::npos) << frame();

    std::vector<std::string> pictures;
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
    message->setPostUserID(std::nullopt);
    showPosts({ message });
    const std::string shown = frame();
    EXPECT_EQ(shown.find("[menu]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Olaf \u00B7 online"), std::string::npos) << shown;
    EXPECT_EQ(run("link 1"), "no links here");
}

// A post with a photo between its lines, as the photo threads have them.
class PostPictureTest : public PostCellDrawerTest {
protected:
    void SetUp() override
    {
        PostCellDrawerTest::SetUp();
        console::PictureCanvases::shared().clear();
        console::PictureModes::setCurrent({ console::PictureOutput::Symbols, console::PictureColours::Palette });
        // Smaller than the post says: drawn no larger than its pixels fill.
        transport().replyToURL(kPhoto, cqtest::FakeReply::text(cqtest::sunsetPng(160, 100), "image/png"));
    }
    void TearDown() override
    {
        console::PictureModes::setCurrent({});
        console::PictureModes::setInlinePictures(true);
        console::PictureCanvases::shared().clear();
        PostCellDrawerTest::TearDown();
    }

    void showPhotoPost()
    {
        auto item = PostTableItem::itemWithText("",
            LKStyledText::textFromXHTML(R"(Mine:<br/><img src=")" + kPhoto + R"(" width="320" height="200"/><br/>From the harbour wall.)",
                true, true, 7, {}, {}, {}, {}),
            "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), "http://forum.example/avatar/12.png", {}, {}, 41);
        item->setSeed(7);
        showPosts({ item });
    }

    // The body's lines, and where the line under the picture and the text after it are.
    struct Shown {
        std::vector<console::TextLine> lines;
        int caption = -1;
        int after = -1;
        int symbolRows = 0;
        int namedRows = 0;
    };
    Shown shown(const console::Frame& frame)
    {
        Shown out { frame.body };
        for (int i = 0; i < static_cast<int>(out.lines.size()); ++i) {
            const auto& line = out.lines[static_cast<std::size_t>(i)];
            const std::string text = line.plain();
            if (text.find("] sunset.png") != std::string::npos)
                out.caption = i;
            if (text.find("From the harbour wall.") != std::string::npos)
                out.after = i;
            const bool symbols = std::any_of(line.spans().begin(), line.spans().end(), [](const auto& span) { return span.attr.symbols != nullptr; });
            out.symbolRows += symbols;
            out.namedRows += !symbols && text.find("sunset.png") != std::string::npos && out.caption != i;
        }
        return out;
    }

    static inline const std::string kPhoto = "http://forum.example/images/sunset.png";
};

TEST_F(PostPictureTest, APictureKeepsItsBoxWithItsNameUntilItArrivesThenIsDrawnWithoutAKey)
{
    presenter_->setColumns(80);
    presenter_->setViewportHeight(18);
    transport().setHolding(true);
    showPhotoPost();
    const Shown waiting = shown(presenter_->render());
    ASSERT_GT(waiting.caption, 0) << presenter_->frame().text();
    EXPECT_EQ(waiting.namedRows, 1) << "its name in its box\n" << presenter_->frame().text();
    EXPECT_EQ(waiting.symbolRows, 0);
    EXPECT_EQ(waiting.after, waiting.caption + 1) << "the text goes on under the picture";

    // The picture's arrival, then its canvas made on a worker, each mark the
    // display: the loop draws again without a key.
    kit::Display::take();
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the picture's arrival";
    presenter_->render();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the canvas's arrival";
    const Shown drawn = shown(presenter_->render());
    EXPECT_GE(drawn.symbolRows, 5) << presenter_->frame().text();
    EXPECT_EQ(drawn.namedRows, 0);
    EXPECT_EQ(drawn.caption, waiting.caption) << "nothing moves when it arrives";
    EXPECT_EQ(drawn.after, waiting.after);
    EXPECT_EQ(drawn.lines.size(), waiting.lines.size());

    // Its rows are drawn in the picture's colours where the screen shows them.
    const auto row = std::find_if(drawn.lines.begin(), drawn.lines.end(), [](const console::TextLine& line) { return line.holdsSymbols(); });
    ASSERT_NE(row, drawn.lines.end());
    const auto cells = row->expanded();
    EXPECT_TRUE(std::any_of(cells.spans().begin(), cells.spans().end(), [](const auto& span) { return span.attr.background.has_value(); }));
    EXPECT_EQ(cells.width(), row->width());

    // Drawn again unchanged: nothing is made again.
    presenter_->render();
    EXPECT_EQ(console::PictureCanvases::shared().makingCount(), 0);

    // Its number opens it, as before.
    std::vector<std::string> opened;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7",
        [&](const kit::Notification& n) { opened.push_back(n.object.stringValue()); });
    ASSERT_NE(presenter_->frame().text().find("[3] sunset.png"), std::string::npos) << presenter_->frame().text();
    EXPECT_EQ(run("link 3"), "");
    EXPECT_EQ(opened, (std::vector<std::string> { kPhoto }));
}

TEST_F(PostPictureTest, AThumbnailSmallerThanItsBoxIsDrawnFromItsFullPicture)
{
    // The forum's thumbnail is 40 x 25 pixels, a couple of cells.
    const std::string thumbnail = "http://forum.example/colloquo/image.php?w=40&url=sunset.png";
    std::vector<std::uint8_t> rgba(40 * 25 * 4, 200);
    transport().replyToURL(thumbnail, cqtest::FakeReply::text(sample::PngWriter::encode(40, 25, rgba), "image/png"));
    const kit::Value images(kit::Array { kit::Dictionary { { "img", kPhoto }, { "tmb", thumbnail } } });
    auto item = PostTableItem::itemWithText("",
        LKStyledText::textFromXHTML(R"(Mine:<br/><img src=")" + kPhoto + R"(" width="320" height="200"/>)", true, true, 7, images, {}, {}, {}),
        "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), "http://forum.example/avatar/12.png", {}, {}, 41);
    item->setSeed(7);
    presenter_->setColumns(80);
    showPosts({ item });
    for (int i = 0; i < 4; ++i) {
        runUntilIdle();
        presenter_->render();
    }
    EXPECT_GE(shown(presenter_->render()).symbolRows, 5) << presenter_->frame().text();
    const auto& requests = transport().requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.url == kPhoto; }), 1) << "fetched once";
}

TEST_F(PostPictureTest, AnAttachedPictureIsDrawnInABoxThatKeepsItsRowsAboveItsNumber)
{
    auto item = post(41, "Olaf", "From the harbour wall.");
    item->setPostImages({ kPhoto });
    item->setPostImageThumbnails({ "http://forum.example/colloquo/image.php?w=80&url=sunset.png" });
    presenter_->setColumns(80);
    presenter_->setViewportHeight(18);
    transport().setHolding(true);
    showPosts({ item });
    auto numberLine = [](const Shown& s) {
        for (int i = 0; i < static_cast<int>(s.lines.size()); ++i)
            if (s.lines[static_cast<std::size_t>(i)].plain().find("[picture 1][3] sunset.png") != std::string::npos)
                return i;
        return -1;
    };
    const Shown waiting = shown(presenter_->render());
    const int number = numberLine(waiting);
    ASSERT_GT(number, 0) << presenter_->frame().text();
    EXPECT_EQ(waiting.namedRows, 1) << "its name in its box\n" << presenter_->frame().text();
    EXPECT_EQ(waiting.symbolRows, 0);

    transport().releaseAllHeld();
    for (int i = 0; i < 4; ++i) {
        runUntilIdle();
        presenter_->render();
    }
    const Shown drawn = shown(presenter_->render());
    EXPECT_GE(drawn.symbolRows, 4) << presenter_->frame().text();
    EXPECT_EQ(numberLine(drawn), number) << "nothing moves when it arrives";
    EXPECT_EQ(drawn.lines.size(), waiting.lines.size());

    // Its number opens it among its post's pictures, as before.
    std::vector<std::string> opened;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7", [&](const kit::Notification& n) {
        if (auto address = cq::LKThumbViewWithDefault::addressForTapObject(n.object))
            opened.push_back(*address);
    });
    EXPECT_EQ(run("link 3"), "");
    EXPECT_EQ(opened, (std::vector<std::string> { kPhoto }));

    // Turned off, it is its number on one line again.
    console::PictureModes::setInlinePictures(false);
    const std::string text = frame();
    EXPECT_EQ(linesFrom(text, " From the harbour wall.", 2),
        (std::vector<std::string> { " From the harbour wall.", " [picture 1][3]" }))
        << text;
}

TEST_F(PostPictureTest, TheSwitchAndLineModeNameThePictureOnOneLine)
{
    presenter_->setColumns(80);
    showPhotoPost();
    for (int i = 0; i < 3; ++i) {
        runUntilIdle();
        presenter_->render();
    }
    ASSERT_GT(shown(presenter_->render()).symbolRows, 0) << presenter_->frame().text();

    struct Case {
        const char* what;
        bool inlinePictures;
        console::PictureOutput output;
    };
    const Case cases[] = {
        { "pictures in posts turned off", false, console::PictureOutput::Symbols },
        { "line mode or TERM=dumb", true, console::PictureOutput::Name },
    };
    for (const auto& c : cases) {
        console::PictureModes::setInlinePictures(c.inlinePictures);
        console::PictureModes::setCurrent({ c.output, console::PictureColours::Palette });
        const std::string text = frame();
        EXPECT_EQ(linesFrom(text, " Mine:", 4),
            (std::vector<std::string> { " Mine:", "", " [image: sunset.png][3]", " From the harbour wall." }))
            << c.what << "\n" << text;
        EXPECT_EQ(shown(presenter_->frame()).symbolRows, 0) << c.what;
    }
}

}
