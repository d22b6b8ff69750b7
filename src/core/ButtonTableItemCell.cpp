/*
 * Draws a ButtonTableItem's row of up to three buttons and a caption. The constructor makes the
 * caption label and three hidden buttons once. setObject then clears them and shows and wires only
 * the buttons whose bindings exist, plus the caption when the item has one. clear() runs both on
 * reuse and at every setObject, so no title, target or grey background carries over from an
 * earlier item. rowHeightForObject must agree with setObject's layout: only the taller row has
 * room for a caption under the buttons.
 */
#include "core/ButtonTableItemCell.h"

#include "core/ButtonTableItem.h"
#include "kit/base/Device.h"
#include "kit/ui/StyleSheet.h"

#include <cmath>

namespace cq {

namespace {

// Set on both the content view and the caption, so the caption's own background matches the grey
// row.
const kit::Color kGrayBackground = kit::Color::rgb(230, 230, 230);

// Titles the button for the normal state and gives it its natural size.
void fitTitle(kit::Button& button, const std::string& title)
{
    button.setTitle(title, kit::ControlState::Normal);
    button.sizeToFit();
}

// clear() removes every target, so each setObject adds one target per shown button and targets
// never pile up on a reused cell.
void wire(kit::Button& button, const ButtonTableItem::Binding& binding)
{
    button.addTarget(binding.target, binding.action, kit::ControlEvent::TouchUpInside);
    button.setHidden(false);
}

}

ButtonTableItemCell::ButtonTableItemCell()
{
    auto sheet = kit::StyleSheet::global();
    caption_ = std::make_shared<kit::Label>();
    caption_->setFont(kit::Font::system(14));
    caption_->setTextColor(sheet->linkTextColor());
    caption_->setTextAlignment(kit::TextAlignment::Center);
    caption_->setNumberOfLines(0);
    caption_->setLineBreakMode(kit::LineBreakMode::WordWrap);
    caption_->setHidden(true);
    contentView()->addSubview(caption_);
    // Index 0 is the left button, 1 the centre and 2 the right, as the header's accessors read
    // them.
    for (auto& button : buttons_) {
        button = kit::Button::withStyle("dropButton:");
        button->setHidden(true);
        contentView()->addSubview(button);
    }
    setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

double ButtonTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object& object)
{
    auto* item = dynamic_cast<const ButtonTableItem*>(&object);
    // A caption alone fits the 60-point row, since it starts at 10 and is 40 high. Under buttons
    // it starts at 50 and ends at 90, inside 95.
    if (item && item->hasAnyButton() && item->caption() && !item->caption()->empty())
        return kHeightWithCaption;
    return kHeight;
}

void ButtonTableItemCell::clear()
{
    for (auto& button : buttons_) {
        button->removeAllTargets();
        button->setTitle(std::nullopt, kit::ControlState::Normal);
        button->setHidden(true);
    }
    contentView()->setBackgroundColor(std::nullopt);
    caption_->setBackgroundColor(std::nullopt);
    caption_->setText({});
    caption_->setHidden(true);
}

void ButtonTableItemCell::prepareForReuse()
{
    kit::TableViewCell::prepareForReuse();
    clear();
}

void ButtonTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableViewCell::setObject(object);
    // A reused cell shows only what this item names, wired only to its targets.
    clear();
    setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    auto item = std::dynamic_pointer_cast<ButtonTableItem>(object);
    if (!item)
        return;

    if (item->gray()) {
        contentView()->setBackgroundColor(kGrayBackground);
        caption_->setBackgroundColor(kGrayBackground);
    }

    const double width = kit::Device::current().screenSize().width;

    if (const auto& center = item->center(); center.exists()) {
        auto& button = *centerButton();
        fitTitle(button, *center.title);
        // Example: a fitted width of 75 gives a half of 37, so on a 320-point screen the button
        // starts at 123.
        double half = std::trunc(button.frame().width / 2);
        button.setOrigin({ width / 2 - half, kButtonTop });
        wire(button, center);
    }
    if (const auto& left = item->left(); left.exists()) {
        auto& button = *leftButton();
        fitTitle(button, *left.title);
        button.setFrame({ kSideMargin, kButtonTop, kSideButtonWidth, button.frame().height });
        wire(button, left);
    }
    if (const auto& right = item->right(); right.exists()) {
        auto& button = *rightButton();
        fitTitle(button, *right.title);
        // Side buttons keep their fitted height but take the fixed 125-point width; on a 320-point
        // screen the right one spans 175 to 300.
        button.setFrame({ width - kSideButtonWidth - kRightMargin, kButtonTop, kSideButtonWidth, button.frame().height });
        wire(button, right);
    }

    // An empty caption is still shown, with its text set to the empty string.
    if (item->caption()) {
        double top = item->hasAnyButton() ? kCaptionTopWithButtons : kCaptionTopAlone;
        caption_->setText(*item->caption());
        caption_->setFrame({ 0, top, width, kCaptionHeight });
        caption_->setHidden(false);
    }
}

}
