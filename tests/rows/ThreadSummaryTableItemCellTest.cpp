/*
 * Tests the thread summary row cell: the row height it computes, and the fonts, frames, status
 * icons and colours a bound cell shows. They also check that rebinding a reused cell clears
 * whatever the earlier item set. The fixture writes preferences into the standard user defaults
 * and makes the hub reread them, so each preference change must happen before height or bind is
 * called. height measures against a 320-wide table. bind builds a 320 by 65 cell unless one is
 * passed in. icons turns a cell's marks into name and x pairs, so a whole layout compares in one
 * expectation.
 */
#include "core/StyleSheetFixture.h"

#include "core/DataManager.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/TableView.h"
#include "rows/ThreadSummaryTableItem.h"
#include "rows/ThreadSummaryTableItemCell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using cq::ThreadSummaryTableItem;
using cq::ThreadSummaryTableItemCell;

namespace {

class ThreadSummaryTableItemCellTest : public StyleSheetFixture {
protected:
    // Writing the default alone is not enough; readPreferences makes the hub take the new value
    // before the next measure or bind.
    void setPreference(const char* key, bool on)
    {
        kit::UserDefaults::standard().setObject(key, on);
        hub().readPreferences();
    }
    void setPreviews(bool on) { setPreference("CQ_SHOW_THREAD_PREVIEW", on); }
    void setAvatars(bool on) { setPreference("CQ_SHOW_AVATARS", on); }

    // Every call gives the same thread, titled Welcome by alice and linking to thread 12, never an
    // announcement; only the summary and the new state vary, with no summary and not new (0) by
    // default.
    static std::shared_ptr<ThreadSummaryTableItem> thread(std::optional<std::string> summary = std::nullopt, int isNew = 0)
    {
        return ThreadSummaryTableItem::itemWithText("Welcome", std::move(summary), "alice", "Today 10:00", isNew, false,
            "lk://threadView/12");
    }

    // The height comes from a static call on the table and item, with no cell built, so it
    // reflects whatever idiom and preferences are set at that moment.
    double height(const ThreadSummaryTableItem& item)
    {
        return ThreadSummaryTableItemCell::rowHeightForObject(*table_, item);
    }

    // A passed-in cell keeps its frame and earlier contents until setObject runs, which is how the
    // reuse tests see leftovers from a previous item.
    static std::shared_ptr<ThreadSummaryTableItemCell> bind(const std::shared_ptr<ThreadSummaryTableItem>& item,
        std::shared_ptr<ThreadSummaryTableItemCell> cell = nullptr)
    {
        if (!cell) {
            cell = std::make_shared<ThreadSummaryTableItemCell>();
            cell->setFrame({ 0, 0, 320, 65 });
        }
        cell->setObject(item);
        return cell;
    }

    // Keeps the cell's own icon order, so expectations list marks in the order the cell placed
    // them.
    static std::vector<std::pair<std::string, double>> icons(const ThreadSummaryTableItemCell& cell)
    {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& icon : cell.statusIcons()) {
            out.emplace_back(icon->urlPath(), icon->frame().x);
        }
        return out;
    }

    // Phone-portrait sized; height() measures against it.
    std::shared_ptr<kit::TableView> table_ = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
};

// Pins the factory's argument order: title, summary, poster, date, new state, announcement, URL.
// Every other field stays unset: no posts, no diggs, id 0 and all flags off.
TEST_F(ThreadSummaryTableItemCellTest, MakingAnItemSetsItsFieldsAndLeavesTheRestUnset)
{
    auto item = ThreadSummaryTableItem::itemWithText(std::nullopt, "preview", "bob", "Yesterday", 1, true, "lk://x");
    EXPECT_EQ(item->threadTitle(), std::nullopt);
    EXPECT_EQ(item->threadSummary(), "preview");
    EXPECT_EQ(item->threadPoster(), "bob");
    EXPECT_EQ(item->threadDate(), "Yesterday");
    EXPECT_EQ(item->threadNew(), 1);
    EXPECT_TRUE(item->threadAnnouncement());
    EXPECT_EQ(item->URL(), "lk://x");
    EXPECT_EQ(item->threadPosts(), std::nullopt);
    EXPECT_EQ(item->diggs(), std::nullopt);
    EXPECT_EQ(item->threadID(), 0);
    EXPECT_FALSE(item->isPM() || item->hasAttachments() || item->hasPoll() || item->showPreview());
}

// A summary of only whitespace counts as missing. On phone a row is 65 without a preview and 105
// with one; tablet adds 10 to both, giving 75 and 115.
TEST_F(ThreadSummaryTableItemCellTest, ABlankOrMissingPreviewGivesTheShortRow)
{
    setPreviews(true);
    struct Case {
        std::optional<std::string> summary;
        double phone;
    };
    // Spaces, a space-tab mix, empty and null all give 65; only " text " adds the 40-point preview
    // band.
    for (const auto& c : std::vector<Case> { { "   ", 65 }, { " \t ", 65 }, { "", 65 }, { std::nullopt, 65 }, { " text ", 105 } }) {
        setIdiom(kit::Idiom::Phone);
        EXPECT_EQ(height(*thread(c.summary)), c.phone) << c.summary.value_or("(null)");
        setIdiom(kit::Idiom::Tablet);
        EXPECT_EQ(height(*thread(c.summary)), c.phone + 10) << c.summary.value_or("(null)");
    }
    setIdiom(kit::Idiom::Phone);
    // The label is left empty rather than holding the spaces.
    auto blank = bind(thread("   "));
    EXPECT_TRUE(blank->threadSummaryLabel()->text().empty());
}

// With previews off globally, the item's own showPreview flag brings back both the 105 height and
// the text; the same item is measured before and after the flag flips.
TEST_F(ThreadSummaryTableItemCellTest, TheItemsOwnFlagShowsThePreviewWhenPreviewsAreOff)
{
    setPreviews(false);
    auto item = thread("First lines of the message");
    EXPECT_EQ(height(*item), 65);
    EXPECT_TRUE(bind(item)->threadSummaryLabel()->text().empty());

    item->setShowPreview(true);
    EXPECT_EQ(height(*item), 105);
    EXPECT_EQ(bind(item)->threadSummaryLabel()->text(), "First lines of the message");
}

// Only new state 1 is bold; 0 and 2 stay regular 16 whatever the size setting. The pinned bold
// sizes are 13 for setting 0, 19 for 4 and 16 for 9, so the bold size does not simply grow with
// the setting.
TEST_F(ThreadSummaryTableItemCellTest, ANewTitleIsBoldBySizeAndAReadOneRegularSixteen)
{
    setFontSize(0);
    auto fresh = bind(thread(std::nullopt, 1));
    EXPECT_EQ(fresh->threadTitleLabel()->font(), kit::Font::boldSystem(13));
    EXPECT_EQ(bind(thread(std::nullopt, 0))->threadTitleLabel()->font(), kit::Font::system(16));
    EXPECT_EQ(bind(thread(std::nullopt, 2))->threadTitleLabel()->font(), kit::Font::system(16));

    setFontSize(4);
    EXPECT_EQ(bind(thread(std::nullopt, 1))->threadTitleLabel()->font(), kit::Font::boldSystem(19));
    setFontSize(9);
    EXPECT_EQ(bind(thread(std::nullopt, 1))->threadTitleLabel()->font(), kit::Font::boldSystem(16));
}

// Marks are laid right to left in 16-point steps. On a PM the first sits at W-30 (290 here), and
// otherwise at W-60 (260). An announcement with attachment and poll gives 260, 244, 228.
TEST_F(ThreadSummaryTableItemCellTest, StatusMarksArePlacedFromTheRight)
{
    const double W = 320;
    auto item = thread();
    item->setIsPM(true);
    item->setThreadNew(1);
    item->setHasAttachments(true);
    using Icons = std::vector<std::pair<std::string, double>>;
    // A PM with new state 1 shows unread, and with 2 shows replied; that mark takes the rightmost
    // slot.
    EXPECT_EQ(icons(*bind(item)), (Icons { { "unread.png", W - 30 }, { "paperclip.png", W - 46 } }));

    item->setThreadNew(2);
    EXPECT_EQ(icons(*bind(item)), (Icons { { "replied.png", W - 30 }, { "paperclip.png", W - 46 } }));

    // Once the row is not a PM, no unread or replied mark appears even though new state is still
    // 2.
    item->setIsPM(false);
    item->setThreadAnnouncement(true);
    item->setHasPoll(true);
    EXPECT_EQ(icons(*bind(item)),
        (Icons { { "exclamation.png", W - 60 }, { "paperclip.png", W - 76 }, { "poll.png", W - 92 } }));

    // Every mark is 12 by 12 at y 5; only x differs.
    auto cell = bind(item);
    for (const auto& icon : cell->statusIcons()) {
        EXPECT_EQ(icon->frame(), (kit::Rect { icon->frame().x, 5, 12, 12 }));
    }
}

// Binds a fully filled item, then a bare one into the same cell; everything the first set must be
// cleared or restored to the default font and accessory.
TEST_F(ThreadSummaryTableItemCellTest, AReusedCellShowsNothingOfItsEarlierRow)
{
    setPreviews(true);
    auto rich = thread("A preview", 1);
    rich->setThreadPosts("12");
    rich->setIsPM(true);
    rich->setHasAttachments(true);
    auto cell = bind(rich);
    // ASSERT guards the premise: the posts badge is visible, and the PM unread mark and paperclip
    // are present.
    ASSERT_FALSE(cell->threadPosts()->isHidden());
    ASSERT_EQ(cell->statusIcons().size(), 2u);

    auto plain = ThreadSummaryTableItem::itemWithText(std::nullopt, std::nullopt, "bob", "Now", 0, false, "");
    bind(plain, cell);
    EXPECT_TRUE(cell->threadTitleLabel()->text().empty());
    EXPECT_EQ(cell->threadTitleLabel()->font(), kit::Font::system(16));
    EXPECT_TRUE(cell->threadPosts()->isHidden());
    EXPECT_TRUE(cell->threadSummaryLabel()->text().empty());
    EXPECT_TRUE(cell->statusIcons().empty());
    // Walks the view tree itself, since a mark could leave statusIcons yet stay as a subview; the
    // avatar is the only image view allowed.
    for (const auto& view : cell->contentView()->subviews()) {
        bool mark = std::dynamic_pointer_cast<kit::ImageView>(view) && view != cell->threadAvatar();
        EXPECT_FALSE(mark) << "a status mark stayed in the cell";
    }
    EXPECT_EQ(cell->accessoryType(), kit::TableViewCellAccessory::None);
}

// The posts badge takes the navbar tint while new state is 1 and turns gray once it drops to 0.
TEST_F(ThreadSummaryTableItemCellTest, TheCountBadgeWearsTheBarTintOnlyForNewRows)
{
    hub().setNavbarTint(kit::Color::rgb(10, 20, 30));
    auto item = thread(std::nullopt, 1);
    item->setThreadPosts("3");
    auto cell = bind(item);
    EXPECT_EQ(cell->threadPosts()->text(), "3");
    EXPECT_EQ(cell->threadPosts()->backgroundColor(), kit::Color::rgb(10, 20, 30));
    item->setThreadNew(0);
    EXPECT_EQ(bind(item)->threadPosts()->backgroundColor(), kit::Color::gray());
}

// The colour checks need the global sheet to be a DefaultStyleSheet; the stock text label stays
// hidden because the custom labels draw the row.
TEST_F(ThreadSummaryTableItemCellTest, TheDateTakesTheSheetsColourAndTheRowTheSheetsBackground)
{
    auto sheet = std::dynamic_pointer_cast<cq::DefaultStyleSheet>(kit::StyleSheet::global());
    ASSERT_TRUE(sheet);
    auto cell = bind(thread());
    EXPECT_EQ(cell->threadDateLabel()->textColor(), sheet->forumViewThreadDateTextColor());
    EXPECT_EQ(cell->threadDateLabel()->textAlignment(), kit::TextAlignment::Right);
    ASSERT_TRUE(cell->backgroundView());
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), sheet->tableCellBackgroundColor());
    EXPECT_TRUE(cell->textLabel()->isHidden());
}

TEST_F(ThreadSummaryTableItemCellTest, AvatarsShowTheDefaultForAMissingAddressAndHideWithThePreference)
{
    setAvatars(true);
    auto item = thread();
    item->setThreadAvatar("");
    auto cell = bind(item);
    EXPECT_FALSE(cell->threadAvatar()->isHidden());
    EXPECT_EQ(cell->threadAvatar()->urlPath(), "bundle://noavatar.png");
    item->setThreadAvatar("https://forum.example/avatar.png");
    EXPECT_EQ(bind(item)->threadAvatar()->urlPath(), "https://forum.example/avatar.png");
    // This reads the first bound cell, still laid out with avatars on, where the poster starts at
    // 40.
    EXPECT_EQ(cell->threadPosterLabel()->frame().x, 40);

    setAvatars(false);
    // Hiding happens on the reused cell once the preference is off.
    EXPECT_TRUE(bind(item, cell)->threadAvatar()->isHidden());
}

// Without avatars the poster moves to x 5 on both idioms, where with avatars it starts at 40 on
// phone and 50 on tablet.
TEST_F(ThreadSummaryTableItemCellTest, WithoutAvatarsThePosterStartsAtFiveOnPhoneAndTablet)
{
    setAvatars(false);
    for (auto idiom : { kit::Idiom::Phone, kit::Idiom::Tablet }) {
        setIdiom(idiom);
        EXPECT_EQ(bind(thread())->threadPosterLabel()->frame().x, 5);
    }
}

// With avatars on, the title is always W-20 wide at x 5, at y 40 on phone and 50 on tablet. The
// posts badge is always at W-45, y 3, 35 by 16; phone landscape (480) puts it at x 435.
TEST_F(ThreadSummaryTableItemCellTest, FramesFollowDeviceAndOrientation)
{
    setAvatars(true);
    struct Case {
        kit::Idiom idiom;
        kit::Orientation orientation;
        double W;
        kit::Rect title, poster, date;
    };
    auto P = kit::Orientation::Portrait;
    auto L = kit::Orientation::LandscapeLeft;
    std::vector<Case> cases {
        { kit::Idiom::Phone, P, 320, { 5, 40, 300, 20 }, { 40, 5, 220, 16 }, { 140, 21, 170, 16 } },
        { kit::Idiom::Phone, L, 480, { 5, 40, 460, 20 }, { 40, 5, 380, 16 }, { 300, 21, 160, 16 } },
        { kit::Idiom::Tablet, P, 768, { 5, 50, 748, 20 }, { 50, 10, 329, 16 }, { 384, 25, 364, 16 } },
        { kit::Idiom::Tablet, L, 1024, { 5, 50, 1004, 20 }, { 50, 10, 467, 16 }, { 495, 25, 502, 16 } },
    };
    for (const auto& c : cases) {
        setIdiom(c.idiom);
        setOrientation(c.orientation);
        auto cell = bind(thread());
        EXPECT_EQ(cell->threadTitleLabel()->frame(), c.title) << c.W;
        EXPECT_EQ(cell->threadPosterLabel()->frame(), c.poster) << c.W;
        EXPECT_EQ(cell->threadDateLabel()->frame(), c.date) << c.W;
        EXPECT_EQ(cell->threadPosts()->frame(), (kit::Rect { c.W - 45, 3, 35, 16 })) << c.W;
    }
}

// A vote count shifts title and preview from x 5 to 45 and narrows them from 300 to 260; rebinding
// an item without votes removes the vote view.
TEST_F(ThreadSummaryTableItemCellTest, AVoteCountMovesTitleAndPreviewRight)
{
    auto item = thread();
    item->setDiggs(7);
    auto cell = bind(item);
    EXPECT_TRUE(cell->hasDiggView());
    EXPECT_EQ(cell->threadTitleLabel()->frame(), (kit::Rect { 45, 40, 260, 20 }));
    EXPECT_EQ(cell->threadSummaryLabel()->frame(), (kit::Rect { 45, 60, 260, 40 }));
    EXPECT_FALSE(bind(thread(), cell)->hasDiggView());
}

}
