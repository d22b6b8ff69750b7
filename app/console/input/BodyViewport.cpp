#include "console/input/BodyViewport.h"

#include "console/input/ConsoleActions.h"

#include <algorithm>

namespace console {

BodyViewport::BodyViewport(ConsoleActions& actions)
    : actions_(actions)
{
}

std::vector<TextLine> BodyViewport::compose(const Frame& frame, int height, std::pair<int, int>* highlight)
{
    height_ = height;
    auto lines = frame.compose(height, &scroll_, highlight);
    shown_ = frame.bodyHeight(height);
    const FrameRow* anchor = scroll_.anchorRow ? frame.drawnRow(scroll_.anchorRow) : nullptr;
    top_ = (anchor ? anchor->firstLine : 0) + scroll_.offset;
    return lines;
}

void BodyViewport::follow(const Frame& frame)
{
    if (height_ > 0)
        compose(frame, height_);
}

bool BodyViewport::linesBelowLastRow(const Frame& frame) const
{
    return frame.cursor == frame.rowCount() && top_ + shown_ < static_cast<int>(frame.body.size());
}

std::string BodyViewport::down(const Frame& frame)
{
    const FrameRow* row = frame.drawnRow(frame.cursor);
    if (frame.rowCount() == 0 || (row && row->firstLine >= 0 && row->firstLine + row->lineCount > top_ + shown_)
        || linesBelowLastRow(frame)) {
        scrollLines(1);
        return {};
    }
    return actions_.moveCursor(1);
}

std::string BodyViewport::up(const Frame& frame)
{
    const FrameRow* row = frame.drawnRow(frame.cursor);
    if (frame.rowCount() == 0 || (row && row->firstLine >= 0 && row->firstLine < top_)) {
        scrollLines(-1);
        return {};
    }
    return actions_.moveCursor(-1);
}

std::string BodyViewport::pageDown(const Frame& frame)
{
    const int page = std::max(1, shown_ - 1);
    const FrameRow* row = frame.drawnRow(frame.cursor);
    if (frame.rowCount() == 0 || !row || row->firstLine < 0) {
        scrollLines(page);
        return {};
    }
    // A row longer than the screen is read a page at a time first.
    if (const int below = row->firstLine + row->lineCount - (top_ + shown_); below > 0) {
        scrollLines(std::min(page, below));
        return {};
    }
    // The first row after the cursor not wholly shown comes to the top, under
    // the cursor: a row cut by the screen's foot is read from its start.
    for (const auto& r : frame.rows) {
        if (r.number > frame.cursor && r.firstLine >= 0 && r.firstLine + r.lineCount > top_ + shown_) {
            scroll_ = BodyScroll { r.number, 0, r.number };
            return actions_.moveCursorTo(r.number);
        }
    }
    // Only the rows near the cursor are drawn (tall ones, as posts with
    // pictures, leave few): the next one not drawn yet is the next page.
    if (!frame.rows.empty() && frame.rows.back().number < frame.rowCount()) {
        const int next = frame.rows.back().number + 1;
        scroll_ = BodyScroll { next, 0, next };
        return actions_.moveCursorTo(next);
    }
    // What the screen shows after its last row (a bar of controls) is read too.
    if (linesBelowLastRow(frame)) {
        scrollLines(page);
        return {};
    }
    return actions_.moveCursorTo(frame.rowCount());
}

std::string BodyViewport::pageUp(const Frame& frame)
{
    const int page = std::max(1, shown_ - 1);
    const FrameRow* row = frame.drawnRow(frame.cursor);
    if (frame.rowCount() == 0 || !row || row->firstLine < 0) {
        scrollLines(-page);
        return {};
    }
    if (const int above = top_ - row->firstLine; above > 0) {
        scrollLines(-std::min(page, above));
        return {};
    }
    // The screen moves up a page; the cursor goes to the first row that starts
    // on it, else to the row the page begins in (one longer than the screen).
    const int newTop = std::max(0, top_ - page);
    const FrameRow* holding = nullptr;
    for (const auto& r : frame.rows) {
        if (r.firstLine < 0 || r.number >= frame.cursor)
            continue;
        if (r.firstLine >= newTop) {
            scroll_ = BodyScroll { r.number, newTop - r.firstLine, r.number };
            return actions_.moveCursorTo(r.number);
        }
        holding = &r;
    }
    if (holding && newTop > 0) {
        scroll_ = BodyScroll { holding->number, newTop - holding->firstLine, holding->number };
        return actions_.moveCursorTo(holding->number);
    }
    return toTop(frame);
}

std::string BodyViewport::toTop(const Frame& frame)
{
    scroll_ = BodyScroll { 0, 0, frame.rowCount() > 0 ? 1 : 0 };
    return frame.rowCount() > 0 ? actions_.moveCursorTo(1) : std::string();
}

std::string BodyViewport::toEnd(const Frame& frame)
{
    if (frame.rowCount() > 0) {
        if (auto why = actions_.moveCursorTo(frame.rowCount()); !why.empty())
            return why;
    }
    // The end of the page: the last row and whatever follows it.
    scroll_ = BodyScroll { 0, static_cast<int>(frame.body.size()), frame.rowCount() };
    return {};
}

}
