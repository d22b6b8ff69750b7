/*
 * Draws one album row. Each subview is made lazily by its accessor and added either to the content
 * view or, for the date and count labels, to the grey footer bar. setObject fills every label and
 * the cover from the item. layoutSubviews places them at fixed offsets measured against the screen
 * width. The toolkit's own text label is emptied and hidden, so the title is drawn only by the
 * custom label.
 */
#include "messaging/ProfilePhotosAlbumsTableAlbumItemCell.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/StyleSheet.h"
#include "messaging/ProfilePhotosAlbumsTableAlbumItem.h"

namespace cq {

namespace {

// Shared by all four labels; the clear background lets the row's own colour show through.
std::shared_ptr<kit::Label> clearLabel(kit::Font font)
{
    auto label = std::make_shared<kit::Label>();
    label->setFont(std::move(font));
    label->setBackgroundColor(kit::Color::clear());
    return label;
}

// Widths come from the device screen, not from the cell's bounds, so every row spans the full
// screen width.
double screenWidth()
{
    return kit::Device::current().screenSize().width;
}

}

// Every row is 80 points high, whatever the object. The layout below fits inside that: the footer
// bar at 0–20, the cover at 25–75.
double ProfilePhotosAlbumsTableAlbumItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kRowHeight;
}

std::shared_ptr<kit::View> ProfilePhotosAlbumsTableAlbumItemCell::footerBar()
{
    // Made once, and later calls return the same view. Asking for the date or count label first
    // also creates the bar, because those labels add themselves to it.
    if (!footerBar_) {
        footerBar_ = std::make_shared<kit::View>();
        footerBar_->setBackgroundColor(kit::Color::lightGray());
        contentView()->addSubview(footerBar_);
    }
    return footerBar_;
}

std::shared_ptr<kit::Label> ProfilePhotosAlbumsTableAlbumItemCell::updateDateLabel()
{
    if (!updateDateLabel_) {
        updateDateLabel_ = clearLabel(kit::Font::system(12));
        footerBar()->addSubview(updateDateLabel_);
    }
    return updateDateLabel_;
}

std::shared_ptr<kit::Label> ProfilePhotosAlbumsTableAlbumItemCell::photoCountLabel()
{
    if (!photoCountLabel_) {
        photoCountLabel_ = clearLabel(kit::Font::system(12));
        photoCountLabel_->setTextAlignment(kit::TextAlignment::Right);
        footerBar()->addSubview(photoCountLabel_);
    }
    return photoCountLabel_;
}

std::shared_ptr<kit::ImageView> ProfilePhotosAlbumsTableAlbumItemCell::cover()
{
    if (!cover_) {
        cover_ = std::make_shared<kit::ImageView>();
        cover_->setBackgroundColor(kit::Color::clear());
        cover_->setContentMode(kit::ContentMode::AspectFit);
        // Starts on the bundled placeholder, so a cell shows a picture even before any album is
        // bound.
        cover_->setURLPath(kNoCover);
        contentView()->addSubview(cover_);
    }
    return cover_;
}

std::shared_ptr<kit::Label> ProfilePhotosAlbumsTableAlbumItemCell::titleLabel()
{
    if (!titleLabel_) {
        titleLabel_ = clearLabel(kit::Font::boldSystem(16));
        contentView()->addSubview(titleLabel_);
    }
    return titleLabel_;
}

std::shared_ptr<kit::Label> ProfilePhotosAlbumsTableAlbumItemCell::descriptionLabel()
{
    if (!descriptionLabel_) {
        // Wraps over as many lines as needed, but layout gives it only a 20-point frame.
        descriptionLabel_ = clearLabel(kit::Font::system(13));
        descriptionLabel_->setTextColor(kit::Color::darkGray());
        descriptionLabel_->setLineBreakMode(kit::LineBreakMode::WordWrap);
        descriptionLabel_->setNumberOfLines(0);
        contentView()->addSubview(descriptionLabel_);
    }
    return descriptionLabel_;
}

void ProfilePhotosAlbumsTableAlbumItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // The base binding runs first; the accessory and the toolkit label are then overridden for
    // album rows.
    kit::TableTextItemCell::setObject(object);
    setAccessoryType(kit::TableViewCellAccessory::None);
    // The item's text is shown by the title label, not the toolkit's.
    if (hasTextLabel())
        textLabel()->setText({});
    // Objects that are not albums keep only the base binding.
    auto album = std::dynamic_pointer_cast<ProfilePhotosAlbumsTableAlbumItem>(object);
    if (!album)
        return;
    // Every label is set on every bind, so a reused cell keeps nothing.
    updateDateLabel()->setText(album->updateDate());
    // A count of "12" shows as "[12]". An empty count leaves the label blank rather than showing
    // "[]".
    photoCountLabel()->setText(album->photoCount().empty() ? std::string() : kit::format("[%@]", { kit::arg(album->photoCount()) }));
    titleLabel()->setText(album->title());
    descriptionLabel()->setText(album->description());
    // An empty cover address falls back to the placeholder, so a reused cell never keeps the
    // previous album's cover.
    cover()->setURLPath(album->coverURL().empty() ? std::string(kNoCover) : album->coverURL());
    // A background view is made only when the style sheet sets a cell colour; otherwise the
    // background is left as it is.
    if (auto colour = kit::StyleSheet::global()->tableCellBackgroundColor()) {
        auto background = std::make_shared<kit::View>();
        background->setBackgroundColor(*colour);
        setBackgroundView(background);
    }
    setNeedsLayout();
}

void ProfilePhotosAlbumsTableAlbumItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    // Example on a 320-point screen: the count label spans x 260–310, and the title and
    // description start at x 60 and are 250 wide.
    const double width = screenWidth();
    footerBar()->setFrame({ 0, 0, width, 20 });
    updateDateLabel()->setFrame({ 5, 0, 120, 20 });
    photoCountLabel()->setFrame({ width - 60, 0, 50, 20 });
    cover()->setFrame({ 5, 25, 50, 50 });
    titleLabel()->setFrame({ 60, 25, width - 70, 20 });
    descriptionLabel()->setFrame({ 60, 50, width - 70, 20 });
    // Hidden after the base layout has run, so it never draws over the custom labels.
    if (hasTextLabel())
        textLabel()->setHidden(true);
}

}
