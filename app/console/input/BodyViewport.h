#pragma once

#include "console/frame/Frame.h"

#include <string>
#include <utility>
#include <vector>

namespace console {

class ConsoleActions;

// The part of the body the screen shows, and the moving keys: by rows in a
// list, by lines in a page or in a row longer than the screen, so that
// everything can be reached; a page key turns a screen, as a pager does.
// Each move answers what stopped it, or "".
class BodyViewport {
public:
    explicit BodyViewport(ConsoleActions& actions);

    // The frame's lines for `height` terminal lines, scrolled as the moves
    // left it; `cursorLines` receives where the cursor's row shows.
    std::vector<TextLine> compose(const Frame& frame, int height, CursorLines* cursorLines = nullptr);
    // The view brought up to `frame` as the terminal would show it, so that
    // a key typed before the screen was drawn moves from what it will show.
    void follow(const Frame& frame);

    std::string down(const Frame& frame);
    std::string up(const Frame& frame);
    std::string pageDown(const Frame& frame);
    std::string pageUp(const Frame& frame);
    std::string toTop(const Frame& frame);
    std::string toEnd(const Frame& frame);

    // Where the last compose put the body: its first line shown, and how
    // many lines of it showed.
    int top() const { return top_; }
    int shown() const { return shown_; }

private:
    void scrollLines(int lines) { scroll_.offset += lines; }
    // The screen shows the body from line `top`, a pager's turn: the
    // cursor goes with it.
    std::string showFrom(const Frame& frame, int top);
    // The cursor is on the last row, and lines follow below the screen.
    bool linesBelowLastRow(const Frame& frame) const;

    ConsoleActions& actions_;
    BodyScroll scroll_;
    int top_ = 0;
    int shown_ = 1;
    // The height of the last compose; 0 before the first.
    int height_ = 0;
};

}
