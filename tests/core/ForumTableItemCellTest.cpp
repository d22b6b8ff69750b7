/*
 * Binds ForumTableItem rows to ForumTableItemCell and checks the cell's fixed row height and its
 * icon and caption frames for small and large images. It also checks the caption font as the style
 * sheet's font size changes, and that prepareForReuse leaves nothing of the previous row. The bind
 * helper gives each cell a 320 by 50 frame before setting its item, so the expected frames assume
 * that width.
 */
#include "StyleSheetFixture.h"

#include "core/ForumTableItem.h"
#include "core/ForumTableItemCell.h"
#include "kit/ui/TableView.h"

#include <memory>

using cq::ForumTableItem;
using cq::ForumTableItemCell;

namespace {

class ForumTableItemCellTest : public StyleSheetFixture {
protected:
    std::shared_ptr<ForumTableItemCell> bind(const std::shared_ptr<ForumTableItem>& item)
    {
        auto cell = std::make_shared<ForumTableItemCell>();
        cell->setFrame({ 0, 0, 320, 50 });
        cell->setObject(item);
        return cell;
    }
};

// The 300-character caption and the large image both leave the height at 50, so the caption never
// wraps into a taller row.
TEST_F(ForumTableItemCellTest, EveryForumRowIs50High)
{
    auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    auto item = ForumTableItem::itemWithCaption(std::string(300, 'x'), "bundle://forum.png", "lk://forumTableView/3");
    EXPECT_EQ(ForumTableItemCell::rowHeightForObject(*table, *item), 50);
    item->setLargeImage(true);
    EXPECT_EQ(ForumTableItemCell::rowHeightForObject(*table, *item), 50);
}

TEST_F(ForumTableItemCellTest, SmallAndLargeIconsPlaceTheCaptionBesideThem)
{
    auto item = ForumTableItem::itemWithCaption("General Discussion", "bundle://forum.png", "");
    auto small = bind(item);
    double width = small->contentView()->bounds().width;
    EXPECT_EQ(small->iconView()->frame(), (kit::Rect { 10, 15, 24, 24 }));
    // The small icon ends at x 34, and the caption starts at 44 and ends 6 points short of the
    // content width. The large icon ends at 45, and its caption starts at 61 and ends 10 short.
    EXPECT_EQ(small->captionLabel()->frame(), (kit::Rect { 44, 10, width - 50, 30 }));
    EXPECT_EQ(small->iconView()->urlPath(), "bundle://forum.png");
    EXPECT_EQ(small->captionLabel()->text(), "General Discussion");
    EXPECT_EQ(small->captionLabel()->font(), kit::Font::boldSystem(17));

    item->setLargeImage(true);
    auto large = bind(item);
    EXPECT_EQ(large->iconView()->frame(), (kit::Rect { 5, 5, 40, 40 }));
    EXPECT_EQ(large->captionLabel()->frame(), (kit::Rect { 61, 10, width - 71, 30 }));
}

TEST_F(ForumTableItemCellTest, TheCaptionFollowsTheFontSizeAndTheSheetPaintsTheBackground)
{
    // Font size step 4 is expected to give a bold 23-point caption, against 17 with the fixture's
    // default.
    setFontSize(4);
    auto cell = bind(ForumTableItem::itemWithCaption("News", "", ""));
    EXPECT_EQ(cell->captionLabel()->font(), kit::Font::boldSystem(23));
    ASSERT_TRUE(cell->backgroundView());
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), kit::Color::white());
}

// The previous row used a large image and an icon path, so every field checked below would fail if
// reuse kept any of it.
TEST_F(ForumTableItemCellTest, AReusedCellShowsNothingOfItsPreviousRow)
{
    auto first = ForumTableItem::itemWithCaption("Announcements", "https://forum.example/icon.png", "lk://forumTableView/1");
    first->setLargeImage(true);
    auto cell = bind(first);

    cell->prepareForReuse();
    cell->setObject(ForumTableItem::itemWithCaption("", "", ""));
    EXPECT_EQ(cell->captionLabel()->text(), "");
    EXPECT_EQ(cell->iconView()->urlPath(), "");
    EXPECT_TRUE(cell->iconView()->isHidden());
    EXPECT_EQ(cell->iconView()->frame(), (kit::Rect { 10, 15, 24, 24 }));
}

// Only an item with a link gets the disclosure accessory. prepareForReuse must also drop the
// selection highlight before the cell is bound again.
TEST_F(ForumTableItemCellTest, ALinkedRowShowsTheDisclosureArrowAndLightsItsCaptionWhenSelected)
{
    auto linked = bind(ForumTableItem::itemWithCaption("Off Topic", "", "lk://forumTableView/9"));
    EXPECT_EQ(linked->accessoryType(), kit::TableViewCellAccessory::DisclosureIndicator);
    linked->setSelected(true);
    EXPECT_TRUE(linked->captionLabel()->isHighlighted());
    linked->prepareForReuse();
    linked->setObject(ForumTableItem::itemWithCaption("Off Topic", "", "lk://forumTableView/9"));
    EXPECT_FALSE(linked->captionLabel()->isHighlighted());
    auto plain = bind(ForumTableItem::itemWithCaption("Off Topic", "", ""));
    EXPECT_EQ(plain->accessoryType(), kit::TableViewCellAccessory::None);
}

}
