#include "console/drawers/TableDrawer.h"

#include "console/frame/DetachedCells.h"
#include "console/text/Lines.h"
#include "console/frame/RenderContext.h"
#include "console/frame/RowLinkCounts.h"
#include "console/frame/TableCursors.h"
#include "console/frame/ViewRenderers.h"

#include "kit/ui/TableCaptionItem.h"
#include "kit/ui/TableCaptionItemCell.h"
#include "kit/ui/TableControlCell.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

#include <algorithm>
#include <deque>

namespace console {

namespace {

using Lines = std::vector<TextLine>;

// The control's lines at most `width` wide: a control fills what it is given
// (a text field stretches), a view holding controls is drawn as its subviews.
Lines drawControl(kit::View& control, int width, RenderContext& context)
{
    if (control.isHidden())
        return {};
    if (auto drawing = ViewRenderers::draw(control, width, context))
        return std::move(drawing->lines);
    return context.drawView(control, width);
}

// Caption, then the control against the right edge.
Lines captionedControl(const std::string& caption, const std::shared_ptr<kit::View>& control, int width, RenderContext& context)
{
    // A control that stretches (a text field) takes three fifths of a
    // captioned row, so that the fields of a form line up.
    const int reserved = caption.empty() ? 0 : width * 2 / 5;
    Lines controlLines;
    if (control)
        controlLines = drawControl(*control, std::max(4, width - reserved), context);
    int controlWidth = 0;
    for (auto& l : controlLines) {
        l = l.trimmedRight();
        controlWidth = std::max(controlWidth, l.width());
    }
    const int room = controlWidth > 0 ? width - controlWidth - 1 : width;
    Lines out;
    const std::size_t count = std::max<std::size_t>(1, controlLines.size());
    for (std::size_t k = 0; k < count; ++k) {
        TextLine line;
        // Indented as the captions of other rows are.
        if (k == 0 && !caption.empty())
            line = TextLine(" ").append(lines::shortened(caption, std::max(1, room - 1)));
        if (k < controlLines.size())
            line.overlay(width - controlWidth, controlLines[k]);
        out.push_back(line.clipped(width));
    }
    return out;
}

// ">" for a row that opens more, "(i)" for details, "[x]" for a checked
// row, or what the cell's accessory view says.
std::string accessoryOf(kit::TableViewCell& cell, int width, RenderContext& context)
{
    std::string accessory;
    switch (cell.isEditing() ? cell.editingAccessoryType() : cell.accessoryType()) {
    case kit::TableViewCellAccessory::DisclosureIndicator:
        accessory = ">";
        break;
    case kit::TableViewCellAccessory::DetailDisclosureButton:
        accessory = "(i)";
        break;
    case kit::TableViewCellAccessory::Checkmark:
        accessory = "[x]";
        break;
    case kit::TableViewCellAccessory::None:
        break;
    }
    if (cell.accessoryView() && !cell.accessoryView()->isHidden()) {
        auto side = context.drawView(*cell.accessoryView(), std::max(4, width / 3));
        if (!side.empty())
            accessory = side.front().trimmedRight().plain();
    }
    return accessory;
}

std::optional<Drawing> drawCell(kit::TableViewCell& cell, int width, RenderContext& context)
{
    auto out = context.drawView(*cell.contentView(), width);
    if (out.empty())
        if (auto item = std::dynamic_pointer_cast<kit::TableItem>(cell.object()); item && !item->displayText().empty())
            out = lines::wrapped(item->displayText(), width);
    if (out.empty())
        out.emplace_back();
    if (const std::string accessory = accessoryOf(cell, width, context); !accessory.empty())
        out.front().overlay(std::max(0, width - TextLine::columns(accessory)), TextLine(accessory));
    for (auto& l : out)
        l = l.clipped(width);
    return Drawing(std::move(out));
}

// "Caption          value": the caption, then its value against the right
// edge; either is shortened with "…" only when both do not fit.
std::optional<Drawing> drawCaptionCell(kit::TableCaptionItemCell& cell, int width, RenderContext& context)
{
    auto item = std::dynamic_pointer_cast<kit::TableCaptionItem>(cell.object());
    if (!item)
        return std::nullopt;
    const std::string accessory = accessoryOf(cell, width, context);
    const int room = width - 1 - (accessory.empty() ? 0 : TextLine::columns(accessory) + 1);
    const int captionWidth = TextLine::columns(item->caption());
    const int valueWidth = TextLine::columns(item->text());
    int captionRoom = captionWidth;
    if (captionWidth + 2 + valueWidth > room)
        captionRoom = std::min(captionWidth, std::max(room / 2 - 1, room - 2 - valueWidth));
    TextAttr captionAttr;
    captionAttr.dim = true;
    TextLine line(" ");
    line.append(lines::shortened(item->caption(), std::max(1, captionRoom), captionAttr));
    const TextLine value = lines::shortened(item->text(), std::max(1, room - line.width() - 2));
    line.overlay(1 + room - value.width(), value);
    if (!accessory.empty())
        line.overlay(width - TextLine::columns(accessory), TextLine(accessory));
    return Drawing(Lines { line.clipped(width) });
}

std::optional<Drawing> drawControlCell(kit::TableControlCell& cell, int width, RenderContext& context)
{
    if (!cell.control())
        return std::nullopt;
    const std::string caption = cell.hasTextLabel() ? cell.textLabel()->text() : std::string();
    return Drawing(captionedControl(caption, cell.control(), width, context));
}

// One row's lines, from the table's cell for it, a cell of its own made
// for a row out of the table's view, or the control the row holds.
Lines drawRow(kit::TableView& table, const kit::IndexPath& indexPath, int width, RenderContext& context)
{
    auto object = table.objectAtIndexPath(indexPath);
    auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell && object && !DetachedCells::holdsView(*object))
        cell = context.cells().cellFor(table, indexPath, object);
    if (cell) {
        if (auto drawing = ViewRenderers::draw(*cell, width, context))
            return std::move(drawing->lines);
        return context.drawView(*cell, width);
    }
    std::shared_ptr<kit::View> control = std::dynamic_pointer_cast<kit::View>(object);
    std::string caption;
    if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(object)) {
        control = item->control();
        caption = item->caption();
    } else if (auto item = std::dynamic_pointer_cast<kit::TableItem>(object)) {
        caption = item->displayText();
    }
    return captionedControl(caption, control, width, context);
}

// The rows of a table in order, by number from 1, walking either way.
class RowWalk {
public:
    RowWalk(const std::vector<int>& sectionRows)
        : sectionRows_(sectionRows)
    {
    }

    kit::IndexPath at(int number) const
    {
        int before = 0;
        for (int s = 0; s < static_cast<int>(sectionRows_.size()); ++s) {
            const int rows = sectionRows_[static_cast<std::size_t>(s)];
            if (number <= before + rows)
                return { s, number - before - 1 };
            before += rows;
        }
        return { static_cast<int>(sectionRows_.size()), 0 };
    }
    kit::IndexPath next(kit::IndexPath p) const
    {
        ++p.row;
        while (p.section < static_cast<int>(sectionRows_.size()) && p.row >= sectionRows_[static_cast<std::size_t>(p.section)]) {
            ++p.section;
            p.row = 0;
        }
        return p;
    }
    kit::IndexPath previous(kit::IndexPath p) const
    {
        --p.row;
        while (p.row < 0 && p.section > 0) {
            --p.section;
            p.row = sectionRows_[static_cast<std::size_t>(p.section)] - 1;
        }
        return p;
    }

private:
    const std::vector<int>& sectionRows_;
};

struct DrawnRow {
    kit::IndexPath indexPath;
    int number;
    Lines lines;
};

std::optional<Drawing> drawTable(kit::TableView& tableView, int, RenderContext& context)
{
    auto table = std::static_pointer_cast<kit::TableView>(tableView.shared_from_this());
    const int width = context.lineWidth();
    Drawing out;
    out.alone = true;
    // Looking at the rows loads a new data source, as showing the table would.
    table->indexPathsForVisibleRows();

    std::vector<int> sectionRows;
    int total = 0;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        sectionRows.push_back(table->numberOfRowsInSection(s));
        total += sectionRows.back();
    }
    const RowWalk walk(sectionRows);
    int cursor = 0;
    if (auto at = context.cursors().cursorFor(*table)) {
        cursor = 1 + at->row;
        for (int s = 0; s < at->section; ++s)
            cursor += sectionRows[static_cast<std::size_t>(s)];
    }
    const bool numbered = context.claimRows(table, sectionRows, cursor);

    const int digits = static_cast<int>(std::to_string(std::max(total, 1)).size());
    // The same gutter with or without the numbers, so that nothing moves
    // when an alert takes them away.
    const int gutter = digits + 3;
    const int rowWidth = std::max(8, width - gutter);
    auto source = table->dataSource();
    auto rowLines = [&](const kit::IndexPath& indexPath) {
        auto lines = drawRow(*table, indexPath, rowWidth, context);
        if (lines.empty())
            lines.emplace_back();
        return lines;
    };

    // The rows to draw: all of them when the whole body shows, else those
    // within a screenful of lines either side of the cursor's row. The rows above
    // are measured first, so that everything is numbered in reading order.
    std::deque<DrawnRow> rows;
    const int viewport = context.viewportHeight();
    if (total > 0 && viewport <= 0) {
        kit::IndexPath p = walk.at(1);
        for (int n = 1; n <= total; ++n, p = walk.next(p))
            rows.push_back({ p, n, {} });
    } else if (total > 0) {
        const int centre = std::clamp(cursor, 1, total);
        const kit::IndexPath at = walk.at(centre);
        int first = centre;
        const bool measuring = context.setMeasuring(true);
        int above = 0;
        for (auto p = walk.previous(at); above < viewport && first > 1; p = walk.previous(p)) {
            --first;
            above += static_cast<int>(rowLines(p).size()) + (p.row == 0 ? 1 : 0);
        }
        // The links of the rows above are counted, not drawn, so that a
        // link keeps its number however far the list is scrolled.
        if (numbered && first > 1) {
            int skipped = 0;
            kit::IndexPath q = walk.at(1);
            for (int n = 1; n < first; ++n, q = walk.next(q)) {
                auto object = table->objectAtIndexPath(q);
                auto known = context.linkCounts().countFor(*table, object);
                if (!known) {
                    const int before = context.linksCounted();
                    rowLines(q);
                    known = context.linksCounted() - before;
                    context.linkCounts().setCount(*table, object, *known);
                }
                skipped += *known;
            }
            context.setMeasuring(measuring);
            context.skipLinks(skipped);
        }
        context.setMeasuring(measuring);
        kit::IndexPath p = walk.at(first);
        int below = 0;
        for (int n = first; n <= total && (n <= centre || below < viewport); ++n, p = walk.next(p)) {
            const int before = context.linksCounted();
            rows.push_back({ p, n, rowLines(p) });
            if (numbered)
                context.linkCounts().setCount(*table, table->objectAtIndexPath(p), context.linksCounted() - before);
            // A screenful after the cursor's row, however long that row is:
            // the view may be well into it, as a pager turns its screens.
            if (n > centre)
                below += static_cast<int>(rows.back().lines.size()) + (p.row == 0 ? 1 : 0);
        }
    }
    const bool fromStart = rows.empty() || rows.front().number == 1;
    const bool toEnd = rows.empty() || rows.back().number == total;

    if (fromStart)
        if (const auto& header = table->tableHeaderView(); header && !header->isHidden())
            for (auto& l : context.drawView(*header, width))
                out.lines.push_back(std::move(l));
    auto sectionFooter = [&](int section) {
        if (!source)
            return;
        const std::string footer = source->titleForFooterInSection(*table, section);
        if (!footer.empty())
            for (auto& l : lines::wrapped(footer, width, TextAttr::faint()))
                out.lines.push_back(l);
    };
    auto sectionTitle = [&](int section) {
        const std::string title = table->titleForHeaderInSection(section);
        if (!title.empty())
            out.lines.emplace_back("== " + title, TextAttr::strong());
    };
    // Sections without rows show their titles where they fall.
    int untitled = fromStart ? 0 : rows.front().indexPath.section + (rows.front().indexPath.row == 0 ? 0 : 1);
    auto emptySectionsBefore = [&](int section) {
        for (; untitled < section; ++untitled) {
            sectionTitle(untitled);
            sectionFooter(untitled);
        }
    };
    for (auto& row : rows) {
        const auto& indexPath = row.indexPath;
        if (indexPath.row == 0) {
            emptySectionsBefore(indexPath.section);
            sectionTitle(indexPath.section);
            untitled = indexPath.section + 1;
        }
        if (row.lines.empty())
            row.lines = rowLines(indexPath);
        const bool here = numbered && row.number == cursor;
        const int mark = numbered ? context.markRow(indexPath, row.number) : 0;
        for (std::size_t k = 0; k < row.lines.size(); ++k) {
            std::string prefix;
            if (numbered && k == 0) {
                const std::string n = std::to_string(row.number);
                prefix = std::string(here ? ">" : " ") + std::string(static_cast<std::size_t>(digits) - n.size() + 1, ' ') + n + " ";
            } else {
                prefix = std::string(static_cast<std::size_t>(gutter), ' ');
            }
            TextLine line(prefix);
            line.append(row.lines[k]);
            line.setMark(mark);
            out.lines.push_back(line.clipped(width));
        }
        if (indexPath.row + 1 == sectionRows[static_cast<std::size_t>(indexPath.section)])
            sectionFooter(indexPath.section);
    }
    if (toEnd)
        emptySectionsBefore(table->numberOfSections());
    if (toEnd)
        if (const auto& footer = table->tableFooterView(); footer && !footer->isHidden())
            for (auto& l : context.drawView(*footer, width))
                out.lines.push_back(std::move(l));
    return out;
}

}

void TableDrawer::install()
{
    ViewRenderers::addFor<kit::TableView>(drawTable);
    ViewRenderers::addFor<kit::TableViewCell>(drawCell);
    ViewRenderers::addFor<kit::TableControlCell>(drawControlCell);
    ViewRenderers::addFor<kit::TableCaptionItemCell>(drawCaptionCell);
}

}
