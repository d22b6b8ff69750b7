/*
 * Keeps a terminal line as runs of text, each run with one attribute set, plus a cached width in
 * columns that every builder keeps in step with the runs. Raw text enters through append or
 * appendBody, which clean it before appendClean stores it; appendClean and append(TextLine) merge
 * a run into the last one when the attributes match. slice, clipped, padded, overlay and
 * trimmedRight build new lines from parts of old ones and keep the line's mark and caret. A run
 * whose attribute holds symbols stands for one row of a picture's cells; expanded swaps in those
 * cells, and slice expands such a run only when a cut falls inside it.
 */
#include "console/text/TextLine.h"

#include "kit/base/Text.h"
#include "kit/ui/TextMeasurer.h"

namespace console {

TextLine::TextLine(std::string text, TextAttr attr)
{
    append(text, attr);
}

TextLine::TextLine(TextSpan span)
{
    // An empty span adds no run, so the line stays empty with width 0.
    if (span.text.empty())
        return;
    // The span's text is stored as given, without cleaning; callers pass text that is already
    // clean, such as a run of another line.
    width_ = columns(span.text);
    spans_.push_back(std::move(span));
}

int TextLine::columns(std::string_view text)
{
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII counts one column without decoding; every other byte sequence is decoded
        // and measured by the kit.
        if (text[i] >= 0x20 && text[i] < 0x7F) {
            ++n;
            ++i;
            continue;
        }
        const auto g = kit::decodeUtf8At(text, i);
        n += kit::TextMeasurer::columns(g.cp);
        i += g.length;
    }
    return n;
}

int TextLine::width() const
{
    return width_;
}

std::string TextLine::plain() const
{
    std::string out;
    for (const auto& s : spans_)
        out += s.text;
    return out;
}

namespace {

struct Cleaned {
    std::string text;
    int columns = 0;
};

// Text from replies and pages reaches the terminal: control characters (C0,
// DEL and C1, which start escape sequences) show as blanks, and bytes that
// are not UTF-8 as U+FFFD, so no text can steer the terminal. Nor can it
// steer the order the terminal shows a line in: the bidirectional controls
// go (a name with U+202E would show what follows it backwards), the marks
// only when `keepMarks` is off.
Cleaned cleaned(std::string_view text, bool keepMarks)
{
    Cleaned out;
    std::string& clean = out.text;
    clean.reserve(text.size());
    int shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII, the bulk of any text, goes as it is.
        std::size_t j = i;
        while (j < text.size() && text[j] >= 0x20 && text[j] < 0x7F)
            ++j;
        clean.append(text, i, j - i);
        shown += static_cast<int>(j - i);
        if (j == text.size())
            break;
        const auto g = kit::decodeUtf8At(text, j);
        i = j + g.length;
        if (g.cp < 0x20 || (g.cp >= 0x7F && g.cp < 0xA0)) {
            clean += ' ';
            ++shown;
        } else if (g.cp == 0xFFFD && g.length == 1) {
            clean += "\xEF\xBF\xBD";
            ++shown;
        } else if (kit::isBidiEmbedding(g.cp) || (!keepMarks && kit::isBidiMark(g.cp))) {
            // A dropped control adds no byte and no column.
            continue;
        } else {
            clean.append(text.substr(g.offset, g.length));
            shown += kit::TextMeasurer::columns(g.cp);
        }
    }
    out.columns = shown;
    return out;
}

}

TextLine& TextLine::append(std::string_view text, TextAttr attr)
{
    // Marks are dropped here and kept by appendBody, so a post body keeps its marks while names
    // and labels lose them.
    auto clean = cleaned(text, false);
    return appendClean(std::move(clean.text), clean.columns, attr);
}

TextLine& TextLine::appendBody(std::string_view text, TextAttr attr)
{
    auto clean = cleaned(text, true);
    return appendClean(std::move(clean.text), clean.columns, attr);
}

TextLine& TextLine::appendClean(std::string clean, int columns, TextAttr attr)
{
    if (clean.empty())
        return *this;
    // The caller's column count is trusted: the width is not measured again.
    width_ += columns;
    if (!spans_.empty() && spans_.back().attr == attr)
        spans_.back().text += clean;
    else
        spans_.push_back({ std::move(clean), attr });
    return *this;
}

TextLine& TextLine::append(const TextLine& other)
{
    // The other line's mark is not taken over; only its caret carries across.
    caret_ = caret_ || other.caret_;
    // A line's runs were made safe when they were appended (a body's marks
    // stay): they go as they are.
    for (const auto& s : other.spans_) {
        if (s.text.empty())
            continue;
        if (!spans_.empty() && spans_.back().attr == s.attr)
            spans_.back().text += s.text;
        else
            spans_.push_back(s);
    }
    width_ += other.width_;
    return *this;
}

TextLine TextLine::slice(int from, int count) const
{
    TextLine out;
    out.mark_ = mark_;
    out.caret_ = caret_;
    if (count <= 0)
        return out;
    const int end = from + count;
    int col = 0;
    for (const auto& s : spans_) {
        // A picture row's run is kept whole when the cut covers all of it, and is expanded and cut
        // when the cut ends inside it. For example, with a run over columns 4 to 10 and slice(6,
        // 10), it becomes its expanded cells from 2 for 4 columns.
        if (s.attr.symbols) {
            // A picture's row cut anywhere becomes the cells that are left.
            const int w = columns(s.text);
            const int start = col;
            col += w;
            if (col <= from)
                continue;
            if (start >= from && col <= end) {
                out.append(TextLine(s));
            } else {
                TextLine whole(s);
                out.append(whole.expanded().slice(std::max(0, from - start), std::min(end, col) - std::max(from, start)));
            }
            if (col >= end)
                break;
            continue;
        }
        std::string piece;
        const int start = col;
        for (const auto& g : kit::decodeUtf8(s.text)) {
            const int w = kit::TextMeasurer::columns(g.cp);
            if (col >= from && col + w <= end) {
                piece.append(s.text, g.offset, g.length);
            } else if (w > 0 && col < end && col + w > from) {
                // Half of a wide character.
                for (int c = std::max(col, from); c < std::min(col + w, end); ++c)
                    piece += ' ';
            }
            col += w;
            if (col >= end && w > 0)
                break;
        }
        if (s.attr.picture && start < from) {
            // A picture cut on its left is no longer where it starts.
            TextAttr attr = s.attr;
            attr.picture.reset();
            // The width is measured again because the piece may hold blanks in place of half a
            // wide character.
            out.appendClean(piece, columns(piece), attr);
        } else {
            out.appendClean(piece, columns(piece), s.attr);
        }
        if (col >= end)
            break;
    }
    return out;
}

TextLine TextLine::clipped(int width) const
{
    if (width <= 0)
        return {};
    if (this->width() <= width)
        return *this;
    // One column is kept for the "~": a line of 10 columns clipped to 5 gives its first 4 columns
    // plus "~". The "~" takes the attributes of the line's last run.
    TextLine out = slice(0, width - 1);
    TextAttr last = spans_.empty() ? TextAttr {} : spans_.back().attr;
    out.append("~", last);
    return out;
}

TextLine TextLine::padded(int width) const
{
    TextLine out = clipped(width);
    const int w = out.width();
    if (w < width)
        out.append(std::string(static_cast<std::size_t>(width - w), ' '));
    return out;
}

void TextLine::overlay(int at, const TextLine& other)
{
    if (at < 0)
        at = 0;
    const int w = width();
    const int ow = other.width();
    // The part left of `at`, then blanks when the line is shorter than `at`, then the other line,
    // then whatever lay beyond it. For example, a 10-column line overlaid at 3 by 4 columns keeps
    // columns 0 to 2 and 7 to 9.
    TextLine out = slice(0, at);
    if (w < at)
        out.append(std::string(static_cast<std::size_t>(at - w), ' '));
    out.append(other);
    if (w > at + ow)
        out.append(slice(at + ow, w - at - ow));
    out.mark_ = mark_;
    out.caret_ = caret_ || other.caret_;
    *this = std::move(out);
}

void TextLine::addAttr(const TextAttr& extra)
{
    TextLine out;
    out.mark_ = mark_;
    out.caret_ = caret_;
    for (auto s : spans_) {
        s.attr.bold |= extra.bold;
        s.attr.italic |= extra.italic;
        s.attr.underline |= extra.underline;
        s.attr.reverse |= extra.reverse;
        s.attr.dim |= extra.dim;
        // Flags only add; a colour, when given, replaces the run's colour.
        if (extra.colour)
            s.attr.colour = extra.colour;
        // Runs are appended again so that runs whose attributes became equal merge.
        out.appendClean(s.text, columns(s.text), s.attr);
    }
    *this = std::move(out);
}

TextLine TextLine::trimmedRight() const
{
    TextLine out = *this;
    while (!out.spans_.empty()) {
        auto& text = out.spans_.back().text;
        // Only blanks are trimmed, one column each; other whitespace stays.
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
            --out.width_;
        }
        if (!text.empty())
            break;
        out.spans_.pop_back();
    }
    return out;
}

void TextLine::askWanted() const
{
    for (const auto& s : spans_)
        if (s.attr.want)
            s.attr.want->ask();
}

TextLine TextLine::wanting(std::shared_ptr<const LineWant> want) const
{
    TextLine out = *this;
    // The want goes on the first run alone; an empty line gets none.
    if (!out.spans_.empty())
        out.spans_.front().attr.want = std::move(want);
    return out;
}

bool TextLine::holdsSymbols() const
{
    for (const auto& s : spans_)
        if (s.attr.symbols)
            return true;
    return false;
}

TextLine TextLine::expanded() const
{
    if (!holdsSymbols())
        return *this;
    TextLine out;
    out.mark_ = mark_;
    out.caret_ = caret_;
    out.spans_.reserve(spans_.size());
    auto put = [&out](const TextSpan& span) {
        if (!out.spans_.empty() && out.spans_.back().attr == span.attr)
            out.spans_.back().text += span.text;
        else
            out.spans_.push_back(span);
    };
    for (const auto& s : spans_) {
        const int w = columns(s.text);
        out.width_ += w;
        if (!s.attr.symbols) {
            put(s);
            continue;
        }
        const auto& rows = *s.attr.symbols;
        static const TextLine none;
        // A row index outside the picture's rows shows nothing: the run then becomes blanks of its
        // width.
        const TextLine& row = s.attr.symbolRow >= 0 && s.attr.symbolRow < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(s.attr.symbolRow)] : none;
        // Cut to the run's columns, which a line cut on its right may have made fewer.
        const TextLine cut = row.width() > w ? row.slice(0, w) : TextLine();
        const TextLine& cells = row.width() > w ? cut : row;
        out.spans_.reserve(out.spans_.size() + cells.spans_.size() + 1);
        // The mark of a protocol's picture stays on the row's first cell.
        bool first = true;
        for (const auto& cell : cells.spans_) {
            // Only the first cell carries the picture mark and row, taken from the run, so the
            // mark still marks where the picture starts.
            if (first && (s.attr.picture || cell.attr.picture)) {
                TextSpan marked = cell;
                marked.attr.picture = s.attr.picture;
                marked.attr.pictureRow = s.attr.pictureRow;
                put(marked);
            } else {
                put(cell);
            }
            first = false;
        }
        if (const int left = w - cells.width(); left > 0)
            put({ std::string(static_cast<std::size_t>(left), ' '), TextAttr {} });
    }
    return out;
}

}
