/*
 * Tests how the console draws forum post rows and the pictures in them. PostCellDrawerTest shows
 * PostTableItem rows on a PostsScreen opened through the navigator, with the shared data manager
 * set to a logged-in phpbb30 forum. PostPictureTest adds a faked photo reply and a symbol picture
 * mode, so a picture can be followed from a box that names it to drawn symbol rows.
 * ManyPicturesTest turns off the image cache and scrolls through posts with many photos. Tests
 * compare body lines and run console commands. They also count transport requests, display
 * requests and layouts to check what is fetched and drawn again.
 */
#include "app/ConsoleFixture.h"

#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/text/LaidTexts.h"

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
#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using cq::LKStyledText;
using cq::PostTableItem;

// A list of posts that records what their button bars asked of it.
class PostsScreen : public kit::TableViewController, public cqtest::RecordingPostTarget {
public:
    // Variable heights let each post row take as many lines as its header, body, pictures and bar
    // need.
    PostsScreen() { setVariableHeightRows(true); }

    void show(std::vector<std::shared_ptr<kit::Object>> items)
    {
        // Only PostTableItem objects get this screen as their target, so their button presses
        // arrive in the calls list that RecordingPostTarget keeps. shared_from_this needs the
        // screen to be owned by a shared_ptr already, as showPosts makes it.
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

    // Every helper post has poster ID 12 (link 1 opens "profile 12"), the date "Today 10:42", an
    // avatar and the given postID. Its online value is 1. Seed 7 matches the
    // "imageThumbnailClicked-7" notifications the tests observe. canPost and canLike put Quote,
    // Edit and Like in the bar.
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
        // The screen is mapped to an address and opened like any page, and the lambda hands back
        // the same screen each time.
        navigator().map("lk://posts", [screen](const std::string&, const kit::Value&) { return screen; });
        open("lk://posts");
        // Items are shown only once the screen is open.
        screen->show(std::move(items));
        // Lets pending work settle so the frame read next is complete.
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
        // The first four characters of a line are the row gutter. A shorter line becomes empty
        // instead of making substr throw.
        line = line.substr(std::min<std::size_t>(4, line.size()));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.push_back(line);
        // A frame ending in '\n' adds no empty last line, because start then equals the size and
        // the loop stops; blank lines inside the frame are kept.
        start = end + 1;
    }
    return out;
}

// The lines from the one that starts with `first`, `count` of them.
std::vector<std::string> linesFrom(const std::string& frame, const std::string& first, std::size_t count)
{
    // Returns up to count lines from the first one starting with first. It returns fewer at the
    // frame's end and none if no line matches.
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
    // Online values as drawn below: 1 gives "online", 2 "online, hidden", 0 "offline", and 3 adds
    // nothing.
    auto hidden = post(42, "Marta", "Second post");
    hidden->setUserOnline(2);
    auto away = post(43, "Ines", "Third post");
    away->setUserOnline(0);
    auto unknown = post(44, "Rui", "Fourth post");
    unknown->setUserOnline(3);
    showPosts({ first, hidden, away, unknown });

    const std::string shown = frame();
    // Bracketed numbers run through the frame in order. The first poster's name is [1], the menu
    // [2], the body's link [3] and the two pictures [4] and [5]; the second poster's name is [6].
    // Body lines are indented by one space.
    EXPECT_EQ(linesFrom(shown, "Olaf", 6),
        (std::vector<std::string> {
            "Olaf[1] \u00B7 online                   Today 10:42 [menu][2]",
            " Re: Tomatoes",
            " Hello there, see http://other.example/page[3] for more",
            " [picture 1][4] full1.jpg [picture 2][5] full2.jpg",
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
    // Link 4 is the second post's [menu], since the first post takes 1 and 2 and the second
    // poster's name takes 3.
    EXPECT_EQ(run("link 4"), "") << "the second post's menu";
    std::string shown = frame();
    // Once open, the menu reads [close] under the same number, and a bar of buttons follows the
    // body.
    ASSERT_EQ(linesFrom(shown, "Marta", 3),
        (std::vector<std::string> {
            "Marta[3] \u00B7 online                 Today 10:42 [close][4]",
            " Second",
            " [ ] Select [Quote] [Edit] [Like] [Report] [Share]",
        }))
        << shown;

    EXPECT_EQ(run("press Quote"), "");
    EXPECT_EQ(run("press Share"), "");
    // Each press reaches the screen as the button's name and the post's ID, 42.
    EXPECT_EQ(screen->calls, (std::vector<std::string> { "Quote 42", "Share 42" }));

    // Select ticks the post, closes the bar and puts [x] before the poster's name.
    EXPECT_EQ(run("press Select"), "");
    EXPECT_EQ(screen->calls.back(), "tick 42 on");
    shown = frame();
    EXPECT_EQ(shown.find("[Quote]"), std::string::npos) << "ticking closes the bar\n" << shown;
    EXPECT_NE(shown.find("[x] Marta"), std::string::npos) << shown;

    // Reopening shows the tick kept in the bar. A second link 4 closes the bar, after which Quote
    // is no longer a button.
    EXPECT_EQ(run("link 4"), "");
    EXPECT_NE(frame().find("[x] Select [Quote]"), std::string::npos);
    EXPECT_EQ(run("link 4"), "");
    EXPECT_EQ(run("press Quote"), "no button Quote here") << "the bar is closed again";
}

TEST_F(PostCellDrawerTest, TheNumbersOpenTheProfileAndTheAttachedPictures)
{
    // The profile route passes the user ID to the page, so link 1 should land on "profile 12".
    navigator().map("lk://profile/(initWithUserID:)", [](const std::string& id, const kit::Value&) {
        return std::make_shared<cqtest::PageController>("profile " + id);
    });
    auto item = post(41, "Olaf", "First");
    item->setPostImages({ "http://forum.example/full1.jpg" });
    item->setPostImageThumbnails({ "http://forum.example/small1.jpg" });
    showPosts({ item });
    // The picture is [3], after the name and the menu.
    ASSERT_NE(frame().find("[picture 1][3]"), std::string::npos) << frame();

    std::vector<std::string> pictures;
    // Picture taps arrive as a notification named with the post's seed. The full picture's address
    // is read from the notification's object.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7", [&](const kit::Notification& n) {
        if (auto address = cq::LKThumbViewWithDefault::addressForTapObject(n.object))
            pictures.push_back(*address);
    });
    // Link 3 gives the full picture's address, not the thumbnail's.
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
    // With no user ID the name gets no number, and a private message has no menu, so the frame has
    // no links at all.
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
        // Canvases are cleared before and after each test so that pictures drawn in one test do
        // not carry into the next.
        console::PictureCanvases::shared().clear();
        // Symbols with palette colours make a drawn picture show as lines that hold symbol spans.
        console::PictureModes::setCurrent({ console::PictureOutput::Symbols, console::PictureColours::Palette });
        // Smaller than the post says: drawn no larger than its pixels fill.
        transport().replyToURL(kPhoto, cqtest::FakeReply::text(cqtest::sunsetPng(160, 100), "image/png"));
    }
    void TearDown() override
    {
        // Restores the default modes and turns inline pictures back on, since some tests turn them
        // off.
        console::PictureModes::setCurrent({});
        console::PictureModes::setInlinePictures(true);
        console::PictureCanvases::shared().clear();
        PostCellDrawerTest::TearDown();
    }

    void showPhotoPost()
    {
        // A line of text, the photo declared as 320 x 200, then more text, so tests can see
        // whether the text after the picture moves.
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
        // caption is the line holding "] sunset.png", the picture's numbered name, and after is
        // the line with the closing text. Each stays -1 if absent.
        int caption = -1;
        int after = -1;
        // symbolRows counts lines with any symbol span. namedRows counts the other lines that name
        // sunset.png and are not the caption line, which is how a waiting box shows its picture.
        int symbolRows = 0;
        int namedRows = 0;
    };
    Shown shown(const console::Frame& frame)
    {
        Shown out { frame.body };
        // A later match replaces an earlier one, so caption and after hold the last matching
        // lines.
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
    // Held replies wait until released, so the first frame shows the box before the picture comes.
    transport().setHolding(true);
    showPhotoPost();
    const Shown waiting = shown(presenter_->render());
    ASSERT_GT(waiting.caption, 0) << presenter_->frame().text();
    EXPECT_EQ(waiting.namedRows, 1) << "its name in its box\n" << presenter_->frame().text();
    EXPECT_EQ(waiting.symbolRows, 0);
    // The closing text sits on the line right after the caption, both while waiting and once
    // drawn.
    EXPECT_EQ(waiting.after, waiting.caption + 1) << "the text goes on under the picture";

    // The picture's arrival, then its canvas made on a worker, each mark the
    // display: the loop draws again without a key.
    kit::Display::take();
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the picture's arrival";
    // Rendering after the arrival is what starts the canvas, and runUntilIdle lets it finish.
    presenter_->render();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the canvas's arrival";
    const Shown drawn = shown(presenter_->render());
    // The box now holds at least five symbol rows, while caption, text and line count match the
    // waiting frame.
    EXPECT_GE(drawn.symbolRows, 5) << presenter_->frame().text();
    EXPECT_EQ(drawn.namedRows, 0);
    EXPECT_EQ(drawn.caption, waiting.caption) << "nothing moves when it arrives";
    EXPECT_EQ(drawn.after, waiting.after);
    EXPECT_EQ(drawn.lines.size(), waiting.lines.size());

    // Its rows are drawn in the picture's colours where the screen shows them.
    const auto row = std::find_if(drawn.lines.begin(), drawn.lines.end(), [](const console::TextLine& line) { return line.holdsSymbols(); });
    ASSERT_NE(row, drawn.lines.end());
    // expanded() gives the row's cells. Their width must equal the row's, and at least one cell
    // must carry a background colour.
    const auto cells = row->expanded();
    EXPECT_TRUE(std::any_of(cells.spans().begin(), cells.spans().end(), [](const auto& span) { return span.attr.background.has_value(); }));
    EXPECT_EQ(cells.width(), row->width());

    // Drawn again unchanged: nothing is made again.
    presenter_->render();
    // No canvas is being made after the unchanged redraw.
    EXPECT_EQ(console::PictureCanvases::shared().makingCount(), 0);

    // Its number opens it, as before.
    std::vector<std::string> opened;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7",
        [&](const kit::Notification& n) { opened.push_back(n.object.stringValue()); });
    // The picture is [3], after the name [1] and the menu [2].
    ASSERT_NE(presenter_->frame().text().find("[3] sunset.png"), std::string::npos) << presenter_->frame().text();
    EXPECT_EQ(run("link 3"), "");
    EXPECT_EQ(opened, (std::vector<std::string> { kPhoto }));
}

TEST_F(PostPictureTest, AThumbnailSmallerThanItsBoxIsDrawnFromItsFullPicture)
{
    // The forum's thumbnail is 40 x 25 pixels, a couple of cells.
    const std::string thumbnail = "http://forum.example/colloquo/image.php?w=40&url=sunset.png";
    // 40 x 25 pixels of RGBA, 4 bytes each, all set to 200, so the image is one flat colour.
    std::vector<std::uint8_t> rgba(40 * 25 * 4, 200);
    transport().replyToURL(thumbnail, cqtest::FakeReply::text(sample::PngWriter::encode(40, 25, rgba), "image/png"));
    // Each entry pairs a full picture ("img") with its thumbnail ("tmb") for the post's text.
    const kit::Value images(kit::Array { kit::Dictionary { { "img", kPhoto }, { "tmb", thumbnail } } });
    auto item = PostTableItem::itemWithText("",
        LKStyledText::textFromXHTML(R"(Mine:<br/><img src=")" + kPhoto + R"(" width="320" height="200"/>)", true, true, 7, images, {}, {}, {}),
        "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), "http://forum.example/avatar/12.png", {}, {}, 41);
    item->setSeed(7);
    presenter_->setColumns(80);
    showPosts({ item });
    // Several rounds of idle and render let each reply arrive in turn and be drawn.
    for (int i = 0; i < 4; ++i) {
        runUntilIdle();
        presenter_->render();
    }
    EXPECT_GE(shown(presenter_->render()).symbolRows, 5) << presenter_->frame().text();
    const auto& requests = transport().requests();
    // The full picture is asked for exactly once across all these rounds.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.url == kPhoto; }), 1) << "fetched once";
}

TEST_F(PostPictureTest, AFullPictureThatFailedIsAskedForAgainWhenItsBoxComesBackAWhileLaterAndAtOnceOnRefresh)
{
    // The forum's thumbnail is a couple of cells; the full picture fails
    // once (the forum was busy), then comes.
    const std::string thumbnail = "http://forum.example/colloquo/image.php?w=40&url=sunset.png";
    std::vector<std::uint8_t> rgba(40 * 25 * 4, 200);
    transport().replyToURL(thumbnail, cqtest::FakeReply::text(sample::PngWriter::encode(40, 25, rgba), "image/png"));
    presenter_->setColumns(80);
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            runUntilIdle();
            presenter_->render();
        }
        return shown(presenter_->render()).symbolRows;
    };
    // One run brings the box back by leaving and returning, the other uses the refresh command.
    // The queries differ so the two runs share no fetch.
    for (const bool refresh : { false, true }) {
        SCOPED_TRACE(refresh ? "refreshed" : "its box comes back");
        const std::string full = kPhoto + (refresh ? "?refresh" : "?back");
        // Two replies are queued for one address: the test expects the first request to fail with
        // 503 and the second to get the picture.
        transport().replyToURL(full, cqtest::FakeReply::text("Service Unavailable", "text/plain", 503));
        transport().replyToURL(full, cqtest::FakeReply::text(cqtest::sunsetPng(160, 100), "image/png"));
        auto photoPost = [&] {
            const kit::Value images(kit::Array { kit::Dictionary { { "img", full }, { "tmb", thumbnail } } });
            auto item = PostTableItem::itemWithText("",
                LKStyledText::textFromXHTML(R"(Mine:<br/><img src=")" + full + R"(" width="320" height="200"/>)", true, true, 7, images, {}, {}, {}),
                "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), {}, {}, {}, 41);
            item->setSeed(7);
            return item;
        };
        auto fetches = [&] {
            const auto& requests = transport().requests();
            return std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.url == full; });
        };
        auto leaveAndComeBack = [&] {
            showPosts({ post(50, "Ann", "Elsewhere.") });
            settle();
            showPosts({ photoPost() });
        };
        showPosts({ photoPost() });
        // Fewer than five symbol rows means only the small thumbnail is drawn.
        EXPECT_LT(settle(), 5) << "the thumbnail stands in\n" << presenter_->frame().text();
        ASSERT_EQ(fetches(), 1);
        // A short time later, leaving and coming back must not ask again.
        advance(1);
        leaveAndComeBack();
        settle();
        EXPECT_EQ(fetches(), 1) << "not each time a page is turned past it";
        // Much later, with the box on screen the whole time, there is still no new fetch.
        advance(30);
        settle();
        EXPECT_EQ(fetches(), 1) << "not while its box stays on screen";
        // Only now does leaving and returning, or a refresh, ask a second time.
        if (refresh)
            EXPECT_EQ(run("refresh"), "");
        else
            leaveAndComeBack();
        EXPECT_GE(settle(), 5) << "drawn from its full picture\n" << presenter_->frame().text();
        EXPECT_EQ(fetches(), 2);
    }
}

TEST_F(PostPictureTest, AThumbnailOfAnotherShapeThanItsBoxGivesWayToTheFullPicture)
{
    // The forum cuts its thumbnails square; the photo is 4:3, as its box.
    const std::string thumbnail = "http://forum.example/colloquo/image.php?w=160&h=160&url=dusk.png";
    const std::string full = "http://forum.example/images/dusk.png";
    const std::string plain = "http://forum.example/images/street.png";
    // The thumbnail is square at 160 x 160. The full and plain pictures are both 320 x 240, the
    // box's shape.
    transport().replyToURL(thumbnail, cqtest::FakeReply::text(cqtest::sunsetPng(160, 160), "image/png"));
    transport().replyToURL(full, cqtest::FakeReply::text(cqtest::sunsetPng(320, 240), "image/png"));
    transport().replyToURL(plain, cqtest::FakeReply::text(cqtest::sunsetPng(320, 240), "image/png"));
    // Photos of any size, as the application lets them at launch.
    kit::ImageLoader::shared()->setMaxContentLength(0);
    const kit::Value images(kit::Array { kit::Dictionary { { "img", full }, { "tmb", thumbnail } } });
    auto photo = [&](int id, const std::string& address, const kit::Value& mapped) {
        auto item = PostTableItem::itemWithText("",
            LKStyledText::textFromXHTML(R"(<img src=")" + address + R"(" width="320" height="240"/>)", true, true, 7, mapped, {}, {}, {}),
            "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), {}, {}, {}, id);
        item->setSeed(7);
        return item;
    };
    presenter_->setColumns(80);
    presenter_->setViewportHeight(18);
    // Post 41 pairs its photo with the square thumbnail, and post 42 shows a picture of the same
    // size with none.
    showPosts({ photo(41, full, images), photo(42, plain, {}) });
    for (int i = 0; i < 5; ++i) {
        runUntilIdle();
        presenter_->render();
    }
    // Each picture's rows and widest row, by the post they are in.
    std::map<int, std::pair<int, int>> drawn;
    // post counts header lines, so each picture's rows are filed under 1 or 2 by the post above
    // them.
    int post = 0;
    for (const auto& line : presenter_->render().body) {
        const std::string text = line.plain();
        if (text.find("Olaf") != std::string::npos)
            ++post;
        if (line.holdsSymbols()) {
            drawn[post].first += 1;
            // first counts symbol rows; second keeps the widest of them, with trailing blanks
            // dropped.
            drawn[post].second = std::max(drawn[post].second, line.expanded().trimmedRight().width());
        }
    }
    ASSERT_EQ(drawn.size(), 2u) << presenter_->frame().text();
    // Equal rows and widths mean post 41's picture was drawn at its box's shape, like post 42's.
    EXPECT_EQ(drawn[1], drawn[2]) << "drawn as the same photo given plainly\n" << presenter_->frame().text();
}

TEST_F(PostPictureTest, ABoxWhoseThumbnailFailedWaitsForItsFullPictureAndSaysNotAvailableOnlyWhenNeitherComes)
{
    const std::string thumbnail = "http://forum.example/colloquo/image.php?w=160&url=sunset.png";
    const std::string gone = "http://forum.example/images/gone.png";
    // Both the thumbnail and the "gone" address answer 404.
    transport().replyToURL(thumbnail, cqtest::FakeReply::text("Not Found", "text/plain", 404));
    transport().replyToURL(gone, cqtest::FakeReply::text("Not Found", "text/plain", 404));
    // Once with kPhoto, which has a picture reply from SetUp, and once with an address that fails.
    for (const bool fullComes : { true, false }) {
        SCOPED_TRACE(fullComes ? "the full picture comes" : "neither comes");
        const std::string full = fullComes ? kPhoto : gone;
        const kit::Value images(kit::Array { kit::Dictionary { { "img", full }, { "tmb", thumbnail } } });
        auto item = PostTableItem::itemWithText("",
            LKStyledText::textFromXHTML(R"(Mine:<br/><img src=")" + full + R"(" width="320" height="200"/>)", true, true, 7, images, {}, {}, {}),
            "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), {}, {}, {}, 41);
        item->setSeed(7);
        presenter_->setColumns(80);
        transport().setHolding(true);
        showPosts({ item });
        presenter_->render();
        runUntilIdle();
        // The thumbnail's failure comes first; the full picture is still on its way.
        ASSERT_EQ(transport().releaseHeld(1), 1u);
        runUntilIdle();
        std::string text = presenter_->render().text();
        // After the thumbnail fails, the box still names its full picture and does not yet say
        // "not available".
        EXPECT_NE(text.find(fullComes ? "sunset.png" : "gone.png"), std::string::npos) << text;
        EXPECT_EQ(text.find("not available"), std::string::npos) << text;

        transport().setHolding(false);
        transport().releaseAllHeld();
        for (int i = 0; i < 4; ++i) {
            runUntilIdle();
            presenter_->render();
        }
        text = presenter_->render().text();
        // "not available" appears only when neither picture comes; otherwise the box is drawn in
        // symbols.
        EXPECT_EQ(text.find("not available") != std::string::npos, !fullComes) << text;
        EXPECT_EQ(shown(presenter_->frame()).symbolRows > 0, fullComes) << text;
    }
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
    // Finds the line with the picture's number and name, [3] after the name and the menu, or -1 if
    // it is absent.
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
    // At least four symbol rows, drawn above the unmoved number line.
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
    // With inline pictures off, the number and name follow the body's text directly.
    EXPECT_EQ(linesFrom(text, " From the harbour wall.", 2),
        (std::vector<std::string> { " From the harbour wall.", " [picture 1][3] sunset.png" }))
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

    // Turning inline pictures off and the Name output each put the picture back as "[image:
    // sunset.png][3]" on its own line, with no symbol rows.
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
        EXPECT_EQ(linesFrom(text, " Mine:", 3),
            (std::vector<std::string> { " Mine:", " [image: sunset.png][3]", " From the harbour wall." }))
            << c.what << "\n" << text;
        EXPECT_EQ(shown(presenter_->frame()).symbolRows, 0) << c.what;
    }
}

// Posts of many photos as the plug-ins send them: each 1600 x 1200 in its
// markup, with a small thumbnail, the full picture behind it.
class ManyPicturesTest : public PostPictureTest {
protected:
    void SetUp() override
    {
        PostPictureTest::SetUp();
        // Fetched pictures are counted per test, so they are cleared before and after.
        console::FetchedPictures::shared().clear();
        // Nothing kept by the loader's cache: every ask reaches the forum.
        kit::ImageCache::shared().setMaxByteCount(0);
        kit::ImageCache::shared().setMaxDiskBytes(0);
        presenter_->setColumns(80);
        presenter_->setViewportHeight(kScreen);
    }
    void TearDown() override
    {
        console::FetchedPictures::shared().clear();
        PostPictureTest::TearDown();
    }

    // Photo n's full address and its thumbnail's differ only by the "-small" suffix.
    static std::string full(int n) { return "http://forum.example/photos/" + std::to_string(n) + ".png"; }
    static std::string thumbnail(int n) { return "http://forum.example/photos/" + std::to_string(n) + "-small.png"; }

    std::shared_ptr<PostTableItem> photoPost(int count)
    {
        std::string html = "Our trip:<br/>";
        kit::Array images;
        for (int n = 1; n <= count; ++n) {
            // Each photo is declared as 1600 x 1200 but served at 320 x 240, with a 32 x 24
            // thumbnail, and is followed by a "Day n" line.
            html += "<img src=\"" + full(n) + "\" width=\"1600\" height=\"1200\"/><br/>Day " + std::to_string(n) + "<br/>";
            images.push_back(kit::Dictionary { { "img", full(n) }, { "tmb", thumbnail(n) } });
            transport().replyToURL(full(n), cqtest::FakeReply::text(cqtest::sunsetPng(320, 240), "image/png"));
            transport().replyToURL(thumbnail(n), cqtest::FakeReply::text(cqtest::sunsetPng(32, 24), "image/png"));
        }
        auto item = PostTableItem::itemWithText("", LKStyledText::textFromXHTML(html, true, true, 7, kit::Value(images), {}, {}, {}),
            "Olaf", kit::Value(12), "Today 10:42", kit::Value(1), {}, {}, {}, 41);
        item->setSeed(7);
        return item;
    }

    // The screen showing the body from `top` as the console does, until
    // nothing more arrives; answers the frame.
    const console::Frame& settle(int top)
    {
        // Each round renders, shows the screen from top and lets work finish, for up to 40 rounds.
        // From the second round on, it stops as soon as no redraw was asked for; the first round's
        // request is not checked.
        for (int i = 0; i < 40; ++i) {
            presenter_->render();
            presenter_->showLines(top, kScreen);
            runUntilIdle();
            if (i > 0 && !kit::Display::take())
                break;
        }
        return presenter_->render();
    }

    std::map<std::string, int> fetches()
    {
        std::map<std::string, int> out;
        for (const auto& request : transport().requests())
            ++out[request.url];
        return out;
    }

    // Lines of [top, top + kScreen) still naming their picture in its box.
    static int waitingRows(const console::Frame& frame, int top)
    {
        int waiting = 0;
        for (int i = top; i < top + kScreen && i < static_cast<int>(frame.body.size()); ++i) {
            const auto& line = frame.body[static_cast<std::size_t>(i)];
            // A waiting box line has the box's side character and a ".png" name but no symbols.
            waiting += !line.holdsSymbols() && line.plain().find("\u2502") != std::string::npos && line.plain().find(".png") != std::string::npos;
        }
        return waiting;
    }

    // Thirty lines to a screen, the step that settle and waitingRows work in.
    static constexpr int kScreen = 30;
};

TEST_F(ManyPicturesTest, EachPictureIsFetchedOnceAsItsBoxComesNearAndAllAreDrawn)
{
    // Thirty and then a hundred photos, each run starting with no recorded requests and no fetched
    // pictures.
    for (const int count : { 30, 100 }) {
        SCOPED_TRACE(std::to_string(count) + " pictures");
        transport().clearRequests();
        console::FetchedPictures::shared().clear();
        showPosts({ photoPost(count) });

        // The first screen asks for the pictures on it and near it, not all.
        const auto& first = settle(0);
        const int lines = static_cast<int>(first.body.size());
        // The body is more than four screens tall, so most photos start off screen.
        ASSERT_GT(lines, 4 * kScreen) << first.text();
        const auto asked = fetches();
        const auto fulls = std::count_if(asked.begin(), asked.end(), [](const auto& f) { return !f.first.ends_with("-small.png"); });
        EXPECT_GE(fulls, 1);
        // At most ten full pictures are asked for from the first screen.
        EXPECT_LE(fulls, 10) << "those near the first screen only";
        EXPECT_EQ(waitingRows(first, 0), 0) << first.text();

        // Read to the end: every box that shows is drawn, each picture
        // fetched once, none cancelled.
        for (int top = kScreen; top < lines; top += kScreen) {
            const auto& frame = settle(top);
            EXPECT_EQ(waitingRows(frame, top), 0) << "at line " << top;
        }
        const auto all = fetches();
        for (int n = 1; n <= count; ++n) {
            // all is const, so count() is checked before at(), and an address never asked for
            // counts as 0.
            EXPECT_EQ(all.count(full(n)) ? all.at(full(n)) : 0, 1) << full(n);
            EXPECT_EQ(all.count(thumbnail(n)) ? all.at(thumbnail(n)) : 0, 1) << thumbnail(n);
        }
        EXPECT_EQ(transport().cancelledCount(), 0u);
        // FetchedPictures holds exactly one entry per photo.
        EXPECT_EQ(console::FetchedPictures::shared().count(), static_cast<std::size_t>(count));

        // Settled, drawing again fetches nothing and asks for no frame.
        const std::size_t before = transport().requests().size();
        for (int i = 0; i < 3; ++i) {
            presenter_->render();
            presenter_->showLines(lines - kScreen, kScreen);
            runUntilIdle();
        }
        EXPECT_EQ(transport().requests().size(), before);
        EXPECT_FALSE(kit::Display::take());
    }
}

TEST_F(PostPictureTest, APictureWithoutASizeKeepsAPlaceThenTakesItsOwnOnceAndTheCursorsPostStaysPut)
{
    // A wide upload, 320 x 50, given without a size.
    const std::string upload = "http://forum.example/uploads/pier.png";
    transport().replyToURL(upload, cqtest::FakeReply::text(cqtest::sunsetPng(320, 50), "image/png"));
    std::string before;
    // Twelve lines of text come before the picture, so its place follows them.
    for (int i = 1; i <= 12; ++i)
        before += "Line " + std::to_string(i) + " of the story.<br/>";
    auto story = PostTableItem::itemWithText("",
        LKStyledText::textFromXHTML(before + R"(<img src=")" + upload + R"("/><br/>The end.)", true, true, 7, {}, {}, {}, {}), "Olaf",
        kit::Value(12), "Today 10:42", kit::Value(1), {}, {}, {}, 41);
    story->setSeed(7);
    presenter_->setColumns(80);
    presenter_->setViewportHeight(16);
    transport().setHolding(true);
    showPosts({ post(40, "Ines", "First."), story, post(42, "Marta", "Lovely."), post(43, "Rui", before) });
    presenter_->render();
    // Row 3 is the post after the story, with "Lovely."; row 2, read by drawnRow(2) below, is the
    // story.
    ASSERT_EQ(console::ConsoleActions(*presenter_).lists().moveCursorTo(3), "");

    // Where the screen shows the cursor's post, scrolled as the console keeps it.
    console::BodyScroll scroll;
    auto screenLineOf = [&](const console::Frame& frame, const std::string& text) {
        // Lays the frame out on a 20-line screen, with scroll carried between calls as the console
        // keeps it.
        const auto lines = frame.compose(20, &scroll);
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            if (lines[static_cast<std::size_t>(i)].plain().find(text) != std::string::npos)
                return i;
        return -1;
    };
    auto storyLines = [](const console::Frame& frame) {
        const auto* row = frame.drawnRow(2);
        return row ? row->lineCount : -1;
    };

    const auto& waiting = presenter_->render();
    const int reserved = storyLines(waiting);
    const int cursorLine = screenLineOf(waiting, "Lovely.");
    ASSERT_GT(cursorLine, 0) << waiting.text();
    // While held, the story keeps at least 12 lines for its text and 8 for the picture.
    EXPECT_GE(reserved, 12 + 8) << "a photo's place, kept under the text\n" << waiting.text();

    transport().releaseAllHeld();
    std::set<int> heights;
    // In each of six rounds, the story's height is gathered and the cursor's post must stay on the
    // same screen line.
    for (int i = 0; i < 6; ++i) {
        runUntilIdle();
        const auto& frame = presenter_->render();
        heights.insert(storyLines(frame));
        EXPECT_EQ(screenLineOf(frame, "Lovely."), cursorLine) << frame.text();
    }
    // Every round after the release shows the same height, so the place changed once, when the
    // picture came.
    ASSERT_EQ(heights.size(), 1u) << "adjusted once, when the picture came";
    EXPECT_LT(*heights.begin(), reserved) << "a wide picture takes fewer rows than the place kept";
    const auto& drawn = presenter_->frame();
    EXPECT_TRUE(std::any_of(drawn.body.begin(), drawn.body.end(), [](const console::TextLine& line) { return line.holdsSymbols(); }))
        << drawn.text();
}

TEST_F(PostPictureTest, AnUnchangedRedrawLaysNothingOutAgain)
{
    presenter_->setColumns(80);
    showPhotoPost();
    for (int i = 0; i < 4; ++i) {
        runUntilIdle();
        presenter_->render();
    }
    auto& texts = console::LaidTexts::shared();
    // layoutCount counts layouts made. Two unchanged renders add none, width 70 lays out again,
    // and the next render at 70 adds none.
    const int laid = texts.layoutCount();
    presenter_->render();
    presenter_->render();
    EXPECT_EQ(texts.layoutCount(), laid);
    presenter_->setColumns(70);
    presenter_->render();
    EXPECT_GT(texts.layoutCount(), laid) << "a new width lays it out";
    const int narrow = texts.layoutCount();
    presenter_->render();
    EXPECT_EQ(texts.layoutCount(), narrow);
}

}
