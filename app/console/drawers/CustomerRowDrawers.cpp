/*
 * Registers text drawers for two row views: the vote badge, drawn as its count with a voting or
 * tap hint, and the picture row, drawn as its picture view's lines plus the picture's URL. The
 * static locals make each registration happen once however often install runs.
 */
#include "console/drawers/CustomerRowDrawers.h"

#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "rows/ImageItem.h"
#include "rows/ImageItemCell.h"
#include "rows/VigiloDiggView.h"

namespace console {

namespace {

std::optional<Drawing> drawBadge(cq::VigiloDiggView& badge, int width, RenderContext& context)
{
    // The badge is narrow: the count, then what a tap does, each on a line.
    std::vector<TextLine> lines { TextLine(std::to_string(badge.diggCount()) + " " + badge.votesLabel()->text()).clipped(width) };
    // While a vote is pending, that replaces the tap hint.
    if (badge.isVoting()) {
        lines.push_back(TextLine("voting...", TextAttr::faint()).clipped(width));
    } else if (badge.allowTap() && !badge.tapArea()->isHidden()) {
        if (auto drawing = ViewRenderers::draw(*badge.tapArea(), width, context); drawing && !drawing->lines.empty())
            lines.push_back(drawing->lines.front());
    }
    return Drawing(std::move(lines));
}

std::optional<Drawing> drawPictureRow(cq::ImageItemCell& cell, int width, RenderContext& context)
{
    auto item = std::dynamic_pointer_cast<cq::ImageItem>(cell.object());
    // Without an image item or a loaded picture, the row is one blank line.
    if (!item || !cell.imageView2()->image())
        return Drawing(std::vector<TextLine> { TextLine() });
    std::vector<TextLine> lines;
    if (auto drawn = ViewRenderers::draw(*cell.imageView2(), width, context))
        lines = std::move(drawn->lines);
    // The URL line is added even when the picture view drew nothing.
    lines.push_back(TextLine("[picture: " + item->imageURL() + "]", TextAttr::faint()).clipped(width));
    return Drawing(std::move(lines));
}

}

void CustomerRowDrawers::install()
{
    static const int badge = ViewRenderers::addFor<cq::VigiloDiggView>(drawBadge);
    static const int picture = ViewRenderers::addFor<cq::ImageItemCell>(drawPictureRow);
    (void)badge;
    (void)picture;
}

}
