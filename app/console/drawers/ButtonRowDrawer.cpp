/*
 * Draws a button table item cell as text lines. The visible buttons share one line, each placed
 * left, centred or right by its slot, or get a line each when together they are wider than the
 * row. The caption's own drawing follows underneath. install registers the drawer with
 * ViewRenderers for that cell type.
 */
#include "console/drawers/ButtonRowDrawer.h"

#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "core/ButtonTableItemCell.h"

#include <algorithm>

namespace console {

namespace {

std::optional<Drawing> drawButtonRow(cq::ButtonTableItemCell& cell, int width, RenderContext& context)
{
    struct Piece {
        int side;
        TextLine line;
    };
    std::vector<Piece> pieces;
    int total = 0;
    const std::shared_ptr<kit::Button>* buttons[] = { &cell.leftButton(), &cell.centerButton(), &cell.rightButton() };
    for (int side = 0; side < 3; ++side) {
        const auto& button = *buttons[side];
        if (!button || button->isHidden())
            continue;
        auto drawing = ViewRenderers::draw(*button, width, context);
        if (!drawing || drawing->lines.empty())
            continue;
        // Each piece's width plus a 2-column gap before every piece but the first; buttons 6 and 8
        // wide need 16 columns.
        total += (pieces.empty() ? 0 : 2) + drawing->lines.front().width();
        pieces.push_back({ side, drawing->lines.front() });
    }
    std::vector<TextLine> out;
    if (total <= width) {
        TextLine line;
        // Starting at -2 lets the first piece sit at column 0.
        int end = -2;
        for (const auto& piece : pieces) {
            const int w = piece.line.width();
            // The slot's place is pushed right past the previous piece plus a gap. At width 40
            // with buttons 6, 8 and 6 wide, they land at 0, 16 and 34.
            const int at = std::max(piece.side == 0 ? 0 : piece.side == 1 ? (width - w) / 2 : width - w, end + 2);
            line.overlay(at, piece.line);
            end = at + w;
        }
        if (!pieces.empty())
            out.push_back(line.clipped(width));
    } else {
        // Too narrow for them side by side: one a line.
        for (const auto& piece : pieces)
            out.push_back(piece.line.clipped(width));
    }
    if (const auto& caption = cell.captionLabel(); caption && !caption->isHidden())
        if (auto drawing = ViewRenderers::draw(*caption, width, context))
            for (auto& l : drawing->lines)
                out.push_back(std::move(l));
    // A row with nothing visible still takes one blank line.
    if (out.empty())
        out.emplace_back();
    return Drawing(std::move(out));
}

}

void ButtonRowDrawer::install()
{
    ViewRenderers::addFor<cq::ButtonTableItemCell>(drawButtonRow);
}

}
