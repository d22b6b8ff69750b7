/*
 * Emulates enough of a terminal to check what a program drew. write() runs each byte through a
 * state machine: plain text with UTF-8 gathering, escapes, CSI sequences and string sequences,
 * which move a cursor over a grid of cells, erase, and scroll inside a top/bottom region. A device
 * control string carrying sixel data records a Graphic over the cells its pixel size covers and
 * stamps them with its number; graphics() reports only those whose cells are still stamped after
 * later text, erasing or scrolling. line() reads a row back.
 */
#include "support/TerminalScreen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace cqtest {

namespace {

// The numbers of a CSI's parameters; an empty one is `fallback`.
std::vector<int> numbers(const std::string& params, int fallback)
{
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = params.find(';', start);
        const std::string part = params.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty part takes the fallback, so "5;;12" with fallback 0 gives {5, 0, 12}, and an
        // empty string gives just {fallback}; a non-numeric part reads as 0.
        out.push_back(part.empty() ? fallback : std::atoi(part.c_str()));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// A sixel picture's size in pixels: its raster attributes, else what its
// data covers (a band is six pixels high, each data character a column).
std::pair<int, int> sixelSize(const std::string& data)
{
    const std::size_t raster = data.find('"');
    if (raster != std::string::npos) {
        const auto values = numbers(data.substr(raster + 1, data.find_first_not_of("0123456789;", raster + 1) - raster - 1), 0);
        // Raster attributes are `"Pan;Pad;Ph;Pv`, so the third and fourth numbers are width and
        // height: `"1;1;40;18` gives 40 by 18; fewer than four, or a zero, falls back to counting
        // the data.
        if (values.size() >= 4 && values[2] > 0 && values[3] > 0)
            return { values[2], values[3] };
    }
    int width = 0;
    int bands = 0;
    int x = 0;
    bool any = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        // A colour command and its parameters take no column.
        if (c == '#') {
            while (i + 1 < data.size() && (std::isdigit(static_cast<unsigned char>(data[i + 1])) || data[i + 1] == ';'))
                ++i;
        } else if (c == '!') {
            std::size_t j = i + 1;
            while (j < data.size() && std::isdigit(static_cast<unsigned char>(data[j])))
                ++j;
            const int count = std::atoi(data.substr(i + 1, j - i - 1).c_str());
            x += count;
            i = j;
            any = true;
        } else if (c == '$') {
            x = 0;
        } else if (c == '-') {
            ++bands;
            x = 0;
        } else if (c >= '?' && c <= '~') {
            ++x;
            any = true;
        }
        width = std::max(width, x);
    }
    return { width, (bands + (any ? 1 : 0)) * 6 };
}

}

TerminalScreen::TerminalScreen(int columns, int rows, int cellWidth, int cellHeight)
    : columns_(columns)
    , rows_(rows)
    , cellWidth_(cellWidth)
    , cellHeight_(cellHeight)
    , cells_(static_cast<std::size_t>(columns * rows))
    , bottom_(rows - 1)
{
}

void TerminalScreen::write(std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::Ground:
            // Continuation bytes extend a gathered UTF-8 character, which is printed as one cell
            // once the count from its lead byte is reached; any other byte drops a partly gathered
            // character.
            if (utf8Left_ > 0 && (byte & 0xc0) == 0x80) {
                utf8_ += c;
                if (--utf8Left_ == 0)
                    print(utf8_);
            } else if (c == '\x1b') {
                utf8Left_ = 0;
                state_ = State::Escape;
            } else if (byte < 0x20 || byte == 0x7f) {
                utf8Left_ = 0;
                control(c);
            } else if (byte < 0x80) {
                utf8Left_ = 0;
                print(std::string(1, c));
            } else {
                utf8_ = std::string(1, c);
                // The lead byte sets how many continuation bytes follow: 0xF0 and up three, 0xE0
                // and up two, any other one.
                utf8Left_ = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
            }
            break;
        case State::Escape:
            if (c == '[') {
                state_ = State::Csi;
                pending_.clear();
            } else if (c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X') {
                state_ = State::String;
                stringKind_ = c;
                pending_.clear();
            } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '#' || c == '%') {
                state_ = State::EscapeCharset;
            } else {
                state_ = State::Ground;
                escape(c);
            }
            break;
        case State::EscapeCharset:
            state_ = State::Ground;
            break;
        case State::Csi:
            // A CSI ends at a final byte from 0x40 to 0x7E; everything before it, parameters and
            // intermediates, is passed on with the final at its end.
            if (byte >= 0x40 && byte <= 0x7e) {
                state_ = State::Ground;
                csi(pending_ + c);
            } else {
                pending_ += c;
            }
            break;
        case State::String:
            if (c == '\x1b')
                state_ = State::StringEscape;
            else if (c == '\x07' && stringKind_ == ']')
                state_ = State::Ground;
            else
                pending_ += c;
            break;
        case State::StringEscape:
            // ESC inside a string ends it only when followed by a backslash; otherwise both bytes
            // stay in the body and collection goes on.
            if (c == '\\') {
                state_ = State::Ground;
                if (stringKind_ == 'P')
                    dcs(pending_);
            } else {
                pending_ += '\x1b';
                pending_ += c;
                state_ = State::String;
            }
            break;
        }
    }
}

void TerminalScreen::print(const std::string& character)
{
    // Wrap is deferred: printing into the last column leaves the cursor there with wrapPending_
    // set, and only the next printed character moves to the next line first, so a full-width line
    // followed by CR LF leaves no blank line.
    if (wrapPending_) {
        wrapPending_ = false;
        x_ = 0;
        lineFeed();
    }
    at(y_, x_) = Cell { character, 0 };
    if (x_ + 1 < columns_)
        ++x_;
    else
        wrapPending_ = true;
}

void TerminalScreen::control(char c)
{
    switch (c) {
    case '\r':
        x_ = 0;
        wrapPending_ = false;
        break;
    case '\n':
    case '\v':
    case '\f':
        lineFeed();
        break;
    case '\b':
        x_ = std::max(0, x_ - 1);
        wrapPending_ = false;
        break;
    case '\t':
        // Tab stops are every 8 columns: column 3 goes to 8, column 8 to 16, and never past the
        // last column.
        x_ = std::min(columns_ - 1, (x_ / 8 + 1) * 8);
        break;
    default:
        break;
    }
}

void TerminalScreen::escape(char final)
{
    switch (final) {
    case '7':
        savedX_ = x_;
        savedY_ = y_;
        break;
    case '8':
        x_ = savedX_;
        y_ = savedY_;
        wrapPending_ = false;
        break;
    case 'D':
        lineFeed();
        break;
    case 'E':
        x_ = 0;
        lineFeed();
        break;
    case 'M':
        // At the top of the region a reverse index scrolls the region down; elsewhere it moves up
        // one row, stopping at row 0.
        if (y_ == top_)
            scrollDown(top_, bottom_, 1);
        else
            y_ = std::max(0, y_ - 1);
        break;
    case 'c':
        // The cells, cursor and region are reset; the saved cursor and drawn_ are kept, though
        // with every cell cleared graphics() reports none of them.
        for (auto& cell : cells_)
            cell = Cell {};
        x_ = y_ = 0;
        top_ = 0;
        bottom_ = rows_ - 1;
        break;
    default:
        break;
    }
}

void TerminalScreen::csi(const std::string& body)
{
    const char final = body.back();
    std::string params = body.substr(0, body.size() - 1);
    // A leading private marker is stripped so the parameters parse: "?1049h" gives params "1049"
    // with privateMode set.
    const bool privateMode = !params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=');
    if (privateMode)
        params.erase(0, 1);
    const auto n = numbers(params, 0);
    // A missing or zero parameter takes the fallback, so CSI 0 A moves up one row like CSI A.
    auto arg = [&](std::size_t i, int fallback) { return i < n.size() && n[i] > 0 ? n[i] : fallback; };
    // Every CSI cancels a pending wrap.
    wrapPending_ = false;
    switch (final) {
    case 'H':
    case 'f':
        // Row and column are 1-based and clamped to the screen: CSI 5;10H puts the cursor at row
        // 4, column 9.
        y_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
        x_ = std::clamp(arg(1, 1) - 1, 0, columns_ - 1);
        break;
    case 'A':
        y_ = std::max(0, y_ - arg(0, 1));
        break;
    case 'B':
    case 'e':
        y_ = std::min(rows_ - 1, y_ + arg(0, 1));
        break;
    case 'C':
    case 'a':
        x_ = std::min(columns_ - 1, x_ + arg(0, 1));
        break;
    case 'D':
        x_ = std::max(0, x_ - arg(0, 1));
        break;
    case 'E':
        y_ = std::min(rows_ - 1, y_ + arg(0, 1));
        x_ = 0;
        break;
    case 'F':
        y_ = std::max(0, y_ - arg(0, 1));
        x_ = 0;
        break;
    case 'G':
    case '`':
        x_ = std::clamp(arg(0, 1) - 1, 0, columns_ - 1);
        break;
    case 'd':
        y_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
        break;
    case 'K': {
        // The mode is read raw, so 0 stays 0: 0 erases from the cursor to the end, 1 from the
        // start through the cursor, any other the whole line.
        const int mode = n.empty() ? 0 : n[0];
        if (mode == 0)
            erase(y_, x_, columns_);
        else if (mode == 1)
            erase(y_, 0, x_ + 1);
        else
            erase(y_, 0, columns_);
        break;
    }
    case 'J': {
        const int mode = n.empty() ? 0 : n[0];
        if (mode == 0) {
            erase(y_, x_, columns_);
            for (int row = y_ + 1; row < rows_; ++row)
                erase(row, 0, columns_);
        } else if (mode == 1) {
            for (int row = 0; row < y_; ++row)
                erase(row, 0, columns_);
            erase(y_, 0, x_ + 1);
        } else {
            for (int row = 0; row < rows_; ++row)
                erase(row, 0, columns_);
        }
        break;
    }
    case 'X':
        erase(y_, x_, std::min(columns_, x_ + arg(0, 1)));
        break;
    case 'P': {
        // The rest of the line moves left, blanks come in at its end.
        const int count = std::min(arg(0, 1), columns_ - x_);
        // With 10 columns, x at 2 and a count of 3, columns 2 to 6 take what was in 5 to 9 and
        // columns 7 to 9 go blank.
        for (int column = x_; column < columns_; ++column)
            at(y_, column) = column + count < columns_ ? at(y_, column + count) : Cell {};
        break;
    }
    case '@': {
        const int count = std::min(arg(0, 1), columns_ - x_);
        // Going right to left reads each cell before it is overwritten.
        for (int column = columns_ - 1; column >= x_; --column)
            at(y_, column) = column - count >= x_ ? at(y_, column - count) : Cell {};
        break;
    }
    case 'L':
        // Insert and delete line work from the cursor row to the region's bottom, and only while
        // the cursor is inside the region.
        if (y_ >= top_ && y_ <= bottom_)
            scrollDown(y_, bottom_, arg(0, 1));
        break;
    case 'M':
        if (y_ >= top_ && y_ <= bottom_)
            scrollUp(y_, bottom_, arg(0, 1));
        break;
    case 'S':
        scrollUp(top_, bottom_, arg(0, 1));
        break;
    case 'T':
        if (!privateMode)
            scrollDown(top_, bottom_, arg(0, 1));
        break;
    case 'r':
        if (!privateMode) {
            // The region is 1-based, its bottom defaulting to the last row and never above the
            // top, and the cursor goes home: CSI 2;5r on 24 rows gives rows 1 to 4.
            top_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
            bottom_ = std::clamp(arg(1, rows_) - 1, top_, rows_ - 1);
            x_ = y_ = 0;
        }
        break;
    case 'h':
    case 'l':
        // The other screen comes up blank, and the first is blank again
        // when it comes back (as far as these tests go).
        if (privateMode && (n[0] == 1049 || n[0] == 47 || n[0] == 1047))
            for (int row = 0; row < rows_; ++row)
                erase(row, 0, columns_);
        break;
    default:
        break;
    }
}

void TerminalScreen::dcs(const std::string& body)
{
    // Only a DCS whose numeric parameters end in 'q' is sixel data; any other is ignored.
    const std::size_t q = body.find_first_not_of("0123456789;");
    if (q == std::string::npos || body[q] != 'q')
        return;
    const auto [width, height] = sixelSize(body.substr(q + 1));
    Graphic graphic;
    graphic.line = y_;
    graphic.column = x_;
    // The covered cells are the pixel size rounded up, clipped to what lies right of and below the
    // cursor: 25 pixels with 10-pixel cells is 3 columns; the cursor does not move.
    graphic.columns = std::min(columns_ - x_, (width + cellWidth_ - 1) / cellWidth_);
    graphic.rows = std::min(rows_ - y_, (height + cellHeight_ - 1) / cellHeight_);
    drawn_.push_back(graphic);
    // The id is the graphic's 1-based place in drawn_, so 0 in a cell means no graphic.
    const int id = static_cast<int>(drawn_.size());
    for (int row = 0; row < graphic.rows; ++row)
        for (int column = 0; column < graphic.columns; ++column)
            at(graphic.line + row, graphic.column + column).graphic = id;
}

void TerminalScreen::erase(int row, int from, int to)
{
    // The range is clamped to the row, and `to` is exclusive.
    for (int column = std::max(0, from); column < std::min(to, columns_); ++column)
        at(row, column) = Cell {};
}

void TerminalScreen::lineFeed()
{
    // A line feed at the region's bottom scrolls the region; below the region the cursor moves
    // down but stops at the last row without scrolling.
    if (y_ == bottom_)
        scrollUp(top_, bottom_, 1);
    else
        y_ = std::min(rows_ - 1, y_ + 1);
}

void TerminalScreen::scrollUp(int top, int bottom, int count)
{
    // Going top to bottom reads each row before it is overwritten; blank rows come in at the
    // bottom.
    for (int row = top; row <= bottom; ++row)
        for (int column = 0; column < columns_; ++column)
            at(row, column) = row + count <= bottom ? at(row + count, column) : Cell {};
}

void TerminalScreen::scrollDown(int top, int bottom, int count)
{
    for (int row = bottom; row >= top; --row)
        for (int column = 0; column < columns_; ++column)
            at(row, column) = row - count >= top ? at(row - count, column) : Cell {};
}

std::vector<TerminalScreen::Graphic> TerminalScreen::graphics() const
{
    std::vector<Graphic> out;
    for (std::size_t i = 0; i < drawn_.size(); ++i) {
        Graphic graphic = drawn_[i];
        // A graphic's shown cells are those still carrying its id; one fully overdrawn, erased or
        // scrolled away is left out.
        graphic.cellsShown = static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [&](const Cell& cell) { return cell.graphic == static_cast<int>(i + 1); }));
        if (graphic.cellsShown > 0)
            out.push_back(graphic);
    }
    return out;
}

std::string TerminalScreen::line(int row) const
{
    std::string out;
    // The cells' texts are joined in column order with nothing added between them.
    for (int column = 0; column < columns_; ++column)
        out += at(row, column).text;
    return out;
}

}
