/*
 * Drives post rows through a real table: the fixture fills a PostRows data source, reloads a
 * variable-height table and hands back the row 0 cell, so each test checks the cell as the table
 * built it. Row heights come from the static rowHeightForObject, which also lays out the item's
 * body; tests subtract a bare post's height so that only the grid, likes text or video is
 * measured. Bar buttons and the tick box report to a recording screen set as the item's action
 * target. Thumbnail taps go through the default notification center under a name carrying the
 * item's seed.
 */
#include "core/StyleSheetFixture.h"
#include "support/PostRows.h"

#include "kit/base/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableItemCell.h"
#include "styledtext/LKStyledText.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using cq::LKStyledText;
using cq::LKThumbViewWithDefault;
using cq::PostTableItem;
using cq::PostTableItemCell;

namespace {

using PostRows = cqtest::PostRows;
using RecordingScreen = cqtest::RecordingPostTarget;

// Gives count copies of text; pictures and thumbnails pair up by position, so tests build both
// lists with it.
std::vector<std::string> repeated(const std::string& text, int count) { return std::vector<std::string>(static_cast<std::size_t>(count), text); }

class PostTableItemCellTest : public StyleSheetFixture {
protected:
    void setAttachments(bool on)
    {
        kit::UserDefaults::standard().setObject("CQ_SHOW_ATTACHMENTS", on);
        // The hub reads preferences only when asked, so the changed default takes effect only
        // after this call.
        hub().readPreferences();
    }

    // A forum where every button of the bar may show.
    void signInToForum(const std::string& platform = "phpbb30", const std::string& version = "1.2.1")
    {
        // phpbb30 with plug-in 1.2.1 is the setup under which the bar test below sees Quote, Edit,
        // Like, Report and Share together.
        hub().setForumPlatform(platform);
        hub().setForumVersion(version);
        hub().setLoggedIn(true);
    }

    std::shared_ptr<PostTableItem> post(int postID = 42, const std::string& body = "Hello there")
    {
        // The user id is given as the text "12" and the edit right as 1, both converted by the
        // factory; postID defaults to 42.
        auto item = PostTableItem::itemWithText("Re: Tomatoes", LKStyledText::textWithURLs(body), "Olaf", kit::Value("12"),
            "Today 10:42", kit::Value(1), "http://forum.example/avatar/12.png", {}, {}, postID);
        // Seed 7 names the thumbnail notification "imageThumbnailClicked-7"; the action target
        // receives the bar's and tick box's calls.
        item->setSeed(7);
        item->setActionTarget(screen_);
        return item;
    }

    std::shared_ptr<PostTableItem> postWithPictures(int count)
    {
        auto item = post();
        item->setPostImages(repeated("http://forum.example/full.jpg", count));
        item->setPostImageThumbnails(repeated("http://forum.example/small.jpg", count));
        return item;
    }

    std::shared_ptr<PostTableItemCell> show(std::vector<std::shared_ptr<kit::Object>> items)
    {
        // Replacing the items and reloading rebuilds the rows; if row 0 is not a post, the cast
        // gives a null cell.
        source_->items() = std::move(items);
        table_->reloadData();
        return std::dynamic_pointer_cast<PostTableItemCell>(table_->cellForRowAtIndexPath({ 0, 0 }));
    }
    std::shared_ptr<PostTableItemCell> show(const std::shared_ptr<PostTableItem>& item) { return show(std::vector<std::shared_ptr<kit::Object>> { item }); }

    // Static, so it measures without making a cell; it also lays out the item's body, whose width
    // and height tests read afterwards.
    double height(const PostTableItem& item) { return PostTableItemCell::rowHeightForObject(*table_, item); }

    // The bar's buttons as "title x,y", the tick box left out.
    static std::vector<std::string> barButtons(const PostTableItemCell& cell)
    {
        std::vector<std::string> out;
        // With no bar open the list is empty rather than a failure.
        if (!cell.buttonBar())
            return out;
        for (const auto& view : cell.buttonBar()->subviews()) {
            auto button = std::dynamic_pointer_cast<kit::Button>(view);
            // The tick box is left out by its thumbnail type, even if it also passes as a Button.
            if (!button || std::dynamic_pointer_cast<LKThumbViewWithDefault>(view))
                continue;
            // Coordinates are truncated to ints, so "Quote 235,10" means x 235, y 10 within the
            // bar.
            out.push_back(button->currentTitle() + " " + std::to_string(static_cast<int>(button->frame().x)) + ","
                + std::to_string(static_cast<int>(button->frame().y)));
        }
        return out;
    }

    static std::shared_ptr<kit::Button> barButton(const PostTableItemCell& cell, const std::string& title)
    {
        // Returns the first match; the bar must be open, since a null bar is dereferenced.
        for (const auto& view : cell.buttonBar()->subviews())
            if (auto button = std::dynamic_pointer_cast<kit::Button>(view); button && button->currentTitle() == title)
                return button;
        return nullptr;
    }

    static std::shared_ptr<LKThumbViewWithDefault> tickBox(const PostTableItemCell& cell)
    {
        // Relies on the tick box being the bar's first subview; at() throws if the bar has none.
        return std::dynamic_pointer_cast<LKThumbViewWithDefault>(cell.buttonBar()->subviews().at(0));
    }

    // Declared before table_ so that the table's initializer below can read source_; a test may
    // reset screen_ to drop the fixture's reference.
    std::shared_ptr<RecordingScreen> screen_ = std::make_shared<RecordingScreen>();
    std::shared_ptr<PostRows> source_ = std::make_shared<PostRows>();
    std::shared_ptr<kit::TableView> table_ = [this] {
        auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 0 });
        // Rows take their heights from rowHeightForObject rather than from one fixed value.
        table->setVariableHeightRows(true);
        table->setDataSource(source_);
        return table;
    }();
};

TEST_F(PostTableItemCellTest, TheFactorySetsItsFieldsAndChecksTheUserIDAndEditRight)
{
    auto body = LKStyledText::textWithURLs("Body");
    auto item = PostTableItem::itemWithText("Title", body, "Olaf", kit::Value(12), "Today", kit::Value(true), "bundle://noavatar.png",
        { "a.jpg" }, { "a-small.jpg" }, 42);
    EXPECT_EQ(item->postTitle(), "Title");
    EXPECT_EQ(item->postBody(), body);
    EXPECT_EQ(item->postPoster(), "Olaf");
    EXPECT_EQ(item->postUserID(), 12);
    EXPECT_EQ(item->postDate(), "Today");
    EXPECT_TRUE(item->canEdit());
    EXPECT_EQ(item->postImages(), (std::vector<std::string> { "a.jpg" }));
    EXPECT_EQ(item->postImageThumbnails(), (std::vector<std::string> { "a-small.jpg" }));
    EXPECT_EQ(item->postID(), 42);
    EXPECT_EQ(item->text(), "");
    EXPECT_EQ(item->URL(), "");
    EXPECT_FALSE(item->canPost() || item->postDeleted() || item->selected() || item->isPM() || item->canLike() || item->likes());
    EXPECT_EQ(item->userOnline(), 0);

    struct Case {
        kit::Value userID;
        std::optional<int> expectedID;
        kit::Value canEdit;
        bool expectedEdit;
    };
    // A user id is parsed only from whole-number text, so "7/../logout", 3.5 and no value are
    // refused. The edit right is true for "1" and false for 0, for no value and for null.
    const Case cases[] = {
        { kit::Value("7"), 7, kit::Value(0), false },
        { kit::Value("7/../logout"), std::nullopt, kit::Value(), false },
        { kit::Value(), std::nullopt, kit::Value(nullptr), false },
        { kit::Value(3.5), std::nullopt, kit::Value("1"), true },
    };
    for (const auto& c : cases) {
        auto made = PostTableItem::itemWithText({}, nullptr, {}, c.userID, {}, c.canEdit, {}, {}, {}, 0);
        EXPECT_EQ(made->postUserID(), c.expectedID) << c.userID.toJson();
        EXPECT_EQ(made->canEdit(), c.expectedEdit) << c.canEdit.toJson();
    }

    // Non-string entries become empty strings in place, so picture i and thumbnail i keep matching
    // indexes; a lone string that is not an array gives no list.
    kit::Value mixed = kit::Value::array();
    mixed.push("a.jpg").push(5).push(nullptr).push("b.jpg");
    EXPECT_EQ(PostTableItem::stringList(mixed), (std::vector<std::string> { "a.jpg", "", "", "b.jpg" }))
        << "other elements keep their places so that the lists stay parallel";
    EXPECT_TRUE(PostTableItem::stringList(kit::Value("a.jpg")).empty());
}

TEST_F(PostTableItemCellTest, TheRowHeightAddsTheGridTheLikesAndTheVideoToTheBody)
{
    auto plain = post();
    // A post with no extras measures its body plus a fixed 100 points on a phone.
    const double base = height(*plain);
    // 290 is the 320-point table minus 30.
    EXPECT_EQ(plain->postBody()->width(), 290) << "laid out in the width the cell draws it in";
    EXPECT_DOUBLE_EQ(base, plain->postBody()->height() + 100);

    struct Case {
        const char* what;
        int pictures;
        int thumbnails;
        double added;
    };
    // Phone in portrait: three thumbnails a row, 85 points a row, 20 below.
    const Case cases[] = {
        { "seven thumbnails make three rows", 7, 7, 3 * 85 + 20 },
        { "three make one", 3, 3, 85 + 20 },
        { "only pictures with a thumbnail are drawn", 2, 7, 85 + 20 },
        { "thumbnails without pictures are not drawn", 0, 4, 0 },
    };
    // Worked example: 7 drawn thumbnails at 3 per row need ceil(7/3) = 3 rows, so 3 × 85 + 20 =
    // 275 points. The drawn count is the smaller list's size: 2 pictures with 7 thumbnails draw 2
    // in one row, and no pictures draw none.
    for (const auto& c : cases) {
        auto item = post();
        item->setPostImages(repeated("http://forum.example/full.jpg", c.pictures));
        item->setPostImageThumbnails(repeated("http://forum.example/small.jpg", c.thumbnails));
        EXPECT_DOUBLE_EQ(height(*item) - base, c.added) << c.what;
        // The cell makes exactly as many thumbnail views as shownThumbnails picks, so layout and
        // measurement stay in step.
        EXPECT_EQ(show(item)->thumbnails().size(), PostTableItemCell::shownThumbnails(*item).size()) << c.what;
    }

    auto unsafe = postWithPictures(3);
    // Only the http thumbnail is kept, so three pictures measure as a single row.
    unsafe->setPostImageThumbnails({ "file:///etc/passwd", "http://forum.example/small.jpg", "javascript:alert(1)" });
    EXPECT_DOUBLE_EQ(height(*unsafe) - base, 85 + 20) << "a thumbnail loads only from the web";
    EXPECT_EQ(show(unsafe)->thumbnails().size(), 1u);

    auto liked = post();
    liked->setLikesText(LKStyledText::textWithURLs("Liked by Marta"));
    const double withLikes = height(*liked);
    EXPECT_DOUBLE_EQ(withLikes - base, liked->likesText()->height());
    // Likes text is set in 10-point type and adds exactly its own height.
    EXPECT_EQ(liked->likesText()->font().size, 10);

    auto video = post();
    video->setArticleVideo("<embed width=\"%f\" height=\"%d\">");
    // An article video adds a fixed 210 points.
    EXPECT_DOUBLE_EQ(height(*video) - base, 210);

    setAttachments(false);
    // With the preference off, the grid is gone from both the measured height and the built cell.
    EXPECT_DOUBLE_EQ(height(*postWithPictures(7)), base) << "no grid without the show-attachments preference";
    EXPECT_TRUE(show(postWithPictures(7))->thumbnails().empty());
}

TEST_F(PostTableItemCellTest, TheTabletGridHoldsSixInLandscapeAndFourInPortrait)
{
    setIdiom(kit::Idiom::Tablet);
    auto item = postWithPictures(7);
    auto bare = post();
    setOrientation(kit::Orientation::LandscapeLeft);
    // Tablet rows are 165 points tall. Seven pictures take two rows both at six a row in landscape
    // and at four a row in portrait, so the grid adds 2 × 165 + 20 = 350 either way.
    EXPECT_DOUBLE_EQ(height(*item) - height(*bare), 2 * 165 + 20);
    setOrientation(kit::Orientation::Portrait);
    EXPECT_DOUBLE_EQ(height(*item) - height(*bare), 2 * 165 + 20);
    // A bare tablet post adds 200 points to its body and lays the body out in 768 - 30 = 738
    // points.
    EXPECT_DOUBLE_EQ(height(*bare), bare->postBody()->height() + 200);
    EXPECT_EQ(bare->postBody()->width(), 768 - 30);
}

TEST_F(PostTableItemCellTest, TheBodyIsDrawnInTheWidthItsRowWasMeasuredIn)
{
    std::string words;
    for (int i = 0; i < 80; ++i)
        words += "word ";
    auto item = post(42, words);
    // Eighty words wrap over several lines, so a body measured at one width and drawn at another
    // would show up as a height mismatch.
    const double measured = height(*item) - 100;
    auto cell = show(item);
    EXPECT_EQ(item->postBody()->width(), 290);
    EXPECT_DOUBLE_EQ(item->postBody()->height(), measured);
    // The cell's frame comes from the measured row height, so the body label's bottom must fit
    // inside it.
    EXPECT_GE(cell->frame().height, cell->postBodyLabel()->frame().maxY()) << "the row holds the whole body";
}

TEST_F(PostTableItemCellTest, TheGridFillsRowsOfThreeBelowTheBody)
{
    auto cell = show(postWithPictures(7));
    std::vector<std::pair<double, double>> origins;
    for (const auto& thumbnail : cell->thumbnails())
        origins.emplace_back(thumbnail->frame().x, thumbnail->frame().y - cell->thumbnails()[0]->frame().y);
    // Columns start at x 5 and step 85, and rows step 85, so the seventh thumbnail starts a third
    // row; y is taken relative to the first thumbnail.
    EXPECT_EQ(origins, (std::vector<std::pair<double, double>> { { 5, 0 }, { 90, 0 }, { 175, 0 }, { 5, 85 }, { 90, 85 }, { 175, 85 }, { 5, 170 } }));
    EXPECT_GE(cell->thumbnails()[0]->frame().y, cell->postBodyLabel()->frame().maxY());
    EXPECT_LE(cell->thumbnails().back()->frame().maxY(), cell->frame().height);
    // Each thumbnail carries both its small address and the full picture's, which the tap hands
    // on.
    EXPECT_EQ(cell->thumbnails()[0]->thumbURL(), "http://forum.example/small.jpg");
    EXPECT_EQ(cell->thumbnails()[0]->defaultURL(), "http://forum.example/full.jpg");
}

TEST_F(PostTableItemCellTest, ATappedThumbnailTellsTheScreenOfItsSeed)
{
    auto cell = show(postWithPictures(2));
    // The message name ends in the seed 7 set by post().
    EXPECT_EQ(cell->imageThumbnailClickedMessage(), "imageThumbnailClicked-7");
    std::vector<std::string> tapped;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-7", [&](const kit::Notification& n) {
        tapped.push_back(LKThumbViewWithDefault::addressForTapObject(n.object).value_or("?"));
    });
    // Tapping the second thumbnail must send an action, and the observer then sees its full-size
    // address.
    ASSERT_TRUE(cell->thumbnails()[1]->sendAction());
    EXPECT_EQ(tapped, (std::vector<std::string> { "http://forum.example/full.jpg" }));
}

TEST_F(PostTableItemCellTest, TheBarOffersWhatThePostAllowsAndWrapsAtTheLeftEdge)
{
    signInToForum();
    struct Case {
        const char* what;
        std::function<void(PostTableItem&)> prepare;
        std::vector<std::string> buttons;
        double height;
    };
    // Buttons fill from the right at x 235, 145 and 55, 90 points apart at y 10; a fourth wraps
    // back to x 235 at y 60, and each row of buttons makes the bar 50 points taller. A deleted
    // post loses Quote and Edit, a liked post's button reads Unlike, a guest gets only Report and
    // Share, and a private message loses both of those.
    const Case cases[] = {
        { "every button: Report and Share wrap", [](PostTableItem& p) { p.setCanPost(true), p.setCanLike(true); },
            { "Quote 235,10", "Edit 145,10", "Like 55,10", "Report 235,60", "Share 145,60" }, 100 },
        { "no Edit without the right", [](PostTableItem& p) { p.setCanPost(true), p.setCanEdit(false), p.setCanLike(true); },
            { "Quote 235,10", "Like 145,10", "Report 55,10", "Share 235,60" }, 100 },
        { "a deleted post keeps Like", [](PostTableItem& p) { p.setCanPost(true), p.setPostDeleted(true), p.setCanLike(true), p.setLikes(true); },
            { "Unlike 235,10", "Report 145,10", "Share 55,10" }, 50 },
        { "a guest's bar", [](PostTableItem&) { }, { "Report 235,10", "Share 145,10" }, 50 },
        { "a private message", [](PostTableItem& p) { p.setIsPM(true), p.setCanPost(true), p.setCanLike(true); },
            { "Quote 235,10", "Edit 145,10", "Like 55,10" }, 50 },
    };
    for (const auto& c : cases) {
        auto item = post();
        c.prepare(*item);
        auto cell = show(item);
        cell->toggleButtonBar();
        ASSERT_TRUE(cell->buttonBar()) << c.what;
        EXPECT_EQ(barButtons(*cell), c.buttons) << c.what;
        // The bar spans the full 320-point width just below the 65-point header.
        EXPECT_EQ(cell->buttonBar()->frame(), (kit::Rect { 0, 65, 320, c.height })) << c.what;
    }

    // The CQ_HIDE_REPORT option drops Report, so Share takes the first slot of the second row.
    hub().setOptions(kit::Value::object().set("CQ_HIDE_REPORT", true));
    auto item = post();
    item->setCanPost(true);
    item->setCanLike(true);
    auto cell = show(item);
    cell->toggleButtonBar();
    EXPECT_EQ(barButtons(*cell), (std::vector<std::string> { "Quote 235,10", "Edit 145,10", "Like 55,10", "Share 235,60" }))
        << "without Report, Share still wraps";

    hub().setOptions(kit::Value::object());
    // On vb40 the like button reads Thank, and without the posting right Quote and Edit are
    // absent.
    signInToForum("vb40", "1.6.1");
    item = post();
    item->setCanLike(true);
    cell = show(item);
    cell->toggleButtonBar();
    EXPECT_EQ(barButtons(*cell), (std::vector<std::string> { "Thank 235,10", "Report 145,10", "Share 55,10" }));

    // Lowering the version to 1.6.0 removes Report, which leaves Share alone in the first slot.
    hub().setForumVersion("1.6.0");
    cell = show(post());
    cell->toggleButtonBar();
    EXPECT_EQ(barButtons(*cell), (std::vector<std::string> { "Share 235,10" })) << "Report needs plug-in 1.6.1 there";
}

TEST_F(PostTableItemCellTest, TheBarLivesInTheTableBelowTheHeaderOfItsRow)
{
    auto first = post(1);
    auto second = post(2);
    show({ first, second });
    // Using the second row shows that the bar's y is taken from its own cell's frame, not from the
    // table's top.
    auto cell = std::dynamic_pointer_cast<PostTableItemCell>(table_->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(cell);
    cell->toggleButtonBar();
    EXPECT_TRUE(cell->buttonBarUp());
    // The bar is added to the table as a subview, not to the cell.
    EXPECT_EQ(cell->buttonBar()->superview(), table_);
    EXPECT_EQ(cell->buttonBar()->frame().y, cell->frame().y + 65);

    cell->toggleButtonBar();
    EXPECT_FALSE(cell->buttonBarUp());
    EXPECT_EQ(cell->buttonBar(), nullptr);
    // Closing the bar removes it from the table, so only the two row cells remain.
    EXPECT_EQ(table_->subviews().size(), 2u) << "only the two rows are left";
}

TEST_F(PostTableItemCellTest, TheBarsButtonsReachTheScreenWithThePostID)
{
    signInToForum();
    auto item = post(42);
    item->setCanPost(true);
    item->setCanLike(true);
    auto cell = show(item);
    cell->toggleButtonBar();
    // Each title must exist, because a null barButton would be dereferenced here. The screen
    // records each call with post id 42, in bar order.
    for (const char* title : { "Quote", "Edit", "Like", "Report", "Share" })
        ASSERT_TRUE(barButton(*cell, title)->sendAction()) << title;
    EXPECT_EQ(screen_->calls, (std::vector<std::string> { "Quote 42", "Edit 42", "Like 42", "Report 42", "Share 42" }));

    auto quote = barButton(*cell, "Quote");
    // Once the fixture's reference to the screen is dropped, a tap must pass without a fatal
    // failure.
    screen_.reset();
    EXPECT_NO_FATAL_FAILURE(quote->sendAction()) << "a screen that went hears nothing";
}

TEST_F(PostTableItemCellTest, TheTickBoxTicksThePostTellsTheScreenAndClosesTheBar)
{
    auto item = post(42);
    auto cell = show(item);
    // The header's tag marks whether the post is ticked.
    EXPECT_EQ(cell->headerBar()->tag(), PostTableItemCell::kHeaderTag);
    cell->toggleButtonBar();
    EXPECT_EQ(tickBox(*cell)->thumbURL(), "bundle://checkempty.png");

    // Ticking sets the item's selected flag, retags the header, closes the bar and reports "tick
    // 42 on". Reopening the bar shows the full check icon, and a second tap undoes all of it.
    ASSERT_TRUE(tickBox(*cell)->sendAction());
    EXPECT_TRUE(item->selected());
    EXPECT_EQ(cell->headerBar()->tag(), PostTableItemCell::kSelectedHeaderTag);
    EXPECT_FALSE(cell->buttonBarUp());
    cell->toggleButtonBar();
    EXPECT_EQ(tickBox(*cell)->thumbURL(), "bundle://checkfull.png");
    ASSERT_TRUE(tickBox(*cell)->sendAction());
    EXPECT_FALSE(item->selected());
    EXPECT_EQ(cell->headerBar()->tag(), PostTableItemCell::kHeaderTag);
    EXPECT_EQ(screen_->calls, (std::vector<std::string> { "tick 42 on", "tick 42 off" }));

    // A cell built for an item that is already selected starts with the ticked header tag.
    item->setSelected(true);
    EXPECT_EQ(show(item)->headerBar()->tag(), PostTableItemCell::kSelectedHeaderTag) << "a ticked post is shown ticked";
}

TEST_F(PostTableItemCellTest, APrivateMessagesMenuIconDoesNothing)
{
    auto message = post();
    message->setIsPM(true);
    auto cell = show(message);
    // A private message's menu icon gets no touch action, so a tap leaves the bar closed; an
    // ordinary post's icon opens the bar.
    EXPECT_EQ(cell->postReply()->actionCount(kit::ControlEvent::TouchUpInside), 0u);
    cell->postReply()->sendAction();
    EXPECT_FALSE(cell->buttonBarUp());

    cell = show(post());
    EXPECT_TRUE(cell->postReply()->sendAction());
    EXPECT_TRUE(cell->buttonBarUp());
}

TEST_F(PostTableItemCellTest, TheHeaderShowsThePosterTheOnlineBadgeAndAWebAvatar)
{
    struct Case {
        int online;
        const char* badge;
    };
    // Online states 0, 1 and 2 each pick a badge image, and 3 clears it.
    const Case cases[] = { { 0, "bundle://online_off.png" }, { 1, "bundle://online_on.png" }, { 2, "bundle://online_hidden.png" }, { 3, "" } };
    for (const auto& c : cases) {
        auto item = post();
        item->setUserOnline(c.online);
        EXPECT_EQ(show(item)->postUserOnline()->urlPath(), c.badge) << c.online;
    }

    auto cell = show(post());
    EXPECT_EQ(cell->postPosterLabel()->text(), "Olaf");
    EXPECT_EQ(cell->postDateLabel()->text(), "Today 10:42");
    EXPECT_EQ(cell->postTitleLabel()->text(), "Re: Tomatoes");
    EXPECT_EQ(cell->postAvatar()->thumbURL(), "http://forum.example/avatar/12.png");
    // The profile address is built from the user id 12.
    EXPECT_EQ(cell->profileURL(), "lk://profile/12");
    EXPECT_EQ(cell->postAvatar()->actionCount(kit::ControlEvent::TouchUpInside), 1u);
    EXPECT_EQ(cell->postBodyLabel()->tag(), PostTableItemCell::kBodyTag);

    // No user id, no edit value, a file avatar and no title.
    auto stranger = PostTableItem::itemWithText({}, LKStyledText::textWithURLs("Hi"), "Guest", kit::Value(), "Now", kit::Value(),
        "file:///etc/passwd", {}, {}, 3);
    cell = show(stranger);
    // A non-web avatar is replaced by the bundled placeholder; with no user id there is no profile
    // address and no tap action.
    EXPECT_EQ(cell->postAvatar()->thumbURL(), "bundle://noavatar.png") << "an avatar loads only from the web";
    EXPECT_EQ(cell->profileURL(), "");
    EXPECT_EQ(cell->postAvatar()->actionCount(kit::ControlEvent::TouchUpInside), 0u) << "no user id: the avatar is inert";
    EXPECT_EQ(cell->postTitleLabel()->text(), "");
}

TEST_F(PostTableItemCellTest, TheTabletShowsThePostersDetails)
{
    setIdiom(kit::Idiom::Tablet);
    auto item = post();
    item->setPostUserTitle("Gardener");
    item->setPostUserJoinDate("May 2020");
    item->setPostUserNumPosts("1,204");
    auto cell = show(item);
    std::vector<std::string> texts;
    for (const auto& label : cell->userDetailLabels())
        texts.push_back(label->text());
    // Each detail gets its own label; the join date and the post count get a prefix.
    EXPECT_EQ(texts, (std::vector<std::string> { "Gardener", "Join Date: May 2020", "Posts: 1,204" }));
    EXPECT_EQ(cell->postDateLabel()->textAlignment(), kit::TextAlignment::Left);

    // A post with none of the three details gets no labels.
    auto quiet = post();
    EXPECT_TRUE(show(quiet)->userDetailLabels().empty());
}

TEST_F(PostTableItemCellTest, FontsFollowTheFontSizePreference)
{
    struct Case {
        int preference;
        double body;
        double date;
    };
    // In each case the title matches the body size and the date is two points smaller.
    for (const auto& c : { Case { 0, 10, 8 }, Case { 4, 18, 16 }, Case { 9, 14, 12 } }) {
        setFontSize(c.preference);
        auto item = post();
        // Measuring first lays out the item's body, so the body's own font is checked as well as
        // the labels'.
        height(*item);
        auto cell = show(item);
        EXPECT_EQ(item->postBody()->font().size, c.body) << c.preference;
        EXPECT_EQ(cell->postBodyLabel()->font().size, c.body) << c.preference;
        EXPECT_EQ(cell->postTitleLabel()->font().size, c.body) << c.preference;
        EXPECT_EQ(cell->postDateLabel()->font().size, c.date) << c.preference;
    }
}

TEST_F(PostTableItemCellTest, VideoTemplatesFillOnlyTheirOwnPlaceholders)
{
    struct Case {
        const char* markup;
        bool tablet;
        const char* filled;
    };
    // On a phone %f becomes 310.000000 and %.0f becomes 310, that is the 320 passed in less 10; %d
    // becomes 200 and %@ becomes mobile, while a tablet gets 640, 400 and hd. Only the first two
    // %f and two %d are filled. Other sequences stay as given, %% becomes a single percent sign, a
    // trailing percent is kept, and the template starting with %n%s comes back whole.
    const Case cases[] = {
        { "<embed width=\"%f\" height=\"%d\"><object width=\"%f\" height=\"%d\">", false,
            "<embed width=\"310.000000\" height=\"200\"><object width=\"310.000000\" height=\"200\">" },
        { "<iframe src=\"http://player.vimeo.com/video/9?q=%@\" width=\"%.0f\" height=\"%d\">", true,
            "<iframe src=\"http://player.vimeo.com/video/9?q=hd\" width=\"640\" height=\"400\">" },
        { "<iframe src=\"http://player.vimeo.com/video/9?q=%@\" width=\"%.0f\" height=\"%d\">", false,
            "<iframe src=\"http://player.vimeo.com/video/9?q=mobile\" width=\"310\" height=\"200\">" },
        { "%n%s <embed width=\"%f\">", false, "%n%s <embed width=\"%f\">" },
        { "%x%p%2$@ 100%% <b>%d</b>", false, "%x%p%2$@ 100% <b>%d</b>" },
        { "%f %d %f %d %f %d %s", false, "310.000000 200 310.000000 200 %f %d %s" },
        { "trailing %", false, "trailing %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostTableItemCell::fillVideoTemplate(c.markup, c.tablet, 320), c.filled) << c.markup;

    auto item = post();
    item->setArticleVideo("<embed width=\"%f\" height=\"%d\">");
    auto cell = show(item);
    ASSERT_TRUE(cell->videoView());
    // The cell wraps the filled markup in a body element and loads it with an empty base URL; the
    // body label sits 5 points below the video.
    EXPECT_NE(cell->videoView()->html().find("<body><embed width=\"310.000000\" height=\"200\"></body>"), std::string::npos);
    EXPECT_EQ(cell->videoView()->baseURL(), "");
    EXPECT_EQ(cell->postBodyLabel()->frame().y, cell->videoView()->frame().maxY() + 5);
}

TEST_F(PostTableItemCellTest, AReleasedCellTakesItsBarAndStopsItsVideo)
{
    auto item = post();
    item->setArticleVideo("<embed width=\"%f\">");
    auto cell = show(item);
    cell->toggleButtonBar();
    // Weak pointers watch the bar and the cell without keeping them alive.
    std::weak_ptr<kit::View> bar = cell->buttonBar();
    auto video = cell->videoView();
    std::weak_ptr<PostTableItemCell> released = cell;
    // Dropping the test's own reference leaves the table as the cell's last owner.
    cell.reset();

    // Reloading with another post releases the old cell, which must also take its bar off the
    // table and load an empty page into its video.
    show(post(2));
    EXPECT_TRUE(released.expired()) << "a rebuilt table releases the old cells";
    EXPECT_TRUE(bar.expired());
    EXPECT_EQ(video->html(), "") << "the video loads an empty page";
    EXPECT_EQ(table_->subviews().size(), 1u);
}

TEST_F(PostTableItemCellTest, ACellGivenAnotherPostKeepsNothingOfTheFirst)
{
    signInToForum();
    auto first = postWithPictures(3);
    first->setLikesText(LKStyledText::textWithURLs("Liked by Marta"));
    first->setArticleVideo("<embed width=\"%f\">");
    first->setUserOnline(1);
    auto cell = show(first);
    cell->toggleButtonBar();

    // A guest post with no user id, no avatar and online state 3, given to the cell that is
    // already open.
    auto second = PostTableItem::itemWithText({}, LKStyledText::textWithURLs("Second"), "Guest", kit::Value(), "Now", kit::Value(),
        {}, {}, {}, 43);
    second->setUserOnline(3);
    second->setSeed(9);
    // setObject on a live cell must clear every trace of the first post: bar, grid, video, likes,
    // badge and avatar link. The notification name switches to the new seed 9.
    cell->setObject(second);

    EXPECT_EQ(cell->postID(), 43);
    EXPECT_FALSE(cell->buttonBarUp());
    EXPECT_EQ(table_->subviews().size(), 1u) << "the first post's bar is gone";
    EXPECT_TRUE(cell->thumbnails().empty());
    EXPECT_EQ(cell->videoView(), nullptr);
    EXPECT_EQ(cell->likesTextLabel()->text(), nullptr);
    EXPECT_EQ(cell->postTitleLabel()->text(), "");
    EXPECT_EQ(cell->postUserOnline()->urlPath(), "");
    EXPECT_EQ(cell->profileURL(), "");
    EXPECT_EQ(cell->postAvatar()->thumbURL(), "bundle://noavatar.png");
    EXPECT_EQ(cell->postAvatar()->actionCount(kit::ControlEvent::TouchUpInside), 0u);
    EXPECT_EQ(cell->imageThumbnailClickedMessage(), "imageThumbnailClicked-9");
    // The menu toggle is not added again on each setObject, so after reuse there is still exactly
    // one action.
    std::size_t menuActions = cell->postReply()->actionCount(kit::ControlEvent::TouchUpInside);
    EXPECT_EQ(menuActions, 1u) << "one toggle, not one per post shown";
}

}
