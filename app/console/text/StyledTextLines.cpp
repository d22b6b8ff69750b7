#include "console/text/StyledTextLines.h"

#include "console/text/Lines.h"

#include "styledtext/LKStyledImageNode.h"

#include "kit/base/Text.h"
#include "kit/image/Image.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledLayout.h"
#include "kit/ui/StyledPainter.h"
#include "kit/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace console {

namespace {

// A column per character, a row per line, whatever the font. Control
// characters take the blank a line shows for them.
class RowMeasurer : public kit::TextMeasurer {
public:
    double advance(char32_t cp, const kit::Font&) const override
    {
        return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) ? 1 : columns(cp);
    }
    double ascent(const kit::Font&) const override { return 1; }
    double descent(const kit::Font&) const override { return 0; }
};

// Whether a style draws a box (a quote) rather than only setting the text.
bool drawsBox(const kit::Style& style)
{
    for (const auto& e : style.elements())
        if (std::holds_alternative<kit::BorderElement>(e) || std::holds_alternative<kit::SolidFillElement>(e)
            || std::holds_alternative<kit::LinearGradientElement>(e))
            return true;
    return false;
}

// The terminal's form of a markup style: a box becomes a frame of line
// characters with a blank inside at either side; text settings stay.
std::shared_ptr<const kit::Style> terminalStyle(const kit::Style& style, bool block)
{
    auto out = std::make_shared<kit::Style>();
    if (block && drawsBox(style)) {
        out->add(kit::BorderElement { kit::Color::gray(), 1 });
        out->add(kit::BoxElement::withPadding({ 0, 1, 0, 1 }));
    }
    if (auto text = style.first<kit::TextElement>()) out->add(*text);
    return out->elements().empty() ? nullptr : out;
}

TextAttr attrFor(const kit::Font& font, const kit::Color& colour)
{
    TextAttr a;
    a.bold = font.bold;
    a.italic = font.italic;
    const double hi = std::max({ colour.r, colour.g, colour.b });
    const double lo = std::min({ colour.r, colour.g, colour.b });
    if (hi - lo >= 0.12)
        a.colour = colour;
    else if (hi > 0.3 && hi < 0.95)
        a.dim = true;
    return a;
}

// The columns a text takes once a line shows it: control characters as
// blanks, stray bytes as U+FFFD.
int shownColumns(std::string_view text)
{
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++n;
            ++i;
            continue;
        }
        const auto g = kit::decodeUtf8At(text, i);
        n += g.cp < 0xA0 ? 1 : kit::TextMeasurer::columns(g.cp);
        i += g.length;
    }
    return n;
}

int cell(double v)
{
    return static_cast<int>(std::lround(v));
}

// A picture drawn in a box: its cells, and the line under it.
struct PictureEntry {
    StyledTextLines::Cells cells;
    std::string name;
    // "[3] ", or nothing for a picture without a number.
    std::string number;
    bool failed = false;
};

// The box a picture keeps until it is drawn: a frame of faint lines with
// the picture's name in it.
std::vector<std::string> placeholderRows(StyledTextLines::Cells cells, const std::string& name, bool failed)
{
    const int columns = cells.columns;
    const int rows = cells.rows;
    auto rule = [&](const char* left, const char* right, const std::string& inside) {
        std::string out = left;
        out += inside;
        for (int i = TextLine::columns(inside); i < columns - 2; ++i)
            out += "\xE2\x94\x80"; // ─
        return out + right;
    };
    auto middle = [&](const std::string& text) {
        const int w = TextLine::columns(text);
        const int left = std::max(0, (columns - 2 - w) / 2);
        return "\xE2\x94\x82" + std::string(static_cast<std::size_t>(left), ' ') + text
            + std::string(static_cast<std::size_t>(std::max(0, columns - 2 - w - left)), ' ') + "\xE2\x94\x82"; // │
    };
    const int room = std::max(0, columns - 4);
    auto fitted = [&](const std::string& text) { return TextLine(text).width() <= room ? text : TextLine(text).clipped(room).plain(); };
    std::vector<std::string> out;
    if (rows < 3) {
        // Too low for a frame with room inside: the name on its top edge.
        out.push_back(rule("\xE2\x94\x8C", "\xE2\x94\x90", " " + fitted(name) + " ")); // ┌ ┐
        for (int r = 1; r < rows - 1; ++r)
            out.push_back(middle({}));
        out.push_back(rule("\xE2\x94\x94", "\xE2\x94\x98", failed ? " " + fitted("not available") + " " : std::string())); // └ ┘
        return out;
    }
    out.push_back(rule("\xE2\x94\x8C", "\xE2\x94\x90", {}));
    const int nameRow = (rows - 1) / 2;
    for (int r = 1; r < rows - 1; ++r) {
        if (r == nameRow)
            out.push_back(middle(fitted(name)));
        else if (r == nameRow + 1 && failed)
            out.push_back(middle(fitted("not available")));
        else
            out.push_back(middle({}));
    }
    out.push_back(rule("\xE2\x94\x94", "\xE2\x94\x98", {}));
    return out;
}

// Pieces of text placed at columns of rows, joined into lines at the end.
// A text frame's piece is a view of its node's text: nothing is copied
// before the line is made.
class GridPainter : public kit::StyledPainter {
public:
    GridPainter(const std::unordered_map<const kit::StyledNode*, std::string>& pictures,
        const std::unordered_map<const kit::StyledNode*, PictureEntry>& boxes)
        : pictures_(pictures)
        , boxes_(boxes)
    {
    }

    std::vector<StyledTextLines::PictureBox> placed;

    void drawBox(const kit::StyledFrame&, const kit::Style&, kit::Rect bounds) override
    {
        const int x = cell(bounds.x), y = cell(bounds.y), w = cell(bounds.width), h = cell(bounds.height);
        if (w < 2 || h < 2)
            return;
        std::string rule;
        for (int i = 0; i < w - 2; ++i)
            rule += "\xE2\x94\x80"; // ─
        put(y, x, w, own("\xE2\x94\x8C" + rule + "\xE2\x94\x90"), TextAttr::faint()); // ┌ ┐
        put(y + h - 1, x, w, own("\xE2\x94\x94" + rule + "\xE2\x94\x98"), TextAttr::faint()); // └ ┘
        for (int r = y + 1; r < y + h - 1; ++r) {
            put(r, x, 1, "\xE2\x94\x82", TextAttr::faint()); // │
            put(r, x + w - 1, 1, "\xE2\x94\x82", TextAttr::faint());
        }
    }

    void drawText(const kit::StyledFrame& frame, std::string_view text, const kit::Font& font, const kit::Color& colour,
        kit::Rect bounds) override
    {
        TextAttr attr;
        if (!frame.synthetic) {
            attr = attrFor(font, colour);
            const kit::StyledNode* target = frame.node ? frame.node->tappableAncestor() : nullptr;
            attr.underline = target && target->kind() != kit::StyledNode::Kind::Image;
        }
        put(cell(bounds.y), cell(bounds.x), cell(bounds.width), text, attr);
    }

    void drawImage(const kit::StyledFrame& frame, const kit::StyledImageNode& node, const kit::Style*, kit::Rect bounds, kit::Rect) override
    {
        const int x = cell(bounds.x), y = cell(bounds.y);
        if (auto box = boxes_.find(frame.node); box != boxes_.end()) {
            const PictureEntry& entry = box->second;
            placed.push_back({ &node, node.URL(), entry.name, y, x, entry.cells.columns, entry.cells.rows });
            // Its name in its box, until the picture is put there.
            int r = y;
            for (auto& row : placeholderRows(entry.cells, entry.name, entry.failed))
                put(r++, x, entry.cells.columns, own(std::move(row)), TextAttr::faint());
            // Its number and name under it.
            const int numberWidth = TextLine::columns(entry.number);
            put(y + entry.cells.rows, x, numberWidth, entry.number, {});
            put(y + entry.cells.rows, x + numberWidth, cell(bounds.width) - numberWidth, entry.name, TextAttr::faint());
            return;
        }
        auto it = pictures_.find(frame.node);
        if (it == pictures_.end())
            return;
        put(y, x, cell(bounds.width), it->second, TextAttr::faint());
        if (StyledTextLines::opens(node))
            namedRows.push_back(y);
    }

    // Rows where a picture that opens something is named.
    std::vector<int> namedRows;

    std::vector<TextLine> join(int rowCount)
    {
        std::vector<TextLine> lines(static_cast<std::size_t>(std::max(rowCount, 0)));
        for (int row = 0; row < rowCount && row < static_cast<int>(rows_.size()); ++row) {
            auto& pieces = rows_[static_cast<std::size_t>(row)];
            std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.column < b.column; });
            // Blanks (and the line feeds of unparsed text) that end the row are not drawn.
            while (!pieces.empty()) {
                auto& last = pieces.back().text;
                while (!last.empty() && static_cast<unsigned char>(last.back()) <= ' ')
                    last.remove_suffix(1);
                if (!last.empty())
                    break;
                pieces.pop_back();
            }
            TextLine& line = lines[static_cast<std::size_t>(row)];
            int at = 0;
            for (const auto& p : pieces) {
                if (p.column < at)
                    continue; // overlaps what is there
                if (p.column > at)
                    line.append(std::string(static_cast<std::size_t>(p.column - at), ' '));
                if (const int shown = shownColumns(p.text); shown <= p.width) {
                    line.appendBody(p.text, p.attr);
                    at = p.column + shown;
                    continue;
                }
                TextLine piece;
                piece.appendBody(p.text, p.attr);
                if (piece.width() > p.width)
                    piece = piece.slice(0, p.width);
                at = p.column + piece.width();
                line.append(piece);
            }
        }
        return lines;
    }

private:
    struct Piece {
        int column;
        int width;
        std::string_view text;
        TextAttr attr;
    };

    std::string_view own(std::string text)
    {
        owned_.push_back(std::move(text));
        return owned_.back();
    }

    void put(int row, int column, int width, std::string_view text, TextAttr attr)
    {
        if (row < 0)
            return;
        if (rows_.size() <= static_cast<std::size_t>(row))
            rows_.resize(static_cast<std::size_t>(row) + 1);
        rows_[static_cast<std::size_t>(row)].push_back({ column, std::max(width, 0), text, attr });
    }

    const std::unordered_map<const kit::StyledNode*, std::string>& pictures_;
    const std::unordered_map<const kit::StyledNode*, PictureEntry>& boxes_;
    std::vector<std::vector<Piece>> rows_;
    std::deque<std::string> owned_;
};

}

bool StyledTextLines::opens(const kit::StyledImageNode& node)
{
    auto own = dynamic_cast<const cq::LKStyledImageNode*>(&node);
    return !node.URL().empty() && own && own->seed() != 0;
}

std::string StyledTextLines::pictureName(const kit::StyledImageNode& node)
{
    if (!node.alt().empty())
        return node.alt();
    // A thumbnail's address names the forum's resizing script: the full
    // picture's names the picture.
    auto own = dynamic_cast<const cq::LKStyledImageNode*>(&node);
    const std::string name = lines::fileName(own && !own->originalURL().empty() ? own->originalURL() : node.URL());
    return name.empty() ? "picture" : name;
}

std::optional<StyledTextLines::Cells> StyledTextLines::pictureCells(kit::Size size, double room, const Pictures& pictures)
{
    if (!pictures.drawn || !(size.width > 0) || !(size.height > 0) || pictures.pointsPerColumn <= 0)
        return std::nullopt;
    // A row is about twice as tall as a column is wide (as the terminal
    // says, where it draws the pictures).
    double columns = size.width / pictures.pointsPerColumn;
    double rows = size.height / (pictures.pointsPerColumn * pictures.cellRatio);
    // Within the text's width and the window's share, and never larger than
    // the picture's pixels fill; its shape kept.
    const double scale = std::min({ 1.0, room / columns, pictures.maxRows / rows,
        size.width / std::max(1, pictures.cellWidth) / columns, size.height / std::max(1, pictures.cellHeight) / rows });
    columns *= scale;
    rows *= scale;
    // Whole cells of the picture's own shape, as the picture is drawn in a
    // box (SymbolCanvas::fit): the box is the picture, no cell more. Drawn
    // in what it fits, a picture takes it all.
    const double aspect = size.width / size.height;
    auto fit = [&](Cells within) {
        Cells out { within.columns, static_cast<int>(std::lround(within.columns / aspect / pictures.cellRatio)) };
        if (out.rows > within.rows) {
            out.rows = within.rows;
            out.columns = std::min(within.columns, static_cast<int>(std::lround(out.rows * aspect * pictures.cellRatio)));
        }
        return out;
    };
    const Cells cells = fit(fit({ static_cast<int>(std::floor(columns + 1e-6)), static_cast<int>(std::floor(rows + 1e-6)) }));
    // Fewer cells tell nothing apart: a word says more.
    if (cells.columns < 4 || cells.rows < 2)
        return std::nullopt;
    return cells;
}

std::vector<TextLine> StyledTextLines::placeholder(Cells cells, const std::string& name, bool failed)
{
    std::vector<TextLine> out;
    for (auto& row : placeholderRows(cells, name, failed))
        out.emplace_back(std::move(row), TextAttr::faint());
    return out;
}

kit::Size StyledTextLines::pictureSize(const kit::StyledImageNode& node, const Pictures& pictures)
{
    const kit::Size given { node.width(), node.height() };
    const auto* own = dynamic_cast<const cq::LKStyledImageNode*>(&node);
    const bool widthGiven = !own || own->widthGiven();
    const bool heightGiven = !own || own->heightGiven();
    if (widthGiven && heightGiven) {
        // A side of 0 takes the picture's, as the kit's layout does.
        if ((given.width <= 0 || given.height <= 0) && node.image() && !node.loadFailed())
            return seenSize(*node.image());
        return given;
    }
    std::optional<kit::Size> seen;
    if (pictures.ownSize) {
        seen = pictures.ownSize(node);
    } else if (const auto& image = node.image(); image && !node.loadFailed()) {
        seen = seenSize(*image);
    }
    // A photo of the usual shape holds the place until the picture says.
    if (!seen || !(seen->width > 0) || !(seen->height > 0))
        seen = kit::Size { 640, 480 };
    if (widthGiven)
        return { given.width, given.width * seen->height / seen->width };
    if (heightGiven)
        return { given.height * seen->width / seen->height, given.height };
    return *seen;
}

kit::Size StyledTextLines::seenSize(const kit::Image& image)
{
    const bool turned = kit::swapsSides(image.orientation());
    return { static_cast<double>(turned ? image.sourceHeight() : image.sourceWidth()),
        static_cast<double>(turned ? image.sourceWidth() : image.sourceHeight()) };
}

namespace {

// A picture named on a line follows the text before it: the line breaks the
// markup keeps around pictures make no empty lines above its name.
void dropBlanksBeforeNames(StyledTextLines::Laid& laid, std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<bool> dropped(laid.lines.size(), false);
    for (const int row : rows)
        for (int r = row - 1; r >= 0 && laid.lines[static_cast<std::size_t>(r)].width() == 0 && !dropped[static_cast<std::size_t>(r)]; --r)
            dropped[static_cast<std::size_t>(r)] = true;
    if (std::find(dropped.begin(), dropped.end(), true) == dropped.end())
        return;
    // Where each line lands once the dropped ones are gone.
    std::vector<int> moved(laid.lines.size() + 1, 0);
    std::vector<TextLine> kept;
    for (std::size_t i = 0; i < laid.lines.size(); ++i) {
        moved[i] = static_cast<int>(kept.size());
        if (!dropped[i])
            kept.push_back(std::move(laid.lines[i]));
    }
    moved[laid.lines.size()] = static_cast<int>(kept.size());
    for (auto& box : laid.boxes)
        box.line = moved[static_cast<std::size_t>(std::clamp(box.line, 0, static_cast<int>(laid.lines.size())))];
    laid.lines = std::move(kept);
}

}

std::vector<TextLine> StyledTextLines::lines(const kit::StyledNode* first, int width, const Numbering& numbering)
{
    return layOut(first, width, numbering, {}).lines;
}

StyledTextLines::Laid StyledTextLines::layOut(const kit::StyledNode* first, int width, const Numbering& numbering, const Pictures& pictures)
{
    Laid laid = layOutBoxes(first, width, numbering, pictures);
    drawPictures(laid, pictures);
    return laid;
}

void StyledTextLines::drawPictures(Laid& laid, const Pictures& pictures)
{
    if (!pictures.draw)
        return;
    for (const auto& box : laid.boxes) {
        const auto rows = pictures.draw(box);
        if (!rows)
            continue;
        for (int r = 0; r < box.rows && r < static_cast<int>(rows->size()); ++r)
            if (const auto at = static_cast<std::size_t>(box.line + r); at < laid.lines.size())
                laid.lines[at].overlay(box.column, (*rows)[static_cast<std::size_t>(r)]);
    }
}

StyledTextLines::Laid StyledTextLines::layOutBoxes(const kit::StyledNode* first, int width, const Numbering& givenNumbering, const Pictures& drawing)
{
    Laid laid;
    // Every number handed out, for a kept layout to be checked by.
    Numbering numbering;
    if (givenNumbering)
        numbering = [&](const kit::StyledNode& node) {
            const int n = givenNumbering(node);
            laid.numbers.emplace_back(&node, n);
            return n;
        };
    static const RowMeasurer measurer;
    const auto sheet = kit::StyleSheet::global();
    std::unordered_map<std::string, std::shared_ptr<const kit::Style>> classStyles;
    std::unordered_map<const kit::StyledNode*, std::string> pictures;
    std::unordered_map<const kit::StyledNode*, PictureEntry> boxes;

    kit::StyledLayout::Options options;
    options.width = std::max(width, 1);
    options.font = kit::Font::system(14);
    options.measurer = &measurer;
    options.styleSheet = sheet.get();
    options.styleFor = [&](const kit::StyledElement& e) -> std::shared_ptr<const kit::Style> {
        if (e.kind() == kit::StyledNode::Kind::Image)
            return nullptr;
        const bool block = e.kind() == kit::StyledNode::Kind::Block;
        if (e.style())
            return terminalStyle(*e.style(), block);
        if (e.className().empty())
            return nullptr;
        const std::string key = (block ? "b:" : "i:") + e.className();
        auto it = classStyles.find(key);
        if (it == classStyles.end()) {
            auto style = sheet->style(e.className());
            it = classStyles.emplace(key, style ? terminalStyle(*style, block) : nullptr).first;
        }
        return it->second;
    };
    options.imageSize = [&](const kit::StyledImageNode& node, double room) -> std::optional<kit::Size> {
        std::string text;
        // A picture with a box in the layout: of the markup's size, or of
        // its picture's where a side is left to it.
        const kit::Size size = pictureSize(node, drawing);
        laid.pictureStates.push_back({ &node, size, node.loadFailed() });
        if (const auto cells = opens(node) || drawing.unopened ? pictureCells(size, std::max(room, 1.0), drawing) : std::nullopt) {
            PictureEntry entry;
            entry.cells = *cells;
            entry.name = pictureName(node);
            entry.failed = node.loadFailed();
            const int n = numbering ? numbering(node) : 0;
            entry.number = n ? "[" + std::to_string(n) + "] " : std::string();
            boxes[&node] = std::move(entry);
            // The whole line, so that the text goes on under the picture.
            return kit::Size { std::max<double>(cells->columns, std::max(room, 1.0)), static_cast<double>(cells->rows + 1) };
        }
        if (opens(node)) {
            text = "[image: " + pictureName(node) + "]";
            if (int n = numbering ? numbering(node) : 0)
                text += "[" + std::to_string(n) + "]";
        } else {
            // A smiley by its name alone.
            std::string name = pictureName(node);
            if (node.alt().empty())
                if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
                    name.erase(dot);
            text = "[" + name + "]";
        }
        // A blank after a picture parts it from the next on its line;
        // smileys sit in the text as they are.
        const int columns = TextLine::columns(text) + (opens(node) ? 1 : 0);
        pictures[&node] = std::move(text);
        return kit::Size { std::min<double>(columns, std::max(room, 1.0)), 1 };
    };
    options.suffix = [&](const kit::StyledElement& e) -> std::string {
        if (e.kind() != kit::StyledNode::Kind::Link && e.kind() != kit::StyledNode::Kind::Button)
            return {};
        if (e.URL().empty() || !numbering)
            return {};
        const int n = numbering(e);
        return n ? "[" + std::to_string(n) + "]" : std::string();
    };

    kit::StyledLayout layout(std::move(options));
    layout.layout(first);
    GridPainter painter(pictures, boxes);
    layout.draw({}, painter);
    laid.lines = painter.join(cell(layout.height()));
    laid.boxes = std::move(painter.placed);
    dropBlanksBeforeNames(laid, painter.namedRows);
    return laid;
}

}
