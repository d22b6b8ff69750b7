/*
 * Turns text, fonts, colours and addresses into terminal lines and attributes: rules, wrapped and
 * shortened lines, boxes, progress bars and picture names. Widths are in cells, measured through
 * CellMeasurer or TextLine.
 */
#include "console/text/Lines.h"

#include "console/text/CellMeasurer.h"

#include "kit/base/Text.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Color.h"
#include "kit/ui/Font.h"

#include <algorithm>
#include <cmath>

namespace console::lines {

TextLine rule(int width)
{
    return TextLine(std::string(static_cast<std::size_t>(std::max(width, 0)), '-'), TextAttr::faint());
}

std::vector<TextLine> wrapped(const std::string& text, int width, TextAttr attr)
{
    std::vector<TextLine> out;
    for (const auto& line : CellMeasurer::wrapColumns(text, width))
        out.emplace_back(line, attr);
    return out;
}

std::string progressBar(double progress, int width)
{
    progress = std::clamp(progress, 0.0, 1.0);
    // For example, progress 0.42 at width 10 fills lround(4.2) = 4 cells and prints "42%"; values
    // outside 0 to 1 are clamped first.
    const int filled = static_cast<int>(std::lround(progress * width));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(width - filled), ' ')
        + "] " + std::to_string(static_cast<int>(std::lround(progress * 100))) + "%";
}

TextAttr attrForFont(const kit::Font& font)
{
    TextAttr a;
    a.bold = font.bold;
    a.italic = font.italic;
    return a;
}

void colourInto(TextAttr& attr, const kit::Color& colour)
{
    const double hi = std::max({ colour.r, colour.g, colour.b });
    const double lo = std::min({ colour.r, colour.g, colour.b });
    // Greys, whose channels lie within 0.12 of each other, get no colour: mid greys become dim,
    // while near black and near white stay plain.
    if (hi - lo < 0.12) {
        if (hi > 0.3 && hi < 0.95)
            attr.dim = true;
        return;
    }
    attr.colour = colour;
}

std::string pictureName(const std::string& path)
{
    // The file an address names (a script's by its "url"); a script that
    // names none goes by its own name, never by its query.
    std::string name = fileName(path);
    if (name.empty()) {
        // With no file name, the last path segment before any ? or # is used; "a/b/run.js?x=1"
        // gives "run.js".
        const std::string bare = path.substr(0, path.find_first_of("?#"));
        const auto slash = bare.find_last_of('/');
        name = bare.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    if (auto at = name.find('@'); at != std::string::npos && at > 0)
        name.erase(at);
    return name;
}

std::string fileName(const std::string& address)
{
    // Named as a saved copy is named; outside text: C0, DEL and C1 controls
    // become "?", bidirectional controls go.
    const std::string name = kit::PhotoAlbum::pictureName(address);
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = kit::decodeUtf8At(name, i);
        i += c.length;
        if (c.cp < 0x20 || (c.cp >= 0x7F && c.cp < 0xA0))
            out += '?';
        else if (!kit::isBidiEmbedding(c.cp) && !kit::isBidiMark(c.cp))
            out.append(name, c.offset, c.length);
    }
    return out;
}

std::string fieldTag(int number)
{
    return number > 0 ? "f" + std::to_string(number) : std::string();
}

TextLine shortened(const std::string& text, int width, TextAttr attr)
{
    TextLine line(text, attr);
    if (line.width() <= width)
        return line;
    // One cell is kept for the ellipsis: at width 5 the first 4 cells stay, trimmed on the right,
    // then the ellipsis follows.
    TextLine out = line.slice(0, std::max(0, width - 1)).trimmedRight();
    out.append("\u2026", attr);
    return out;
}

TextAttr reversed()
{
    TextAttr a;
    a.reverse = true;
    return a;
}

std::vector<TextLine> boxed(const std::vector<TextLine>& inner, int innerWidth)
{
    std::vector<TextLine> out;
    // The edge is innerWidth + 2 dashes to cover the space on each side, so it lines up with rows
    // of "| " + padded text + " |".
    const std::string edge = "+" + std::string(static_cast<std::size_t>(innerWidth + 2), '-') + "+";
    out.emplace_back(edge);
    for (const auto& l : inner) {
        TextLine line("| ");
        line.append(l.padded(innerWidth));
        line.append(" |");
        out.push_back(line);
    }
    out.emplace_back(edge);
    return out;
}

}
