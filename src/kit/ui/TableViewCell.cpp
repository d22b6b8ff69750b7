/*
 * Implements the base row cell: it builds its content view and labels on first use, resets its
 * state for reuse, lights the labels for selection and highlight, and lays out by cutting the
 * editing inset and accessory room out of the bounds before placing the labels. The labels live
 * inside the content view, so textLabel() and detailTextLabel() create it first through
 * contentView(). layoutSubviews then sizes the content view and frames the labels inside it.
 * Selected and highlighted share the labels' highlight, so each setter combines its own flag with
 * the other one.
 */
#include "kit/ui/TableViewCell.h"

#include "kit/ui/TableItem.h"

namespace kit {

TableViewCell::TableViewCell()
    : View(Rect { 0, 0, 320, kDefaultRowHeight })
{
}

// This is the base answer for every object; it ignores both arguments, so with variable row
// heights on, rows stay 44 high unless the subclass declares its own.
double TableViewCell::rowHeightForObject(const TableView&, const Object&)
{
    return kDefaultRowHeight;
}

void TableViewCell::setObject(const std::shared_ptr<Object>& object)
{
    // This asks for a redraw even when the same object is set again.
    setNeedsDisplay();
    object_ = object;
}

// This resets only the base class's state to the values its fields start with. The labels and
// content view are kept, emptied and unlit, not removed, so a reused cell keeps its subview tree.
// reuseIdentifier_ and editing_ are left unchanged.
void TableViewCell::prepareForReuse()
{
    object_.reset();
    if (textLabel_) {
        textLabel_->setText({});
        textLabel_->setHighlighted(false);
    }
    if (detailTextLabel_) {
        detailTextLabel_->setText({});
        detailTextLabel_->setHighlighted(false);
    }
    imageURL_.clear();
    accessoryType_ = TableViewCellAccessory::None;
    editingAccessoryType_ = TableViewCellAccessory::None;
    accessoryView_.reset();
    selectionStyle_ = TableViewCellSelectionStyle::Blue;
    backgroundView_.reset();
    selectedBackgroundView_.reset();
    selected_ = false;
    highlighted_ = false;
    showsReorderControl_ = false;
}

std::shared_ptr<View> TableViewCell::contentView()
{
    if (!contentView_) {
        // The content view takes the cell's bounds as they are at this first call; later frames
        // come from layoutSubviews.
        contentView_ = std::make_shared<View>(bounds());
        addSubview(contentView_);
    }
    return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::boldSystem(17));
        textLabel_->setHighlightedTextColor(Color::whiteColor());
        textLabel_->setBackgroundColor(Color::clear());
        contentView()->addSubview(textLabel_);
        // Asks for a layout pass so that the new label gets framed.
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::system(14));
        detailTextLabel_->setTextColor(Color::gray());
        detailTextLabel_->setHighlightedTextColor(Color::whiteColor());
        detailTextLabel_->setBackgroundColor(Color::clear());
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

// The animated flag is ignored. With selection style None, selecting leaves the labels unlit
// unless the cell is highlighted, even though isSelected() answers true.
void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    bool lit = selected && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (textLabel_) {
        textLabel_->setHighlighted(lit || highlighted_);
    }
    if (detailTextLabel_) {
        detailTextLabel_->setHighlighted(lit || highlighted_);
    }
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    // Unlike setSelected, the None style filters the stored flag itself, so isHighlighted() stays
    // false for such a cell even after setHighlighted(true).
    highlighted_ = highlighted && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (textLabel_) {
        textLabel_->setHighlighted(highlighted_ || selected_);
    }
    if (detailTextLabel_) {
        detailTextLabel_->setHighlighted(highlighted_ || selected_);
    }
}

void TableViewCell::setEditing(bool editing, bool)
{
    setNeedsDisplay();
    // The redraw above is requested even when nothing changes; a real change relays out at once,
    // so the editing inset holds before returning.
    if (editing_ == editing) {
        return;
    }
    editing_ = editing;
    setNeedsLayout();
    layoutIfNeeded();
}

// For example, a 320-wide cell while editing with a checkmark editing accessory gets content x 32
// and width 320-32-30 = 258. With a 40-wide accessory view instead, the width is 288-50 = 238 and
// the view sits at x 270, centred vertically.
void TableViewCell::layoutSubviews()
{
    Rect content = bounds();
    if (editing_) {
        content.x += kEditingInset;
        content.width -= kEditingInset;
    }
    TableViewCellAccessory accessory = editing_ ? editingAccessoryType_ : accessoryType_;
    if (accessory != TableViewCellAccessory::None || accessoryView_) {
        double width = accessoryView_ ? accessoryView_->frame().width + kHPadding : kAccessoryWidth;
        content.width -= width;
        if (accessoryView_) {
            accessoryView_->setFrame({ content.maxX(), (content.height - accessoryView_->frame().height) / 2,
                accessoryView_->frame().width, accessoryView_->frame().height });
        }
    }
    // A very narrow cell gets a zero-width content view rather than a negative one.
    if (content.width < 0) {
        content.width = 0;
    }
    contentView()->setFrame(content);
    Rect inner = contentView()->bounds().inset({ 0, kHPadding, 0, kHPadding });
    // Two lines are used only when the detail label exists and has text: the title at y 2 to 24
    // and the detail at 24 to 42. Otherwise the title fills the padded bounds and an empty detail
    // label keeps its old frame.
    if (textLabel_ && detailTextLabel_ && !detailTextLabel_->text().empty()) {
        textLabel_->setFrame({ inner.x, 2, inner.width, 22 });
        detailTextLabel_->setFrame({ inner.x, 24, inner.width, 18 });
    } else if (textLabel_) {
        textLabel_->setFrame(inner);
    }
}

void TableViewCell::showLink(bool linked)
{
    setAccessoryType(linked ? TableViewCellAccessory::DisclosureIndicator : TableViewCellAccessory::None);
    setSelectionStyle(linked ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);
}

// For example, a 300-wide content view with imageSize 34 and an image URL gives x 10+44 = 54 and
// width 280-44 = 236. Without a URL, no picture column is reserved.
Rect TableViewCell::paddedContentBounds(double imageSize)
{
    Rect inner = contentView()->bounds().inset({ kVPadding, kHPadding, kVPadding, kHPadding });
    if (imageSize > 0 && !imageURL_.empty()) {
        inner.x += imageSize + kHPadding;
        inner.width -= imageSize + kHPadding;
    }
    return inner;
}

std::string describeAccessory(TableViewCellAccessory accessory)
{
    switch (accessory) {
    case TableViewCellAccessory::None:
        return "none";
    case TableViewCellAccessory::DisclosureIndicator:
        return "disclosure";
    case TableViewCellAccessory::DetailDisclosureButton:
        return "detail";
    case TableViewCellAccessory::Checkmark:
        return "checkmark";
    }
    // A value outside the enum also reads as none.
    return "none";
}

std::string TableViewCell::describeDetails() const
{
    // Only a non-None accessory and a selected state add to the base view's details, separated by
    // spaces.
    std::string out = View::describeDetails();
    if (accessoryType_ != TableViewCellAccessory::None) {
        out += (out.empty() ? "" : " ") + std::string("accessory=") + describeAccessory(accessoryType_);
    }
    if (selected_) {
        out += (out.empty() ? "" : " ") + std::string("selected");
    }
    return out;
}

}
