#pragma once

#include "console/text/TextLine.h"

#include "kit/ui/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Image;
class StyledImageNode;
class StyledNode;
}

namespace console {

// Styled text (post bodies, likes, messages) in the terminal. The kit's
// styled layout runs in terminal units, a column per character and a row
// per line, so the text wraps exactly where the terminal shows it:
//
//   Quoting you:
//   ┌────────────────────────────────┐
//   │ Originally posted by Ann       │
//   │ the quoted words               │
//   └────────────────────────────────┘
//   Bold and italic as the terminal allows, a link[3] and a
//   [image: kitten.jpg][4] on a line of its own; :-) smileys as [smile].
//
// Where the terminal draws pictures, a picture gets a box of cells on lines
// of its own, sized from the layout's size for it, with its number and name
// under it ("[4] kitten.jpg"); the box shows the picture's name until the
// caller fills it (see PictureBox). A picture whose markup gives no size
// takes its own once known, and a typical photo's until then. Smileys, and
// pictures too small to tell apart as symbols, stay a word of text.
//
// Links, buttons and pictures that open something carry the numbers the
// caller hands out (the presenter's links), in reading order.
class StyledTextLines {
public:
    // The number a link, button or picture gets, asked in reading order;
    // 0 leaves it unnumbered.
    using Numbering = std::function<int(const kit::StyledNode& node)>;

    struct Cells {
        int columns = 0;
        int rows = 0;
        bool operator==(const Cells&) const = default;
    };
    // A picture's box in the lines: `rows` lines from `line`, `columns` wide
    // from `column`; its number and name are on the line under it.
    struct PictureBox {
        // The picture's node in a styled text, or null (a web page's).
        const kit::StyledImageNode* node = nullptr;
        std::string address;
        std::string name;
        int line = 0;
        int column = 0;
        int columns = 0;
        int rows = 0;
    };
    // The size in pixels, as seen, of a picture whose markup gives none.
    using OwnSize = std::function<std::optional<kit::Size>(const kit::StyledImageNode& node)>;
    // How pictures that open something are shown.
    struct Pictures {
        // Drawn in boxes; otherwise named on one line (line mode, a dumb
        // terminal, pictures in posts turned off).
        bool drawn = false;
        // A web page's pictures, which open nothing, drawn all the same
        // (smileys stay words by their size).
        bool unopened = false;
        // The layout's points in a column; a row is two columns' worth.
        double pointsPerColumn = 1;
        // Rows a picture takes at most: about a third of the window.
        int maxRows = 8;
        // The pixels a cell shows of a picture, so that none is drawn
        // larger than its pixels fill.
        int cellWidth = 8;
        int cellHeight = 16;
        // How many times as tall as wide the cells are drawn (a terminal's
        // own, where it draws the pictures itself), so that a box has its
        // picture's shape.
        double cellRatio = 2;
        // Where it is known; by default its own picture's (the node's image).
        OwnSize ownSize;
        // The rows that draw a box's picture, `columns` wide, where it is
        // ready (or a placeholder of its own); nothing leaves its name in the box.
        std::function<std::optional<std::vector<TextLine>>(const PictureBox& box)> draw;

        // The same look: everything but the callbacks.
        bool sameLook(const Pictures& o) const
        {
            return drawn == o.drawn && unopened == o.unopened && pointsPerColumn == o.pointsPerColumn && maxRows == o.maxRows
                && cellWidth == o.cellWidth && cellHeight == o.cellHeight && cellRatio == o.cellRatio;
        }
    };

    // The cells a picture of `size` points takes in `room` columns, or
    // nothing when too small to tell apart as symbols (it is named instead).
    static std::optional<Cells> pictureCells(kit::Size size, double room, const Pictures& pictures);
    // The size a picture's box is laid out from: the markup's, its own where
    // the markup gives none (a side given keeps the picture's shape), and a
    // typical photo's while its own is not known.
    static kit::Size pictureSize(const kit::StyledImageNode& node, const Pictures& pictures);
    // A picture's size in its file as it is seen (turned as its orientation
    // says), whatever size it was decoded at.
    static kit::Size seenSize(const kit::Image& image);

    struct Laid {
        std::vector<TextLine> lines;
        std::vector<PictureBox> boxes;
        // What the layout took beyond the text and the look, so that a kept
        // one can be checked (LaidTexts): the numbers it handed out, in
        // reading order, and what sized each picture.
        std::vector<std::pair<const kit::StyledNode*, int>> numbers;
        struct PictureState {
            const kit::StyledImageNode* node = nullptr;
            kit::Size size;
            bool failed = false;
        };
        std::vector<PictureState> pictureStates;
    };

    // The box a picture keeps until it is drawn: a faint frame with its
    // name in it, and whether it could not be had.
    static std::vector<TextLine> placeholder(Cells cells, const std::string& name, bool failed);

    static std::vector<TextLine> lines(const kit::StyledNode* first, int width, const Numbering& numbering = {});
    static Laid layOut(const kit::StyledNode* first, int width, const Numbering& numbering, const Pictures& pictures);
    // The same with every box holding its placeholder, and the pictures
    // that are ready put in their boxes afterwards (Pictures::draw).
    static Laid layOutBoxes(const kit::StyledNode* first, int width, const Numbering& numbering, const Pictures& pictures);
    static void drawPictures(Laid& laid, const Pictures& pictures);

    // Whether a tap on the picture reaches a screen (one with an address and
    // a screen's seed; smileys reach none).
    static bool opens(const kit::StyledImageNode& node);
    // What the terminal shows for a picture: its alt text, else its file name.
    static std::string pictureName(const kit::StyledImageNode& node);
};

}
