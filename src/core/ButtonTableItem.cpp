/*
 * Fills a button row. The setters replace a whole binding, while setCButtonText changes only the
 * centre title and keeps its target and action. displayText gives the row's text.
 */
#include "core/ButtonTableItem.h"

namespace cq {

std::shared_ptr<ButtonTableItem> ButtonTableItem::itemWithCaption(std::optional<std::string> caption)
{
    auto item = std::make_shared<ButtonTableItem>();
    item->setCaption(std::move(caption));
    return item;
}

void ButtonTableItem::setLeftButton(std::string text, std::weak_ptr<const void> target, Action action)
{
    left_ = { std::move(text), std::move(target), std::move(action) };
}

void ButtonTableItem::setCenterButton(std::string text, std::weak_ptr<const void> target, Action action)
{
    center_ = { std::move(text), std::move(target), std::move(action) };
}

void ButtonTableItem::setRightButton(std::string text, std::weak_ptr<const void> target, Action action)
{
    right_ = { std::move(text), std::move(target), std::move(action) };
}

void ButtonTableItem::setCButtonText(std::string text)
{
    center_.title = std::move(text);
}

std::string ButtonTableItem::displayText() const
{
    // The caption names the row; a row of buttons alone reads as its titles.
    if (caption_ && !caption_->empty())
        return *caption_;
    std::string out;
    // Buttons are read left to right and joined by one space, and an empty-title button still
    // counts. With no caption, left "Prev", centre "" and right "Next" give "Prev  Next", with two
    // spaces.
    for (const auto* binding : { &left_, &center_, &right_ }) {
        if (!binding->exists())
            continue;
        if (!out.empty())
            out += " ";
        out += *binding->title;
    }
    return out;
}

}
