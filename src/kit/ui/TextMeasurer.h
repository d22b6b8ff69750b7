#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Measures text for layout. The default is deterministic so row heights are
// stable in tests: every character advances 0.5 x the font size (bold x 1.1),
// wide East Asian characters and emoji advance twice that, combining marks
// nothing; a line is 1.2 x the size high (ascent 0.95, descent 0.25).
// The console presenter installs a measurer in terminal cells.
class TextMeasurer : public Object {
public:
    // Never null; the default measurer until one is installed.
    static std::shared_ptr<TextMeasurer> shared();
    // Null restores the default.
    static void setShared(std::shared_ptr<TextMeasurer> measurer);

    // The advance of one code point; measurers override this. Line breaks
    // and other control characters advance nothing.
    virtual double advance(char32_t cp, const Font& font) const;
    // The width of one line: the sum of its code points' advances.
    double width(std::string_view text, const Font& font) const;
    virtual double ascent(const Font& font) const { return font.size * 0.95; }
    virtual double descent(const Font& font) const { return font.size * 0.25; }
    virtual double lineHeight(const Font& font) const { return ascent(font) + descent(font); }

    // Lines of at most `maxWidth`. Word wrap breaks at blanks (which the
    // break swallows), and inside a word only when the word alone is too
    // wide; character wrap breaks anywhere; the other modes wrap as words.
    // "\n" always breaks. Empty text gives no lines.
    std::vector<std::string> wrap(std::string_view text, const Font& font, double maxWidth,
        LineBreakMode mode = LineBreakMode::WordWrap) const;
    // The size of the wrapped text, both sides rounded up to whole points,
    // the height limited to whole lines that fit `limit.height` (0: no limit).
    Size size(std::string_view text, const Font& font, Size limit,
        LineBreakMode mode = LineBreakMode::WordWrap) const;
    // One line, unlimited.
    Size size(std::string_view text, const Font& font) const;
    // Shortens a line to `maxWidth` with "..." at the end, start or middle.
    std::string truncate(std::string_view line, const Font& font, double maxWidth, LineBreakMode mode) const;

    // Columns (0, 1 or 2) of one code point in the default measurer.
    static int columns(char32_t cp);
};

}
