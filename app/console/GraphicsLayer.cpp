/*
 * Finds which pictures fit whole on screen and turns the change since the last frame into one
 * terminal escape sequence. placements scans the shown lines for each picture's top row and keeps
 * it only when every later row sits at the same column below and the picture fits inside height
 * and width. update compares that list with shown_, deleting vanished kitty pictures by position
 * or, for other outputs, handing back their lines for curses to redraw, then draws the new ones.
 * forget and removeAll reset shown_.
 */
#include "console/GraphicsLayer.h"

#include <algorithm>

namespace console {

namespace {

// kitty: every picture, its data freed.
constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";

bool contains(const std::vector<PicturePlacement>& list, const PicturePlacement& p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

bool crosses(const PicturePlacement& p, const std::pair<int, int>& lines)
{
    return p.line < lines.first + lines.second && lines.first < p.line + p.picture->rows;
}

}

GraphicsLayer::GraphicsLayer(PictureOutput output)
    : output_(output)
{
}

std::vector<PicturePlacement> GraphicsLayer::placements(const std::vector<TextLine>& lines, int height, int width)
{
    // The picture's row `row` starts at `column` of `line`.
    auto rowAt = [&](int line, int column, const GraphicsPicture* picture, int row) {
        int col = 0;
        for (const auto& span : lines[static_cast<std::size_t>(line)].spans()) {
            // A span starting exactly at the column must carry the same picture and row; passing
            // the column inside a span means the row is misaligned.
            if (col == column)
                return span.attr.picture.get() == picture && span.attr.pictureRow == row;
            col += TextLine::columns(span.text);
            if (col > column)
                return false;
        }
        return false;
    };
    std::vector<PicturePlacement> out;
    const int shown = std::min(height, static_cast<int>(lines.size()));
    for (int y = 0; y < shown; ++y) {
        int x = 0;
        for (const auto& span : lines[static_cast<std::size_t>(y)].spans()) {
            const auto& picture = span.attr.picture;
            // Only a top row starts a placement, and the whole picture must fit within the shown
            // lines and width.
            if (picture && span.attr.pictureRow == 0 && y + picture->rows <= shown && x + picture->columns <= width) {
                bool whole = true;
                for (int row = 1; row < picture->rows && whole; ++row)
                    whole = rowAt(y + row, x, picture.get(), row);
                if (whole)
                    out.push_back({ picture, y, x });
            }
            x += TextLine::columns(span.text);
        }
    }
    return out;
}

GraphicsLayer::Update GraphicsLayer::update(const std::vector<PicturePlacement>& now)
{
    Update update;
    std::string removals;
    if (clearKitty_ && output_ == PictureOutput::Kitty)
        removals += kKittyDeleteAll;
    clearKitty_ = false;
    for (const auto& old : shown_) {
        if (contains(now, old))
            continue;
        if (output_ == PictureOutput::Kitty)
            removals += "\x1b_Ga=d,d=P,x=" + std::to_string(old.column + 1) + ",y=" + std::to_string(old.line + 1) + "\x1b\\";
        else
            update.discard.emplace_back(old.line, old.picture->rows);
    }
    std::string drawn;
    for (const auto& p : now) {
        // A picture kept where curses writes its lines again goes with them.
        const bool kept = contains(shown_, p)
            && std::none_of(update.discard.begin(), update.discard.end(), [&](const auto& lines) { return crosses(p, lines); });
        if (kept)
            continue;
        drawn += "\x1b[" + std::to_string(p.line + 1) + ";" + std::to_string(p.column + 1) + "H";
        drawn += p.picture->sequence;
    }
    shown_ = now;
    if (!removals.empty() || !drawn.empty())
        // The cursor goes back where curses left it.
        update.sequence = "\x1b" "7" + removals + drawn + "\x1b" "8";
    return update;
}

void GraphicsLayer::forget()
{
    // The next update opens with a full kitty delete, since shown_ no longer records what is on
    // screen.
    clearKitty_ = output_ == PictureOutput::Kitty;
    shown_.clear();
}

std::string GraphicsLayer::removeAll()
{
    const bool any = !shown_.empty() || clearKitty_;
    shown_.clear();
    clearKitty_ = false;
    // Only kitty gets a delete sequence; other outputs get an empty string.
    return any && output_ == PictureOutput::Kitty ? kKittyDeleteAll : "";
}

}
