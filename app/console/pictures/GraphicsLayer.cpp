/*
 * Tracks which graphics-protocol pictures and coloured cell runs are on the terminal, and writes
 * only the escape sequences that change them after each curses refresh. placements finds the
 * pictures whose rows all stand in place, and update compares those and the runs with what was
 * drawn last (shown_, runs_). forget and removeAll empty that record when the screen is cleared or
 * handed back.
 */
#include "console/pictures/GraphicsLayer.h"

#include "console/pictures/CellColours.h"

#include <algorithm>
#include <map>

namespace console {

namespace {

// kitty: every picture, its data freed.
constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";

bool contains(const std::vector<PicturePlacement>& list, const PicturePlacement& p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

bool discarded(const std::vector<std::pair<int, int>>& discard, int line)
{
    return std::any_of(discard.begin(), discard.end(), [&](const auto& lines) { return line >= lines.first && line < lines.first + lines.second; });
}

// The runs of each line, in order.
std::map<int, std::vector<CellRun>> byLine(const std::vector<CellRun>& runs)
{
    // A map keeps the lines ascending, and each line's runs keep their given order, which update's
    // comparison of old and new runs relies on.
    std::map<int, std::vector<CellRun>> out;
    for (const auto& run : runs)
        out[run.line].push_back(run);
    return out;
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
        // Walks the spans by column width; only a span that starts exactly at `column` can match,
        // and passing that column fails.
        int col = 0;
        for (const auto& span : lines[static_cast<std::size_t>(line)].spans()) {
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
            // Only a first row starts a placement, and only when every row fits in the shown lines
            // and the width, so rowAt never indexes past `lines`.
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

CellRun GraphicsLayer::cellRun(int line, int column, const std::vector<TextSpan>& cells)
{
    static const CellColours palette(256);
    CellRun run { line, column, {} };
    for (const auto& span : cells) {
        const int foreground = palette.number(span.attr.colour.value_or(kit::Color::clear()));
        const int background = palette.number(span.attr.background.value_or(kit::Color::clear()));
        // Each span resets attributes first, and a colour whose palette number is negative keeps
        // the terminal's default: "ab" with foreground 196 gives ESC[0;38;5;196mab.
        run.sequence += "\x1b[0";
        if (foreground >= 0)
            run.sequence += ";38;5;" + std::to_string(foreground);
        if (background >= 0)
            run.sequence += ";48;5;" + std::to_string(background);
        run.sequence += "m" + span.text;
    }
    run.sequence += "\x1b[0m";
    return run;
}

GraphicsLayer::Update GraphicsLayer::update(const std::vector<PicturePlacement>& now, const std::vector<CellRun>& runs, const std::vector<int>& rewritten)
{
    Update update;
    // The removal loop fills update.discard before any call, so a line under a removed sixel or
    // iTerm2 picture counts as written.
    auto written = [&](int line) {
        return discarded(update.discard, line) || std::find(rewritten.begin(), rewritten.end(), line) != rewritten.end();
    };
    // kitty's pictures lie over the cells: what curses writes leaves them be.
    const bool cellsHoldPictures = output_ != PictureOutput::Kitty;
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
    // Curses holds the cells' symbols without their colours, so it writes
    // them again where they change: the runs go over them again where they
    // changed or curses writes their line afresh.
    const auto oldRuns = byLine(runs_);
    const auto newRuns = byLine(runs);
    std::string cells;
    for (const auto& [line, lineRuns] : newRuns) {
        const auto it = oldRuns.find(line);
        // A line's runs go again when they differ from last time or are new, or when curses writes
        // the line.
        if (it != oldRuns.end() && it->second == lineRuns && !written(line))
            continue;
        for (const auto& run : lineRuns)
            cells += "\x1b[" + std::to_string(run.line + 1) + ";" + std::to_string(run.column + 1) + "H" + run.sequence;
    }
    runs_ = runs;
    std::string drawn;
    for (const auto& p : now) {
        // A picture kept where curses writes its lines again goes with them.
        bool kept = contains(shown_, p);
        // Kitty's pictures outlast curses's writes, so only the other protocols draw a kept
        // picture again over a written line.
        for (int row = 0; kept && cellsHoldPictures && row < p.picture->rows; ++row)
            kept = !written(p.line + row);
        if (kept)
            continue;
        drawn += "\x1b[" + std::to_string(p.line + 1) + ";" + std::to_string(p.column + 1) + "H";
        drawn += p.picture->sequence;
    }
    shown_ = now;
    if (!removals.empty() || !cells.empty() || !drawn.empty())
        // The cursor and its colours go back where curses left them.
        update.sequence = "\x1b" "7" + removals + cells + drawn + "\x1b" "8";
    return update;
}

void GraphicsLayer::forget()
{
    // With shown_ and runs_ empty, the next update draws everything and discards nothing.
    clearKitty_ = output_ == PictureOutput::Kitty;
    shown_.clear();
    runs_.clear();
}

std::string GraphicsLayer::removeAll()
{
    const bool any = !shown_.empty() || clearKitty_;
    shown_.clear();
    runs_.clear();
    clearKitty_ = false;
    // Only kitty gets the delete-all, and only when something is shown or a clear is pending.
    return any && output_ == PictureOutput::Kitty ? kKittyDeleteAll : "";
}

}
