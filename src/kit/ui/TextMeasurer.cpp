/*
 * Implements the text measurer. A process-wide shared instance lives in a function-local slot, and
 * width, wrap, size and truncate are all built on the virtual advance(), so an installed measurer
 * changes every one of them. width() sums the advances of decoded UTF-8 code points. wrap() splits
 * on newlines and fills each line greedily, glyph by glyph. size() wraps, takes the widest line
 * and multiplies the line count by lineHeight(). truncate() keeps a prefix, a suffix or both
 * around an ellipsis. A SharedInstances registration at the Services tier puts a fresh default
 * back into the slot on reset.
 */
#include "kit/ui/TextMeasurer.h"

#include "kit/base/SharedInstances.h"
#include "kit/base/Text.h"

#include <cmath>
#include <limits>

namespace kit {

namespace {

// A function-local static is created on first use, so shared() works even when called during
// another file's static initialisation.
std::shared_ptr<TextMeasurer>& sharedSlot()
{
    static std::shared_ptr<TextMeasurer> measurer = std::make_shared<TextMeasurer>();
    return measurer;
}

// The code points word wrap may break at and swallow; exactly three count as blank.
bool isBlank(char32_t cp)
{
    return cp == U' ' || cp == U'\t' || cp == 0x3000;
}

// The advance of one column, for example 17 × 0.5 = 8.5 points, or 9.35 when bold.
double advanceOf(const Font& font)
{
    return font.size * 0.5 * (font.bold ? 1.1 : 1.0);
}

const char* ellipsis = "\xE2\x80\xA6"; // U+2026

}

std::shared_ptr<TextMeasurer> TextMeasurer::shared()
{
    return sharedSlot();
}

void TextMeasurer::setShared(std::shared_ptr<TextMeasurer> measurer)
{
    // Null is replaced by a new default measurer, so shared() never hands out null.
    sharedSlot() = measurer ? std::move(measurer) : std::make_shared<TextMeasurer>();
}

// Control characters take 0 columns, and everything below 0x300 takes 1 without searching the
// tables. Otherwise the zero-width table is checked before the wide table, and a code point in
// neither takes 1.
int TextMeasurer::columns(char32_t cp)
{
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 0;
    if (cp < 0x300) return 1;
    struct Range {
        char32_t from, to;
    };
    static constexpr Range zero[] = {
        { 0x0300, 0x036F }, { 0x0483, 0x0489 }, { 0x0591, 0x05BD }, { 0x1AB0, 0x1AFF }, { 0x1DC0, 0x1DFF },
        { 0x200B, 0x200F }, { 0x2028, 0x202E }, { 0x2060, 0x2064 }, { 0x20D0, 0x20FF }, { 0xFE00, 0xFE0F },
        { 0xFE20, 0xFE2F }, { 0xFEFF, 0xFEFF },
    };
    static constexpr Range wide[] = {
        { 0x1100, 0x115F }, { 0x2E80, 0x303E }, { 0x3041, 0x33FF }, { 0x3400, 0x4DBF }, { 0x4E00, 0x9FFF },
        { 0xA000, 0xA4CF }, { 0xAC00, 0xD7A3 }, { 0xF900, 0xFAFF }, { 0xFE30, 0xFE4F }, { 0xFF00, 0xFF60 },
        { 0xFFE0, 0xFFE6 }, { 0x1F300, 0x1F64F }, { 0x1F900, 0x1F9FF }, { 0x20000, 0x2FFFD }, { 0x30000, 0x3FFFD },
    };
    for (auto r : zero)
        if (cp >= r.from && cp <= r.to) return 0;
    for (auto r : wide)
        if (cp >= r.from && cp <= r.to) return 2;
    return 1;
}

// Sums of advances stray from the width they add up to (11 columns of 64/11
// points come to a hair over 64): a text measured to fit must fit.
constexpr double kFitSlack = 1e-6;

// For example, a two-column code point at 17 points advances 2 × 8.5 = 17.
double TextMeasurer::advance(char32_t cp, const Font& font) const
{
    return columns(cp) * advanceOf(font);
}

// Newlines and other control characters add nothing here, so a multi-line text measures as its
// lines laid end to end.
double TextMeasurer::width(std::string_view text, const Font& font) const
{
    double w = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char g = decodeUtf8At(text, i);
        w += advance(g.cp, font);
        i += g.length;
    }
    return w;
}

// For example, with one point per column and maxWidth 3, "ab cd" gives "ab" and "cd": the blank
// hangs past the edge, the overflowing "c" breaks at the blank run, and the run is dropped from
// both lines. "a\n\nb" gives "a", "" and "b". A maxWidth of 0 or less breaks only at newlines.
std::vector<std::string> TextMeasurer::wrap(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode) const
{
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    if (maxWidth <= 0) maxWidth = std::numeric_limits<double>::infinity();
    const bool words = mode != LineBreakMode::CharacterWrap;

    std::size_t paraStart = 0;
    while (true) {
        std::size_t paraEnd = text.find('\n', paraStart);
        std::string_view para = text.substr(paraStart, paraEnd == std::string_view::npos ? std::string_view::npos : paraEnd - paraStart);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        auto glyphs = decodeUtf8(para);
        // Each glyph through advance(), so an installed measurer decides.
        std::vector<double> advances;
        advances.reserve(glyphs.size());
        for (const auto& g : glyphs) advances.push_back(advance(g.cp, font));
        // Maps glyph indices to byte offsets; an index at or past the end maps to the paragraph's
        // length.
        auto bytes = [&](std::size_t from, std::size_t to) {
            std::size_t b0 = from < glyphs.size() ? glyphs[from].offset : para.size();
            std::size_t b1 = to < glyphs.size() ? glyphs[to].offset : para.size();
            return std::string(para.substr(b0, b1 - b0));
        };
        // An empty paragraph still yields one empty line, so blank lines and a trailing newline
        // keep their rows.
        if (glyphs.empty()) lines.emplace_back();
        std::size_t i = 0;
        while (i < glyphs.size()) {
            std::size_t start = i, j = i;
            double w = 0;
            std::size_t breakAt = start, blankStart = start;
            bool done = true;
            while (j < glyphs.size()) {
                const char32_t cp = glyphs[j].cp;
                const double gw = advances[j];
                if (words && isBlank(cp)) {
                    // Blanks hang past the edge; the word after them may wrap.
                    if (j == start || !isBlank(glyphs[j - 1].cp)) blankStart = j;
                    w += gw;
                    ++j;
                    if (j < glyphs.size() && !isBlank(glyphs[j].cp)) breakAt = j;
                    continue;
                }
                // Requiring j > start puts at least one glyph on every line, so a glyph wider than
                // maxWidth stands alone and the loop always advances. The slack keeps rounding
                // error from breaking a line that exactly fits.
                if (w + gw > maxWidth + kFitSlack && j > start) {
                    // Breaks at the last blank run only when a word precedes it on this line; a
                    // line that starts with blanks, or holds a single word, is cut at the
                    // overflowing glyph.
                    if (words && breakAt > start && blankStart > start) {
                        lines.push_back(bytes(start, blankStart));
                        i = breakAt;
                    } else {
                        lines.push_back(bytes(start, j));
                        i = j;
                    }
                    done = false;
                    break;
                }
                w += gw;
                ++j;
            }
            if (done) {
                lines.push_back(bytes(start, glyphs.size()));
                i = glyphs.size();
            }
        }
        if (paraEnd == std::string_view::npos) break;
        paraStart = paraEnd + 1;
    }
    return lines;
}

// For example, three lines at 17 points are 3 × 20.4 = 61.2 high, which rounds up to 62.
Size TextMeasurer::size(std::string_view text, const Font& font, Size limit, LineBreakMode mode) const
{
    auto lines = wrap(text, font, limit.width, mode);
    double w = 0;
    for (const auto& l : lines) w = std::max(w, width(l, font));
    double h = lines.size() * lineHeight(font);
    // Subtracting 1e-9 before ceil keeps a sum such as 64.0000000001 at 64 rather than 65.
    w = std::ceil(w - 1e-9);
    h = std::ceil(h - 1e-9);
    if (limit.width > 0) w = std::min(w, limit.width);
    if (limit.height > 0) h = std::min(h, limit.height);
    return { w, h };
}

Size TextMeasurer::size(std::string_view text, const Font& font) const
{
    // A zero limit means unlimited width, so only newlines break and neither side is clamped.
    return size(text, font, Size {}, LineBreakMode::Clip);
}

// For example, at 17 points the ellipsis is 8.5 wide, so maxWidth 40 leaves room 31.5. Tail mode
// turns "abcdefgh" into "abc…", and middle mode into "a…gh". If maxWidth is narrower than the
// ellipsis, room goes negative and only the ellipsis remains, plus nothing kept in middle mode.
std::string TextMeasurer::truncate(std::string_view line, const Font& font, double maxWidth, LineBreakMode mode) const
{
    if (width(line, font) <= maxWidth + kFitSlack) return std::string(line);
    auto glyphs = decodeUtf8(line);
    const double dots = mode == LineBreakMode::Clip ? 0 : width(ellipsis, font);
    const double room = maxWidth - dots;
    auto w = [&](std::size_t k) { return advance(glyphs[k].cp, font); };
    // Longest prefix and suffix within `budget`.
    auto prefixEnd = [&](double budget) {
        std::size_t k = 0;
        double used = 0;
        while (k < glyphs.size() && used + w(k) <= budget + kFitSlack) used += w(k++);
        return k;
    };
    auto suffixStart = [&](double budget) {
        std::size_t k = glyphs.size();
        double used = 0;
        while (k > 0 && used + w(k - 1) <= budget + kFitSlack) used += w(--k);
        return k;
    };
    auto byteAt = [&](std::size_t k) { return k < glyphs.size() ? glyphs[k].offset : line.size(); };
    switch (mode) {
    case LineBreakMode::Clip:
        return std::string(line.substr(0, byteAt(prefixEnd(maxWidth))));
    case LineBreakMode::TruncateHead:
        return ellipsis + std::string(line.substr(byteAt(suffixStart(room))));
    case LineBreakMode::TruncateMiddle: {
        // The head takes at most half the room. The tail gets whatever the head left unused, and
        // it may not start before the head ends, so no glyph appears twice.
        std::size_t head = prefixEnd(room / 2);
        double used = 0;
        for (std::size_t k = 0; k < head; ++k) used += w(k);
        std::size_t tail = std::max(head, suffixStart(room - used));
        return std::string(line.substr(0, byteAt(head))) + ellipsis + std::string(line.substr(byteAt(tail)));
    }
    default:
        // Tail truncation and every wrap mode end up here.
        return std::string(line.substr(0, byteAt(prefixEnd(room)))) + ellipsis;
    }
}

namespace {
    // Each SharedInstances reset at the Services tier reinstalls the default measurer.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { TextMeasurer::setShared(nullptr); });
}

}
