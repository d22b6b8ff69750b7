/*
 * Draws a launcher grid as text and gives each tile and each grid buttons owned by the presenter.
 * Two static maps keyed by raw address keep those buttons across frames, so Tab focus stays put.
 * Each entry holds a weak pointer to its owner: a locked pointer that differs shows the address
 * now belongs to a new object, and prune drops dead entries at the start of every draw. The normal
 * view shows the current page as rows of tiles plus edit and page-turn buttons; the editing view
 * lists every tile with delete and move buttons. Button actions reach the grid through weak
 * pointers and do nothing once it is gone.
 */
#include "console/drawers/LauncherDrawer.h"

#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/base/Localization.h"
#include "kit/ui/Button.h"
#include "kit/ui/LauncherView.h"

#include <algorithm>
#include <map>

namespace console {

namespace {

using Lines = std::vector<TextLine>;

// The presenter's buttons of a tile, kept while the tile lives so that the
// field the user moved to stays the same from one frame to the next.
struct TileButtons {
    // Tells whether the tile this entry was built for still lives, and whether it is the same tile
    // now found at that address.
    std::weak_ptr<kit::LauncherItem> item;
    std::shared_ptr<kit::Button> open;
    std::shared_ptr<kit::Button> close;
    std::shared_ptr<kit::Button> back;
    std::shared_ptr<kit::Button> on;
};

struct GridButtons {
    std::weak_ptr<kit::LauncherView> launcher;
    std::shared_ptr<kit::Button> edit;
    std::shared_ptr<kit::Button> previous;
    std::shared_ptr<kit::Button> next;
};

// Keyed by address only; the map never keeps a tile alive.
std::map<const kit::LauncherItem*, TileButtons>& tileButtons()
{
    static std::map<const kit::LauncherItem*, TileButtons> buttons;
    return buttons;
}

std::map<const kit::LauncherView*, GridButtons>& gridButtons()
{
    static std::map<const kit::LauncherView*, GridButtons> buttons;
    return buttons;
}

// Drops the buttons of tiles and grids that are gone.
void prune()
{
    std::erase_if(tileButtons(), [](const auto& entry) { return entry.second.item.expired(); });
    std::erase_if(gridButtons(), [](const auto& entry) { return entry.second.launcher.expired(); });
}

// Wraps `action` as the button's target, ignoring the control passed in. The button itself, held
// weakly, is given as the target's owner.
std::shared_ptr<kit::Button> makeButton(std::function<void()> action)
{
    auto button = std::make_shared<kit::Button>();
    button->addTarget(std::weak_ptr<const void>(button), [action = std::move(action)](kit::Control&) { action(); });
    return button;
}

TileButtons& buttonsFor(const std::shared_ptr<kit::LauncherItem>& item)
{
    // operator[] creates a blank entry for a new tile; its empty weak pointer never matches, so
    // buttons get built. An address reused by another tile also fails the match and is rebuilt.
    auto& entry = tileButtons()[item.get()];
    if (entry.item.lock() != item) {
        std::weak_ptr<kit::LauncherItem> weak = item;
        // Each action locks the tile when pressed and acts only if the tile still lives and has a
        // launcher.
        auto onGrid = [weak](auto&& act) {
            return [weak, act] {
                auto tile = weak.lock();
                auto grid = tile ? tile->launcher() : nullptr;
                if (grid)
                    act(*grid, tile);
            };
        };
        // Replaces any previous buttons outright, so focus on the old ones cannot carry over.
        entry = {};
        entry.item = item;
        entry.open = makeButton(onGrid([](kit::LauncherView& grid, const auto& tile) { grid.tapItem(tile); }));
        entry.close = makeButton(onGrid([](kit::LauncherView& grid, const auto& tile) { grid.tapCloseButton(tile); }));
        entry.back = makeButton(onGrid([](kit::LauncherView& grid, const auto& tile) { LauncherDrawer::moveByOne(grid, tile, -1); }));
        entry.on = makeButton(onGrid([](kit::LauncherView& grid, const auto& tile) { LauncherDrawer::moveByOne(grid, tile, 1); }));
    }
    return entry;
}

GridButtons& buttonsFor(const std::shared_ptr<kit::LauncherView>& launcher)
{
    auto& entry = gridButtons()[launcher.get()];
    if (entry.launcher.lock() != launcher) {
        std::weak_ptr<kit::LauncherView> weak = launcher;
        entry = {};
        entry.launcher = launcher;
        entry.edit = makeButton([weak] {
            if (auto grid = weak.lock())
                grid->setEditing(true);
        });
        // The index goes through long so that -1 can be checked; turning past either end does
        // nothing.
        auto turn = [weak](int by) {
            return [weak, by] {
                auto grid = weak.lock();
                if (!grid)
                    return;
                const auto page = static_cast<long>(grid->currentPageIndex()) + by;
                if (page >= 0 && page < static_cast<long>(grid->pages().size()))
                    grid->setCurrentPageIndex(static_cast<std::size_t>(page));
            };
        };
        entry.previous = makeButton(turn(-1));
        entry.next = makeButton(turn(1));
    }
    return entry;
}

// "[label]" as field n, its tag reversed while Tab rests on it, and the
// button pressable by `title` too.
TextLine fieldButton(const std::shared_ptr<kit::Button>& button, const std::string& label, const std::string& title,
    RenderContext& context)
{
    // Setting a title asks for a new frame: only a change may.
    if (button->currentTitle() != title)
        button->setTitle(title);
    // The field number gives the tag its digits. The control entry lets the button be pressed by
    // its title as well.
    const int n = context.addField(button);
    context.addControl({ FrameControl::Kind::Button, title, button });
    TextLine line;
    line.append(lines::fieldTag(n), context.isFocused(*button) ? lines::reversed() : TextAttr {});
    line.append(label);
    return line;
}

// Shown after a tile's title as a bold red count, such as " (3)".
TextLine badge(int count)
{
    TextAttr attr = TextAttr::strong();
    attr.colour = kit::Color::red();
    return TextLine(" (" + std::to_string(count) + ")", attr);
}

// The shown page as a grid of tiles, then the buttons of the grid.
Lines drawPage(kit::LauncherView& launcher, const std::shared_ptr<kit::LauncherView>& shared, int width, RenderContext& context)
{
    Lines out;
    const auto& pages = launcher.pages();
    // An index past the last page shows the last page; with no pages, 0 is used and the empty
    // branch below is taken.
    const std::size_t shown = std::min(launcher.currentPageIndex(), pages.empty() ? 0 : pages.size() - 1);
    // At most columnCount columns, at most one per 12 columns of width, and at least 1. With width
    // 70 and columnCount 4: 70/12 = 5, so 4 columns of 17 each.
    const int columns = std::max(1, std::min(launcher.columnCount(), std::max(1, width / 12)));
    const int cell = std::max(1, width / columns);
    if (pages.empty() || pages[shown].empty()) {
        out.emplace_back(kit::localized("No tiles on this page."), TextAttr::faint());
    } else {
        const auto& page = pages[shown];
        // Each row holds `columns` tiles, and rows after the first are preceded by a blank line.
        for (std::size_t first = 0; first < page.size(); first += static_cast<std::size_t>(columns)) {
            if (first)
                out.emplace_back();
            TextLine row;
            for (std::size_t i = first; i < std::min(page.size(), first + static_cast<std::size_t>(columns)); ++i) {
                const auto& tile = page[i];
                TextLine text = fieldButton(buttonsFor(tile).open, " ", tile->title(), context);
                const int tag = text.width();
                const TextLine count = tile->badgeNumber() > 0 ? badge(tile->badgeNumber()) : TextLine();
                // The title gets what is left of the cell after one column, the tag with its blank
                // label, and the badge, but never less than 1. With a cell of 17, a tag of 5 and a
                // badge of 4, that is 7 columns.
                text.append(lines::shortened(tile->title(), std::max(1, cell - 1 - tag - count.width()), TextAttr::strong()));
                text.append(count);
                // Padding each tile to the cell aligns the columns; trimmedRight drops the padding
                // at the row's end.
                row.append(text.padded(cell));
            }
            out.push_back(row.trimmedRight());
        }
    }
    out.emplace_back();
    auto& grid = buttonsFor(shared);
    TextLine controls = fieldButton(grid.edit, "[" + kit::localized("Edit") + "]", kit::localized("Edit"), context);
    // The page label and turn buttons appear only with more than one page: [<] after the first
    // page, [>] before the last.
    if (pages.size() > 1) {
        controls.append("   " + kit::format(kit::localized("Page %d of %d"), { kit::arg(static_cast<int>(shown) + 1), kit::arg(static_cast<int>(pages.size())) }) + " ",
            TextAttr::faint());
        if (shown > 0)
            controls.append(fieldButton(grid.previous, "[<]", kit::localized("Previous Page"), context)).append(" ");
        if (shown + 1 < pages.size())
            controls.append(fieldButton(grid.next, "[>]", kit::localized("Next Page"), context));
    }
    out.push_back(controls);
    return out;
}

// Every page, a tile a line, with the close and move buttons.
Lines drawEditing(kit::LauncherView& launcher, int width, RenderContext& context)
{
    Lines out = lines::wrapped(kit::localized("Rearranging: delete with [x], move with [<] and [>], then press Done."),
        width, TextAttr::faint());
    const auto& pages = launcher.pages();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        out.emplace_back(kit::format(kit::localized("Page %d"), { kit::arg(static_cast<int>(p) + 1) }), TextAttr::strong());
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            const auto& tile = pages[p][i];
            auto& buttons = buttonsFor(tile);
            TextLine actions;
            if (tile->canDelete())
                actions.append(fieldButton(buttons.close, "[x]", kit::localized("Delete") + " " + tile->title(), context)).append(" ");
            // The first tile of the first page gets no [<], matching moveByOne's refusal to move
            // it back.
            if (p > 0 || i > 0)
                actions.append(fieldButton(buttons.back, "[<]", kit::localized("Move") + " " + tile->title() + " " + kit::localized("Left"), context)).append(" ");
            // The only tile of the last page gets no [>], as moveByOne refuses that move too.
            const bool aloneOnLast = p + 1 == pages.size() && pages[p].size() == 1;
            if (!aloneOnLast)
                actions.append(fieldButton(buttons.on, "[>]", kit::localized("Move") + " " + tile->title() + " " + kit::localized("Right"), context));
            actions = actions.trimmedRight();
            TextLine line("  ");
            // The title is cut to leave room for the indent and the actions, and the line is
            // padded so the actions sit near the right edge.
            line.append(lines::shortened(tile->title(), std::max(1, width - 3 - actions.width() - 2), TextAttr::strong()));
            line = line.padded(std::max(0, width - actions.width() - 1));
            line.append(actions);
            out.push_back(line);
        }
    }
    return out;
}

}

// Returns false for a null item or one the launcher cannot place. Moving back takes the previous
// index, or the end of the previous page from a page's first tile; the very first tile cannot move
// back.
bool LauncherDrawer::moveByOne(kit::LauncherView& launcher, const std::shared_ptr<kit::LauncherItem>& item, int direction)
{
    auto at = item ? launcher.positionOf(*item) : std::nullopt;
    if (!at)
        return false;
    const auto& pages = launcher.pages();
    if (direction < 0) {
        if (at->index > 0)
            return launcher.moveItem(item, at->page, at->index - 1);
        return at->page > 0 && launcher.moveItem(item, at->page - 1, pages[at->page - 1].size());
    }
    if (at->index + 1 < pages[at->page].size())
        return launcher.moveItem(item, at->page, at->index + 1);
    // The last tile of the last page starts a page of its own, unless it is
    // alone there already.
    if (at->page + 1 == pages.size() && pages[at->page].size() == 1)
        return false;
    // Past the end of a page the tile goes to the start of the next page.
    return launcher.moveItem(item, at->page + 1, 0);
}

void LauncherDrawer::install()
{
    static const int id = ViewRenderers::addFor<kit::LauncherView>(
        [](kit::LauncherView& launcher, int width, RenderContext& context) -> std::optional<Drawing> {
            // Runs before any lookup, so a dead entry is never matched by a new object at the same
            // address.
            prune();
            // shared_from_this requires the view to be owned by a shared_ptr already; the cast
            // restores the launcher type for the grid's buttons.
            auto shared = std::static_pointer_cast<kit::LauncherView>(launcher.shared_from_this());
            Drawing drawing(launcher.isEditing() ? drawEditing(launcher, width, context) : drawPage(launcher, shared, width, context));
            drawing.alone = true;
            return drawing;
        });
    (void)id;
}

}
