#pragma once

#include "kit/ui/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct GraphicsPicture;
class TextLine;

// What a line asks for once it shows on screen or near it: the picture a
// box waits for. Asked on the loop, at each frame the line is near; asking
// again what is coming does nothing.
class LineWant {
public:
    virtual ~LineWant() = default;
    virtual void ask() const = 0;
};

// How a run of text is drawn. Line mode prints the text alone, so every
// distinction that matters to a reader is also spelled out in the text.
struct TextAttr {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;
    bool dim = false;
    std::optional<kit::Color> colour;
    // Set on a picture's cells only: they are drawn in these colours as near
    // as the terminal can (`colour` too), where text keeps a few plain ones.
    // A clear colour is the terminal's own.
    std::optional<kit::Color> background;
    // Set on the first cell of each row of a picture that a graphics
    // protocol can draw (its row in `pictureRow`): where the whole picture is
    // on screen, the console draws it over these cells.
    std::shared_ptr<const GraphicsPicture> picture;
    int pictureRow = 0;
    // Set on a run that stands for row `symbolRow` of a picture's symbols
    // (its text is the symbols alone): lines carry the row by reference
    // through the frame, and only the lines the screen shows are drawn in
    // the picture's colours (TextLine::expanded).
    std::shared_ptr<const std::vector<TextLine>> symbols;
    int symbolRow = 0;
    // Set on a run of a box whose picture is not there yet: what to ask for
    // when the line shows (Frame::askWanted).
    std::shared_ptr<const LineWant> want;

    bool operator==(const TextAttr&) const = default;

    static TextAttr strong()
    {
        TextAttr a;
        a.bold = true;
        return a;
    }
    static TextAttr faint()
    {
        TextAttr a;
        a.dim = true;
        return a;
    }
};

struct TextSpan {
    std::string text;
    TextAttr attr;
};

// One line of a frame: runs of UTF-8 text, measured in terminal columns.
class TextLine {
public:
    TextLine() = default;
    explicit TextLine(std::string text, TextAttr attr = {});

    const std::vector<TextSpan>& spans() const { return spans_; }
    bool empty() const { return spans_.empty(); }
    int width() const;
    std::string plain() const;

    // Outside text, made harmless to the terminal: controls show as blanks,
    // and nothing may change the order the line shows in.
    TextLine& append(std::string_view text, TextAttr attr = {});
    // The same for the text of a post's body, whose directional marks stay
    // so that right-to-left writing reads as its writer set it.
    TextLine& appendBody(std::string_view text, TextAttr attr = {});
    TextLine& append(const TextLine& other);

    // Columns [from, from + count); a wide character cut in two becomes blanks.
    TextLine slice(int from, int count) const;
    // At most `width` columns; longer lines end in "~" so that a cut shows.
    TextLine clipped(int width) const;
    // Exactly `width` columns: clipped, or padded with blanks.
    TextLine padded(int width) const;
    // Writes `other` over this line from column `at`, padding with blanks first.
    void overlay(int at, const TextLine& other);
    // Sets or clears one flag on every span.
    void addAttr(const TextAttr& extra);
    // Without trailing blanks.
    TextLine trimmedRight() const;
    // With the rows of pictures it holds by reference (TextAttr::symbols)
    // as their cells, each in its colours; the line itself when it holds none.
    TextLine expanded() const;
    bool holdsSymbols() const;
    // Asks what its runs want (TextAttr::want).
    void askWanted() const;
    // The same line with `want` on its first run.
    TextLine wanting(std::shared_ptr<const LineWant> want) const;

    // Columns of a text.
    static int columns(std::string_view text);

    // A number that travels with the line through layout (the frame marks
    // the first line of each table row with it); 0 for none.
    int mark() const { return mark_; }
    void setMark(int mark) { mark_ = mark; }
    // Whether the caret of the input being typed into is on this line; the
    // screen keeps that line in view.
    bool hasCaret() const { return caret_; }
    void setCaret(bool on) { caret_ = on; }

private:
    TextLine& appendClean(std::string clean, int columns, TextAttr attr);
    // One run as it stands: its text was made safe in the line it came from.
    explicit TextLine(TextSpan span);

    std::vector<TextSpan> spans_;
    // Columns of the spans, kept as they are appended.
    int width_ = 0;
    int mark_ = 0;
    bool caret_ = false;
};

}
