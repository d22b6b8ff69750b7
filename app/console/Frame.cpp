/*
 * Composes a frame into the lines a screen of a given height shows. These are the header, then a
 * window onto the body that follows the cursor's row, then the footer, then each box overlaid in
 * the middle of the body area, all clipped to the frame's width. The caller keeps the scroll
 * position and passes it back each time, so the body moves only as far as needed. text() flattens
 * the same composition into plain text.
 */
#include "console/Frame.h"

#include <algorithm>

namespace console {

std::vector<TextLine> Frame::compose(int height, int* scroll, std::pair<int, int>* highlight) const
{
    if (highlight)
        *highlight = { 0, 0 };
    std::vector<TextLine> out(header.begin(), header.end());
    const int bodyTop = static_cast<int>(out.size());
    // A cursor outside rows gives no row, so nothing is highlighted and scrolling is left as
    // passed.
    const FrameRow* row = cursor >= 0 && cursor < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(cursor)] : nullptr;
    // A row drawn in a box on top does not scroll the body.
    if (row && row->firstLine < 0)
        row = nullptr;

    int boxHeight = 0;
    for (const auto& box : boxes)
        boxHeight = std::max(boxHeight, static_cast<int>(box.size()));

    int bodyHeight;
    int top = 0;
    // With no height there is no scrolling. The body is made at least one line taller than the
    // tallest box, because boxes are then placed from the line under the header.
    if (height <= 0) {
        // Everything, with room under the header for the boxes.
        bodyHeight = std::max(static_cast<int>(body.size()), boxes.empty() ? 0 : boxHeight + 1);
    } else {
        // Always at least one body line, even when the header and footer alone fill the height.
        bodyHeight = std::max(1, height - bodyTop - static_cast<int>(footer.size()));
        top = scroll ? *scroll : 0;
        if (row) {
            if (row->firstLine < top)
                top = row->firstLine;
            else if (row->firstLine + std::min(row->lineCount, bodyHeight) > top + bodyHeight)
                top = row->firstLine + std::min(row->lineCount, bodyHeight) - bodyHeight;
        }
        // Example: a 12-line body in 10 lines allows top from 0 to 2. A body shorter than the
        // screen always starts at 0.
        top = std::clamp(top, 0, std::max(0, static_cast<int>(body.size()) - bodyHeight));
        if (scroll)
            *scroll = top;
    }
    for (int i = 0; i < bodyHeight; ++i) {
        const int b = top + i;
        out.push_back(b < static_cast<int>(body.size()) ? body[static_cast<std::size_t>(b)] : TextLine());
    }
    // The highlight covers only the part of the row inside the visible window, in result line
    // numbers, so it counts the header lines too.
    if (highlight && row) {
        const int first = std::max(row->firstLine, top);
        const int last = std::min(row->firstLine + row->lineCount, top + bodyHeight);
        if (last > first)
            *highlight = { bodyTop + first - top, last - first };
    }
    out.insert(out.end(), footer.begin(), footer.end());

    for (const auto& box : boxes) {
        const int h = static_cast<int>(box.size());
        int w = 0;
        for (const auto& l : box)
            w = std::max(w, l.width());
        // Boxes are centred vertically in the body area, or put just under the header when there
        // is no height, and centred horizontally in the width.
        const int y = height <= 0 ? bodyTop + 1 : bodyTop + std::max(0, (bodyHeight - h) / 2);
        const int x = std::max(0, (width - w) / 2);
        for (int i = 0; i < h && y + i < static_cast<int>(out.size()); ++i)
            out[static_cast<std::size_t>(y + i)].overlay(x, box[static_cast<std::size_t>(i)]);
    }
    // Header plus footer can exceed the height when bodyHeight was forced to 1, so the result is
    // cut to exactly height lines.
    if (height > 0 && static_cast<int>(out.size()) > height)
        out.resize(static_cast<std::size_t>(height));
    for (auto& line : out)
        line = line.clipped(width);
    return out;
}

std::string Frame::text(int height) const
{
    std::string out;
    for (const auto& line : compose(height))
        out += line.trimmedRight().plain() + "\n";
    return out;
}

}
