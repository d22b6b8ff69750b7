/*
 * A View holding a string and how to draw it: font, text and highlighted colors, alignment, a line
 * limit, line breaking, shrinking to fit, and a shadow. The setters for text, font, text color,
 * alignment and line count call the global Display::setNeeded so the window redraws. Of those,
 * text, alignment and line count skip that call when the value is unchanged. The other setters
 * only store their value. displayFont, displayLines and sizeThatFits work from these fields and
 * the current width, and typeName and describeDetails feed View's description.
 */
#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace kit {

// A text label. It measures itself with the global text measurer.
class Label : public View {
public:
    explicit Label(Rect frame = {});
    Label(std::string text, Font font);

    const std::string& text() const { return text_; }
    void setText(std::string text)
    {
        // Comparing first avoids requesting a redraw when the same text is set again.
        if (text == text_) return;
        text_ = std::move(text);
        Display::setNeeded();
    }
    const Font& font() const { return font_; }
    void setFont(Font font)
    {
        // Unlike setText there is no equality check, so every call requests a redraw, even with
        // the same font.
        font_ = std::move(font);
        Display::setNeeded();
    }
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color c)
    {
        textColor_ = c;
        Display::setNeeded();
    }
    const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
    // Stores only; setHighlighted below likewise does not call Display::setNeeded.
    void setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = c; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a)
    {
        if (a == alignment_) return;
        alignment_ = a;
        Display::setNeeded();
    }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int n)
    {
        if (n == numberOfLines_) return;
        numberOfLines_ = n;
        Display::setNeeded();
    }
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    // Stores only, with no redraw request, unlike setNumberOfLines just above.
    void setLineBreakMode(LineBreakMode m) { lineBreakMode_ = m; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double s) { minimumFontSize_ = s; }
    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c) { shadowColor_ = c; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }

    // The font a one-line label draws with when it shrinks to fit its width.
    Font displayFont() const;
    // The lines as drawn in the current width (wrapped, limited, truncated by "...").
    std::vector<std::string> displayLines() const;

    Size sizeThatFits(Size limit) const override;
    std::string typeName() const override { return "Label"; }

protected:
    std::string describeDetails() const override;

private:
    std::string text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    // Defaults to a single line, paired with tail truncation in lineBreakMode_.
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    std::optional<Color> shadowColor_;
    Size shadowOffset_ { 0, -1 };
};

}
