#include "console/input/BodyViewport.h"

#include "console/input/ConsoleActions.h"

#include <algorithm>

namespace console {

BodyViewport::BodyViewport(ConsoleActions& actions)
    : actions_(actions)
{
}

std::vector<TextLine> BodyViewport::compose(const Frame& frame, int height, CursorLines* cursorLines)
{
    height_ = height;
    auto lines = frame.compose(height, &scroll_, cursorLines);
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
    return actions_.lists().moveCursor(1);
}

std::string BodyViewport::up(const Frame& frame)
{
    const FrameRow* row = frame.drawnRow(frame.cursor);
    if (frame.rowCount() == 0 || (row && row->firstLine >= 0 && row->firstLine < top_)) {
        scrollLines(-1);
        return {};
    }
    return actions_.lists().moveCursor(-1);
}

std::string BodyViewport::pageDown(const Frame& frame)
{
    const int page = std::max(1, shown_ - 1);
    const int lines = static_cast<int>(frame.body.size());
    if (frame.rowCount() == 0 || frame.rows.empty()) {
        scrollLines(page);
        return {};
    }
    const bool allDrawn = frame.rows.back().number >= frame.rowCount();
    // At the end the cursor goes on to the last row.
    if (allDrawn && top_ + shown_ >= lines)
        return actions_.lists().moveCursorTo(frame.rowCount());
    // A screen on, the last line of this one the first of the next.
    const int top = allDrawn ? std::min(top_ + page, std::max(0, lines - shown_)) : top_ + page;
    if (top >= lines) {
        // Only the rows near the cursor are drawn (tall ones, as posts with
        // pictures, leave few): the next one not drawn yet comes next.
        const int next = frame.rows.back().number + 1;
        scroll_ = BodyScroll { next, 0, next };
        return actions_.lists().moveCursorTo(next);
    }
    return showFrom(frame, top);
}

std::string BodyViewport::pageUp(const Frame& frame)
{
    const int page = std::max(1, shown_ - 1);
    if (frame.rowCount() == 0 || frame.rows.empty()) {
        scrollLines(-page);
        return {};
    }
    const FrameRow& first = frame.rows.front();
    if (top_ - page < first.firstLine && first.number > 1) {
        // Rows above those drawn: the one right above comes, its end where
        // the reader goes on up from.
        const int previous = first.number - 1;
        scroll_ = BodyScroll { first.number, 0, frame.cursor };
        return actions_.lists().moveCursorTo(previous);
    }
    if (top_ <= 0)
        return toTop(frame);
    return showFrom(frame, std::max(0, top_ - page));
}

std::string BodyViewport::showFrom(const Frame& frame, int top)
{
    // The cursor goes to the first row that starts on the screen, else to
    // the row the screen begins in.
    const FrameRow* starting = nullptr;
    const FrameRow* holding = nullptr;
    for (const auto& r : frame.rows) {
        if (r.firstLine < 0)
            continue;
        if (r.firstLine <= top)
            holding = &r;
        if (!starting && r.firstLine >= top && r.firstLine < top + shown_)
            starting = &r;
    }
    // Only the rows near the cursor are drawn: where the drawn lines end on
    // the screen turned to, the row after the last drawn starts there, and
    // takes the cursor (drawn near it, the screen stays where it turned).
    const bool lastDrawn = holding && std::none_of(frame.rows.begin(), frame.rows.end(), [&](const FrameRow& r) {
        return r.firstLine >= 0 && r.number > holding->number;
    });
    if (!starting && lastDrawn && holding->number < frame.rowCount() && top + shown_ > static_cast<int>(frame.body.size())) {
        scroll_ = BodyScroll { holding->number, top - holding->firstLine, holding->number + 1 };
        return actions_.lists().moveCursorTo(holding->number + 1);
    }
    const FrameRow* target = starting ? starting : holding;
    if (!holding || !target) {
        scroll_ = BodyScroll { 0, top, frame.cursor };
        return {};
    }
    // Where no row starts on the screen turned to, the cursor goes to the
    // row the screen begins in: a row it comes to shows its header. One that
    // began in the lower half of the screen before starts the new one (less
    // than a screen on, nothing skipped).
    if (!starting && holding->number != frame.cursor && holding->firstLine >= top_ + shown_ / 2 && holding->firstLine < top)
        top = holding->firstLine;
    scroll_ = BodyScroll { holding->number, top - holding->firstLine, target->number };
    return actions_.lists().moveCursorTo(target->number);
}

std::string BodyViewport::toTop(const Frame& frame)
{
    scroll_ = BodyScroll { 0, 0, frame.rowCount() > 0 ? 1 : 0 };
    return frame.rowCount() > 0 ? actions_.lists().moveCursorTo(1) : std::string();
}

std::string BodyViewport::toEnd(const Frame& frame)
{
    if (frame.rowCount() > 0) {
        if (auto why = actions_.lists().moveCursorTo(frame.rowCount()); !why.empty())
            return why;
    }
    // The end of the page: the last row and whatever follows it.
    scroll_ = BodyScroll { 0, static_cast<int>(frame.body.size()), frame.rowCount() };
    return {};
}

}
