/*
 * Checks the default text measurer's per-character advances, line wrapping and rounded sizes, the
 * label truncation and font shrinking built on them, and then installs custom measurers to show
 * that wrapping and label sizing follow whichever measurer is shared. The fixture clears the
 * shared measurer before and after each test, so a measurer installed by one test does not reach
 * the next. At size 10 the default gives 5 points per ordinary character and a 12-point line, and
 * most expected values below are derived from those two numbers.
 */
#include "kit/ui/Label.h"
#include "kit/ui/TextMeasurer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

using Lines = std::vector<std::string>;

class TextMeasurerTest : public ::testing::Test {
protected:
    void SetUp() override { TextMeasurer::setShared(nullptr); }
    void TearDown() override { TextMeasurer::setShared(nullptr); }
    // Initialised at construction, before SetUp runs, so it relies on the previous test's TearDown
    // having left the default measurer shared.
    std::shared_ptr<TextMeasurer> m = TextMeasurer::shared();
};

TEST_F(TextMeasurerTest, WidthsAreFixedAdvancesPerCharacter)
{
    struct Case {
        const char* text;
        Font font;
        double width;
    };
    // Advance is half the font size: four characters at size 10 give 20, and bold is a tenth
    // wider, 5.5 each, giving 22.
    const Case cases[] = {
        { "", Font::system(10), 0 },
        { "abcd", Font::system(10), 20 },
        { "abcd", Font::boldSystem(10), 22 },
        { "\xC3\xA9t\xC3\xA9", Font::system(10), 15 },                 // two-byte letters count once
        { "e\xCC\x81", Font::system(10), 5 },                          // a combining accent adds nothing
        { "\xE4\xBD\xA0\xE5\xA5\xBD", Font::system(10), 20 },          // wide characters count twice
        { "\xF0\x9F\x98\x80!", Font::system(10), 15 },                 // an emoji is wide
        { "a\xFF" "b", Font::system(10), 15 },                         // a stray byte is one replacement character
        { "a\nb", Font::system(10), 10 },                              // line breaks measure nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(m->width(c.text, c.font), c.width);
    }
    // 12 at size 10 and, in the sizing test, 17 at size 14 (16.8 rounded up) both fit a line
    // height of 1.2 times the size.
    EXPECT_DOUBLE_EQ(m->lineHeight(Font::system(10)), 12);
    EXPECT_DOUBLE_EQ(m->ascent(Font::system(10)) + m->descent(Font::system(10)), 12);
}

TEST_F(TextMeasurerTest, WrappingBreaksAtBlanksAndInsideOnlyTooLongWords)
{
    // 10 points: 5 per character, so 30 points hold 6 characters.
    struct Case {
        const char* name;
        const char* text;
        double width;
        LineBreakMode mode;
        Lines expected;
    };
    // Width 0 turns wrapping off. Wide characters take 10 points, so three fill a 30-point line. A
    // 5-point line still takes one wide character per line, so wrapping keeps moving forward.
    const Case cases[] = {
        { "empty text", "", 30, LineBreakMode::WordWrap, {} },
        { "fits", "ab cd", 30, LineBreakMode::WordWrap, { "ab cd" } },
        { "breaks at the blank", "ab cd ef", 30, LineBreakMode::WordWrap, { "ab cd", "ef" } },
        { "blanks at the break vanish", "abc   def", 30, LineBreakMode::WordWrap, { "abc", "def" } },
        { "a long word breaks inside", "abcdefghij", 30, LineBreakMode::WordWrap, { "abcdef", "ghij" } },
        { "character wrap ignores words", "ab cdefg", 30, LineBreakMode::CharacterWrap, { "ab cde", "fg" } },
        { "explicit breaks and empty lines", "a\n\nb", 30, LineBreakMode::WordWrap, { "a", "", "b" } },
        { "no width means no wrapping", "ab cd ef gh", 0, LineBreakMode::WordWrap, { "ab cd ef gh" } },
        { "wide characters wrap by width", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD", 30, LineBreakMode::WordWrap,
            { "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0", "\xE5\xA5\xBD" } },
        { "a character wider than the line still advances", "\xE4\xBD\xA0\xE5\xA5\xBD", 5, LineBreakMode::WordWrap,
            { "\xE4\xBD\xA0", "\xE5\xA5\xBD" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m->wrap(c.text, Font::system(10), c.width, c.mode), c.expected);
    }
}

TEST_F(TextMeasurerTest, SizesRoundUpAndStopAtTheHeightLimit)
{
    // The text wraps to 'ab cd' (25) and 'ef' (10): the widest line gives 25, and two 12-point
    // lines give 24.
    EXPECT_EQ(m->size("ab cd ef", Font::system(10), { 30, 0 }), (Size { 25, 24 }));
    // Three characters at 7 points each give 21; a 16.8-point line rounds up to 17.
    EXPECT_EQ(m->size("abc", Font::system(14)), (Size { 21, 17 }));
    // A text that needs more than the limit is the limit high.
    std::string longText(2000, 'x');
    // 2000 characters at 6 per 30-point line need 334 lines, or 4008 points, so the height stops
    // at the 2000 limit.
    EXPECT_EQ(m->size(longText, Font::system(10), { 30, 2000 }).height, 2000);
}

TEST_F(TextMeasurerTest, LabelsTruncateAndShrinkWithinTheirWidth)
{
    Label label({ 0, 0, 30, 12 });
    label.setFont(Font::system(10));
    label.setText("abcdefghij");
    // Ten characters need 50 points; five take 25, leaving room for the truncation mark within 30.
    EXPECT_EQ(label.displayLines(), Lines { "abcde\xE2\x80\xA6" });
    label.setLineBreakMode(LineBreakMode::TruncateHead);
    EXPECT_EQ(label.displayLines(), Lines { "\xE2\x80\xA6" "fghij" });

    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumFontSize(8);
    // At size 8 each character takes 4 points, so ten still need 40 and the font stays at the
    // minimum.
    EXPECT_EQ(label.displayFont().size, 8) << "shrinks no further than the minimum";
    label.setText("abcdefg");
    // Seven characters need 35 at size 10 and 31.5 at size 9, but 28 at size 8, so the shrink
    // stops at 8.
    EXPECT_EQ(label.displayFont().size, 8);
    label.setText("abc");
    EXPECT_EQ(label.displayFont().size, 10);

    Label wrapped({ 0, 0, 30, 0 });
    wrapped.setFont(Font::system(10));
    wrapped.setNumberOfLines(2);
    wrapped.setLineBreakMode(LineBreakMode::TruncateTail);
    wrapped.setText("ab cd ef gh ij");
    // The third line 'ij' is dropped, and the mark goes on the last line that is kept.
    EXPECT_EQ(wrapped.displayLines(), (Lines { "ab cd", "ef gh\xE2\x80\xA6" }));
    // The reported width is 25 although the shown second line with its mark is 30, so sizeThatFits
    // measures the wrapped lines rather than the truncated display.
    EXPECT_EQ(wrapped.sizeThatFits({ 30, 0 }), (Size { 25, 24 }));
}

// Every character advances 1 and a line is 1 high whatever the font, so sizes simply count
// characters and lines.
class CellMeasurer : public TextMeasurer {
public:
    double advance(char32_t, const Font&) const override { return 1; }
    double ascent(const Font&) const override { return 1; }
    double descent(const Font&) const override { return 0; }
};

TEST_F(TextMeasurerTest, AnInstalledMeasurerDecidesWrappingAndLabelSizes)
{
    TextMeasurer::setShared(std::make_shared<CellMeasurer>());
    Label label("ab cd ef", Font::system(17));
    label.setNumberOfLines(0);
    // At width 5, 'ab cd' fills one line and 'ef' takes a second: 5 by 2, with font size 17 having
    // no effect.
    EXPECT_EQ(label.sizeThatFits({ 5, 0 }), (Size { 5, 2 }));
    EXPECT_EQ(TextMeasurer::shared()->wrap("ab cd ef", Font::system(17), 5), (Lines { "ab cd", "ef" }));
}

TEST_F(TextMeasurerTest, ATextSizedToFitIsShownWholeWhateverTheAdvancesAddUpTo)
{
    // A terminal of 55 columns across 320 points: 11 columns sum to a hair over 64.
    class Columns : public CellMeasurer {
    public:
        double advance(char32_t, const Font&) const override { return 320.0 / 55; }
    };
    TextMeasurer::setShared(std::make_shared<Columns>());
    for (auto mode : { LineBreakMode::TruncateTail, LineBreakMode::WordWrap }) {
        Label date("Jan 1, 2024", Font::system(10));
        date.setLineBreakMode(mode);
        // sizeToFit settles on a 64-point frame, yet the summed advances slightly exceed it. Both
        // a truncating and a wrapping mode must still show the whole date on one line.
        date.sizeToFit();
        EXPECT_EQ(date.frame().width, 64);
        EXPECT_EQ(date.displayLines(), (Lines { "Jan 1, 2024" }));
    }
}

}
