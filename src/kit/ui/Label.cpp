/*
 * Lays text out through the shared measurer: as one line with newlines flattened and the font
 * shrunk to fit when asked, or as wrapped lines cut to the line count.
 */
#include "kit/ui/Label.h"

#include "kit/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

bool truncates(LineBreakMode m)
{
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateMiddle || m == LineBreakMode::TruncateTail;
}

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}

Label::Label(Rect frame)
    : View(frame)
{
}

Label::Label(std::string text, Font font)
    : text_(std::move(text))
    , font_(std::move(font))
{
}

Font Label::displayFont() const
{
    // Shrinking applies only to a single line in a positive width.
    if (!adjustsFontSize_ || numberOfLines_ != 1 || frame().width <= 0) return font_;
    const double w = TextMeasurer::shared()->width(oneLine(text_), font_);
    if (w <= frame().width) return font_;
    // Scales by the width ratio: text 300 wide in a 200 frame at size 18 gives floor(12.0) = 12,
    // never under the minimum size.
    double size = std::floor(font_.size * frame().width / w);
    return font_.withSize(std::max(size, minimumFontSize_));
}

std::vector<std::string> Label::displayLines() const
{
    auto measurer = TextMeasurer::shared();
    const Font font = displayFont();
    const double width = frame().width;
    if (text_.empty()) return {};
    if (numberOfLines_ == 1) {
        auto line = oneLine(text_);
        // Other modes leave the line whole.
        if (width > 0 && (truncates(lineBreakMode_) || lineBreakMode_ == LineBreakMode::Clip))
            line = measurer->truncate(line, font, width, lineBreakMode_);
        return { line };
    }
    auto lines = measurer->wrap(text_, font, width, lineBreakMode_);
    // A line count of 0 keeps every wrapped line.
    if (numberOfLines_ > 0 && lines.size() > static_cast<std::size_t>(numberOfLines_)) {
        lines.resize(static_cast<std::size_t>(numberOfLines_));
        if (truncates(lineBreakMode_)) {
            // The last line shows that text was left out.
            auto& last = lines.back();
            // The mark is appended before truncating, so the line's tail gives way to it.
            last = measurer->truncate(last + "\xE2\x80\xA6", font, width, LineBreakMode::TruncateTail);
        }
    }
    return lines;
}

Size Label::sizeThatFits(Size limit) const
{
    if (text_.empty()) return {};
    auto measurer = TextMeasurer::shared();
    // Measured at the set font, not the shrunk one.
    if (numberOfLines_ == 1) return measurer->size(oneLine(text_), font_);
    Size s = measurer->size(text_, font_, { limit.width, 0 }, lineBreakMode_);
    // Subtracting a trace keeps a product that rounding puts a hair above a whole height, like
    // 48.0000001 for 3 lines of 16, from ceiling to 49.
    if (numberOfLines_ > 0) s.height = std::min(s.height, std::ceil(numberOfLines_ * measurer->lineHeight(font_) - 1e-9));
    return s;
}

std::string Label::describeDetails() const
{
    std::string s = "\"" + text_ + "\"";
    if (numberOfLines_ != 1) s += " lines=" + std::to_string(numberOfLines_);
    return s;
}

}
