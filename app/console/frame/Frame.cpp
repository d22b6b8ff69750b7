#include "console/frame/Frame.h"

#include <algorithm>

namespace console {

int Frame::rowCount() const
{
    int n = 0;
    for (int rows : sectionRows)
        n += rows;
    return n;
}

std::optional<kit::IndexPath> Frame::indexPathOfRow(int number) const
{
    if (number < 1)
        return std::nullopt;
    int before = 0;
    for (int s = 0; s < static_cast<int>(sectionRows.size()); ++s) {
        const int rows = sectionRows[static_cast<std::size_t>(s)];
        if (number <= before + rows)
            return kit::IndexPath { s, number - before - 1 };
        before += rows;
    }
    return std::nullopt;
}

int Frame::numberOfRow(const kit::IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sectionRows.size()) || indexPath.row < 0
        || indexPath.row >= sectionRows[static_cast<std::size_t>(indexPath.section)])
        return 0;
    int before = 0;
    for (int s = 0; s < indexPath.section; ++s)
        before += sectionRows[static_cast<std::size_t>(s)];
    return before + indexPath.row + 1;
}

const FrameRow* Frame::drawnRow(int number) const
{
    // Rows are drawn in order without gaps.
    if (rows.empty() || number < rows.front().number || number > rows.back().number)
        return nullptr;
    const auto& row = rows[static_cast<std::size_t>(number - rows.front().number)];
    return row.number == number ? &row : nullptr;
}

int Frame::bodyHeight(int height) const
{
    return std::max(1, height - static_cast<int>(header.size()) - static_cast<int>(footer.size()));
}

std::vector<TextLine> Frame::compose(int height, BodyScroll* scroll, CursorLines* cursorLines) const
{
    if (cursorLines)
        *cursorLines = {};
    std::vector<TextLine> out(header.begin(), header.end());
    const int bodyTop = static_cast<int>(out.size());
    const FrameRow* row = drawnRow(cursor);
    // A row drawn in a box on top does not scroll the body.
    if (row && row->firstLine < 0)
        row = nullptr;

    int boxHeight = 0;
    for (const auto& box : boxes)
        boxHeight = std::max(boxHeight, static_cast<int>(box.size()));

    int shown;
    int top = 0;
    if (height <= 0) {
        // Everything, with room under the header for the boxes.
        shown = std::max(static_cast<int>(body.size()), boxes.empty() ? 0 : boxHeight + 1);
    } else {
        shown = bodyHeight(height);
        bool reveal = !scroll || scroll->cursorShown != cursor;
        if (scroll) {
            const FrameRow* anchor = scroll->anchorRow ? drawnRow(scroll->anchorRow) : nullptr;
            if (scroll->anchorRow && (!anchor || anchor->firstLine < 0))
                reveal = true;
            else
                top = (anchor ? anchor->firstLine : 0) + scroll->offset;
        }
        if (row) {
            const int last = row->firstLine + row->lineCount - 1;
            const int fits = std::min(row->lineCount, shown);
            if (reveal && scroll && scroll->cursorShown > cursor && row->lineCount > shown) {
                // Coming up onto a row longer than the screen: its end, where the reader left it.
                top = last - shown + 1;
            } else if (reveal) {
                // A row the cursor comes to shows from its start, and whole if it fits.
                if (row->firstLine < top)
                    top = row->firstLine;
                else if (row->firstLine + fits > top + shown)
                    top = row->firstLine + fits - shown;
            } else if (last < top) {
                // Scrolled on within the cursor's row (a long text): part of it stays.
                top = std::max(row->firstLine, last - shown + 1);
            } else if (row->firstLine >= top + shown) {
                top = row->firstLine;
            }
        }
        // The line being typed on stays in view.
        if (caretLine >= 0) {
            if (caretLine < top)
                top = caretLine;
            else if (caretLine >= top + shown)
                top = caretLine - shown + 1;
        }
        top = std::clamp(top, 0, std::max(0, static_cast<int>(body.size()) - shown));
        if (scroll) {
            // Anchored to the cursor's row where it shows, so that rows above
            // it that change height (a picture that came) leave it in place;
            // else to the last drawn row that starts at or above the top.
            *scroll = BodyScroll { 0, top, cursor };
            if (row && row->firstLine < top + shown && row->firstLine + row->lineCount > top) {
                scroll->anchorRow = row->number;
                scroll->offset = top - row->firstLine;
            } else {
                for (const auto& r : rows) {
                    if (r.firstLine < 0 || r.firstLine > top)
                        continue;
                    scroll->anchorRow = r.number;
                    scroll->offset = top - r.firstLine;
                }
            }
        }
    }
    for (int i = 0; i < shown; ++i) {
        const int b = top + i;
        out.push_back(b < static_cast<int>(body.size()) ? body[static_cast<std::size_t>(b)] : TextLine());
    }
    if (cursorLines && row) {
        const int first = std::max(row->firstLine, top);
        const int last = std::min(row->firstLine + row->lineCount, top + shown);
        if (last > first)
            *cursorLines = { bodyTop + first - top, last - first, row->firstLine >= top };
    }
    out.insert(out.end(), footer.begin(), footer.end());

    for (const auto& box : boxes) {
        const int h = static_cast<int>(box.size());
        int w = 0;
        for (const auto& l : box)
            w = std::max(w, l.width());
        const int y = height <= 0 ? bodyTop + 1 : bodyTop + std::max(0, (shown - h) / 2);
        const int x = std::max(0, (width - w) / 2);
        for (int i = 0; i < h && y + i < static_cast<int>(out.size()); ++i)
            out[static_cast<std::size_t>(y + i)].overlay(x, box[static_cast<std::size_t>(i)]);
    }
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

void Frame::askWanted(int first, int count) const
{
    const int end = std::min(static_cast<int>(body.size()), first + std::max(count, 0));
    for (int i = std::max(first, 0); i < end; ++i)
        body[static_cast<std::size_t>(i)].askWanted();
}

}
