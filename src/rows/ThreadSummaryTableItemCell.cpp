/*
 * Draws one list row. setObject fills every view from the item, or from a blank default item when
 * the object is of another type. It also rebuilds the status icons and the vote badge, then forces
 * a layout. layoutSubviews places the views by device kind, orientation, the avatar preference and
 * whether a vote badge exists. Apart from the title, the subviews are made on first use by their
 * getters and added to the content view once. The static rowHeightForObject and showsPreview let
 * the table size a row before any cell exists, using the same preview rule that setObject applies.
 */
#include "rows/ThreadSummaryTableItemCell.h"

#include "core/DataManager.h"
#include "core/DefaultStyleSheet.h"
#include "kit/base/Device.h"
#include "kit/ui/StyleSheet.h"
#include "rows/ThreadSummaryTableItem.h"
#include "rows/VigiloDiggView.h"

#include <array>

namespace cq {

namespace {

// The bundled placeholder serves as the avatar view's default image and as its path whenever a row
// gives no usable avatar address.
constexpr const char* kNoAvatar = "bundle://noavatar.png";

// One size for each font-size preference 0 to 4, and one for anything else.
double sizeFor(const std::array<double, 5>& sizes, double otherwise)
{
    // A preference outside 0 to 4 falls back to the given size. For example, 2 gives a title of 16
    // and 7 gives the fallback 16 as well.
    int size = DataManager::sharedDataManager().pFontSize();
    return size >= 0 && size < 5 ? sizes[size] : otherwise;
}

// These are read when a label is first made, so an existing cell's summary, poster and date labels
// keep the size from that moment. Only the title's font is set again on each setObject.
double titleSize() { return sizeFor({ 13, 15, 16, 17, 19 }, 16); }
double summarySize() { return sizeFor({ 9, 11, 13, 15, 17 }, 13); }
double posterSize() { return sizeFor({ 9, 11, 12, 13, 15 }, 12); }
double dateSize() { return sizeFor({ 8, 10, 12, 14, 16 }, 12); }

// The application frame's width in the current orientation.
double frameWidth() { return kit::Device::current().screenSize().width; }

kit::Color dateColor()
{
    // Any global sheet that is not a DefaultStyleSheet gets plain blue dates.
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(kit::StyleSheet::global())) {
        return sheet->forumViewThreadDateTextColor();
    }
    return kit::Color::blue();
}

}

double ThreadSummaryTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object& object)
{
    // Objects of another type get the plain height. On a phone a previewed row is 105 and a plain
    // one 65; a tablet adds 10 to each, giving 115 or 75.
    auto item = dynamic_cast<const ThreadSummaryTableItem*>(&object);
    double height = item && showsPreview(*item) ? kPreviewRowHeight : kRowHeight;
    return kit::Device::current().isTablet() ? height + kTabletExtraHeight : height;
}

bool ThreadSummaryTableItemCell::showsPreview(const ThreadSummaryTableItem& item)
{
    // The item's flag can force a preview while the preference is off, but neither one shows a
    // summary that is missing or only spaces and tabs.
    return (DataManager::sharedDataManager().pShowThreadPreview() || item.showPreview()) && item.hasSummaryText();
}

ThreadSummaryTableItemCell::ThreadSummaryTableItemCell()
{
    // The title is the inherited caption label; its font is set here and again on each setObject,
    // according to whether the row is new.
    captionLabel()->setFont(kit::Font::boldSystem(titleSize()));
}

std::shared_ptr<kit::Label> ThreadSummaryTableItemCell::threadSummaryLabel()
{
    if (!summaryLabel_) {
        summaryLabel_ = std::make_shared<kit::Label>();
        summaryLabel_->setFont(kit::Font::system(summarySize()));
        summaryLabel_->setTextColor(kit::Color::darkGray());
        // Zero lines means no line limit; the text wraps by word within the 40-point-high frame
        // that layoutSubviews gives it.
        summaryLabel_->setNumberOfLines(0);
        summaryLabel_->setLineBreakMode(kit::LineBreakMode::WordWrap);
        summaryLabel_->setBackgroundColor(kit::Color::clear());
        contentView()->addSubview(summaryLabel_);
    }
    return summaryLabel_;
}

std::shared_ptr<kit::Label> ThreadSummaryTableItemCell::threadPosterLabel()
{
    if (!posterLabel_) {
        posterLabel_ = std::make_shared<kit::Label>();
        posterLabel_->setFont(kit::Font::system(posterSize()));
        posterLabel_->setTextColor(kit::Color::black());
        posterLabel_->setNumberOfLines(1);
        // Long names shrink down to 10 points before they are cut off.
        posterLabel_->setAdjustsFontSizeToFitWidth(true);
        posterLabel_->setMinimumFontSize(10);
        posterLabel_->setBackgroundColor(kit::Color::clear());
        contentView()->addSubview(posterLabel_);
    }
    return posterLabel_;
}

std::shared_ptr<kit::Label> ThreadSummaryTableItemCell::threadDateLabel()
{
    if (!dateLabel_) {
        dateLabel_ = std::make_shared<kit::Label>();
        dateLabel_->setFont(kit::Font::system(dateSize()));
        dateLabel_->setTextAlignment(kit::TextAlignment::Right);
        dateLabel_->setTextColor(dateColor());
        dateLabel_->setNumberOfLines(1);
        dateLabel_->setAdjustsFontSizeToFitWidth(true);
        dateLabel_->setMinimumFontSize(10);
        dateLabel_->setBackgroundColor(kit::Color::clear());
        contentView()->addSubview(dateLabel_);
    }
    return dateLabel_;
}

std::shared_ptr<kit::ImageView> ThreadSummaryTableItemCell::threadAvatar()
{
    if (!avatar_) {
        avatar_ = std::make_shared<kit::ImageView>();
        avatar_->setBackgroundColor(kit::Color::clear());
        avatar_->setContentMode(kit::ContentMode::AspectFit);
        // Using the placeholder as both the default and the initial path means it shows before any
        // row has set an avatar.
        avatar_->setDefaultImage(kNoAvatar);
        avatar_->setURLPath(kNoAvatar);
        contentView()->addSubview(avatar_);
    }
    return avatar_;
}

std::shared_ptr<kit::Label> ThreadSummaryTableItemCell::threadPosts()
{
    if (!posts_) {
        posts_ = std::make_shared<kit::Label>();
        posts_->setFont(kit::Font::boldSystem(12));
        posts_->setTextColor(kit::Color::white());
        posts_->setTextAlignment(kit::TextAlignment::Center);
        posts_->setAdjustsFontSizeToFitWidth(true);
        posts_->setCornerRadius(kPostsCornerRadius);
        contentView()->addSubview(posts_);
    }
    return posts_;
}

void ThreadSummaryTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // The base class fills the cell first; everything below then overwrites the views this row
    // uses.
    kit::TableTextItemCell::setObject(object);
    standInForTextLabel();

    // Every view is set for every item, so that a reused cell shows nothing
    // of the row it showed before.
    auto item = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object);
    // A default-built item keeps all fields empty or false, so a cell given some other object
    // still clears every view.
    ThreadSummaryTableItem none;
    const ThreadSummaryTableItem& row = item ? *item : none;
    auto& hub = DataManager::sharedDataManager();

    auto title = threadTitleLabel();
    title->setText(row.threadTitle().value_or(std::string()));
    // Only the value 1 gets the bold title at the preferred size; every other value gets a regular
    // 16-point title whatever the preference. With preference 0, new rows are bold at 13 and read
    // rows regular at 16.
    title->setFont(row.threadNew() == 1 ? kit::Font::boldSystem(titleSize()) : kit::Font::system(16));

    auto posts = threadPosts();
    // Only a missing count hides the badge; an empty string still shows an empty badge.
    posts->setHidden(!row.threadPosts());
    posts->setText(row.threadPosts().value_or(std::string()));
    // Any positive value, which includes a replied private message, tints the badge with the
    // navigation bar tint; 0 or below gives gray.
    posts->setBackgroundColor(row.threadNew() > 0 ? hub.navbarTint() : kit::Color::gray());

    auto summary = threadSummaryLabel();
    bool preview = showsPreview(row);
    // showsPreview is true only when a summary is present, so the dereference always has a value
    // here.
    summary->setText(preview ? *row.threadSummary() : std::string());
    summary->setHidden(!preview);

    auto avatar = threadAvatar();
    // With avatars off, the view is only hidden and keeps the address of the row it showed before.
    avatar->setHidden(!hub.pShowAvatars());
    if (hub.pShowAvatars()) {
        const auto& url = row.threadAvatar();
        avatar->setURLPath(url && !url->empty() ? *url : std::string(kNoAvatar));
    }

    threadPosterLabel()->setText(row.threadPoster().value_or(std::string()));
    threadDateLabel()->setText(row.threadDate().value_or(std::string()));

    // The icons are rebuilt for every row, so a reused cell never keeps the marks of its earlier
    // row.
    placeStatusIcons(row);

    // The small badge only shows the count; a reused cell drops its old one.
    hasDiggView_ = row.diggs().has_value();
    // The badge is built with its count and never updated afterwards, so the old one is always
    // removed and a new one made when needed.
    if (diggView_) {
        diggView_->removeFromSuperview();
        diggView_.reset();
    }
    if (hasDiggView_) {
        diggView_ = VigiloDiggView::initWithDiggCount(*row.diggs(), true);
        contentView()->addSubview(diggView_);
    }

    setAccessoryType(kit::TableViewCellAccessory::None);
    matchCaptionHighlight();
    // layoutIfNeeded runs layoutSubviews at once, so the frames match the new row before the cell
    // is drawn.
    setNeedsLayout();
    layoutIfNeeded();
}

void ThreadSummaryTableItemCell::addStatusIcon(const char* url, double x)
{
    // Each icon sits at a fixed y of 5 as a 12-by-12 square; only x varies.
    auto icon = std::make_shared<kit::ImageView>(kit::Rect { x, 5, kStatusIconSize, kStatusIconSize });
    icon->setURLPath(url);
    contentView()->addSubview(icon);
    statusIcons_.push_back(icon);
}

void ThreadSummaryTableItemCell::placeStatusIcons(const ThreadSummaryTableItem& item)
{
    // The old icons must leave the content view before the list is cleared, or they would stay on
    // screen with nothing tracking them.
    for (auto& icon : statusIcons_) {
        icon->removeFromSuperview();
    }
    statusIcons_.clear();

    // Icons step leftwards from 60 points short of the frame's width. With a width of 320 and no
    // private-message mark, the announcement, attachment and poll icons land at 260, 244 and 228.
    // A new private message puts its mark at 290 and moves the start to 274, giving 274, 258 and
    // 242.
    double x = frameWidth() - 60;
    if (item.isPM() && item.threadNew() >= 1) {
        // A value of 1 shows the unread mark and anything above 1 the replied mark; 0 or below
        // shows neither.
        addStatusIcon(item.threadNew() == 1 ? "unread.png" : "replied.png", x + 30);
        x += 14;
    }
    if (item.threadAnnouncement()) {
        addStatusIcon("exclamation.png", x);
        x -= 16;
    }
    if (item.hasAttachments()) {
        addStatusIcon("paperclip.png", x);
        x -= 16;
    }
    if (item.hasPoll()) {
        addStatusIcon("poll.png", x);
    }
}

void ThreadSummaryTableItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    const auto& device = kit::Device::current();
    bool tablet = device.isTablet();
    bool landscape = kit::isLandscape(device.orientation);
    bool avatars = DataManager::sharedDataManager().pShowAvatars();
    double W = frameWidth();
    // With avatars off, the poster is moved left by the avatar's room: 40 - 35 on a phone and 50 -
    // 45 on a tablet both start it at 5.
    double a = avatars ? 0 : (tablet ? 45 : 35);
    // The 40 points hold the 35-wide vote badge placed at x 3, plus a small gap.
    double b = hasDiggView_ ? 40 : 0;

    if (avatars) {
        threadAvatar()->setFrame(tablet ? kit::Rect { 5, 5, 40, 40 } : kit::Rect { 5, 5, 30, 30 });
    }
    // Title and preview start below the top line, at 40 and 60 on a phone and 50 and 70 on a
    // tablet, and end 15 points short of the frame width.
    threadTitleLabel()->setFrame({ 5 + b, tablet ? 50.0 : 40.0, W - 20 - b, 20 });
    threadSummaryLabel()->setFrame({ 5 + b, tablet ? 70.0 : 60.0, W - 20 - b, 40 });
    if (!tablet) {
        threadPosterLabel()->setFrame({ 40 - a, 5, W - 100, 16 });
        // On a phone the right-aligned date box starts 180 short of the width and is a little
        // narrower in landscape.
        threadDateLabel()->setFrame({ W - 180, 21, landscape ? 160.0 : 170.0, 16 });
    } else if (landscape) {
        // On a tablet the poster and date boxes use fixed sizes for each orientation rather than
        // the frame width.
        threadPosterLabel()->setFrame({ 50 - a, 10, 467, 16 });
        threadDateLabel()->setFrame({ 495, 25, 502, 16 });
    } else {
        threadPosterLabel()->setFrame({ 50 - a, 10, 329, 16 });
        threadDateLabel()->setFrame({ 384, 25, 364, 16 });
    }
    // The count badge ends 10 points short of the right edge.
    threadPosts()->setFrame({ W - 45, 3, 35, 16 });
    if (diggView_) {
        // The vote badge sits at the left edge, beside the title and preview, in the room that the
        // 40-point indent keeps free.
        diggView_->setFrame({ 3, 50, 35, 35 });
    }
}

}
