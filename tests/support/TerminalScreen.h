#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cqtest {

// A terminal's screen for the console's tests: it takes the bytes a program
// writes (as xterm reads them: printing, cursor moves, erases, scrolling,
// save and restore of the cursor, sixel pictures) and keeps its cells. A
// sixel picture lies over the cells it covers until something erases or
// writes them, as in a real terminal: an erase-line, an erase-screen or a
// character written there takes its pixels with it, though the program
// that wrote them saw only blanks there.
class TerminalScreen {
public:
    TerminalScreen(int columns, int rows, int cellWidth, int cellHeight);

    // Bytes as the program wrote them; a sequence may be cut anywhere.
    void write(std::string_view bytes);

    // What the screen shows of a sixel picture: where it was drawn, its
    // size in cells, and how many of its cells still show it.
    struct Graphic {
        int line = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        int cellsShown = 0;

        bool whole() const { return cellsShown == rows * columns; }
    };
    // The pictures of which some cells show, oldest first.
    std::vector<Graphic> graphics() const;
    // Sixel pictures written so far.
    int graphicsWritten() const { return static_cast<int>(drawn_.size()); }

    // The characters of a line, blanks included.
    std::string line(int row) const;

private:
    struct Cell {
        std::string text = " ";
        // The picture drawn over it (its index in drawn_ plus one), 0 for none.
        int graphic = 0;
    };

    void print(const std::string& character);
    void control(char c);
    void escape(char final);
    void csi(const std::string& body);
    void dcs(const std::string& body);
    void erase(int row, int from, int to);
    void lineFeed();
    void scrollUp(int top, int bottom, int count);
    void scrollDown(int top, int bottom, int count);

    Cell& at(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    const Cell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }

    int columns_;
    int rows_;
    int cellWidth_;
    int cellHeight_;
    std::vector<Cell> cells_;
    int x_ = 0;
    int y_ = 0;
    bool wrapPending_ = false;
    int savedX_ = 0;
    int savedY_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    // What is being read: a sequence not finished, a character not whole.
    enum class State { Ground, Escape, EscapeCharset, Csi, String, StringEscape } state_ = State::Ground;
    std::string pending_;
    // The kind of string being read ('P' device control, ']' OSC, '_' APC, ...).
    char stringKind_ = 0;
    std::string utf8_;
    int utf8Left_ = 0;
    std::vector<Graphic> drawn_;
};

}
