/*
 * Implements a scrolling list of sections and rows that asks a data source for counts, titles,
 * objects and cells, and a delegate for heights and events. computeGeometry turns those answers
 * into cached header and row positions. layoutCells makes cells only for rows in the visible band
 * and returns the others to reuse pools. ensureLayout runs whichever of reload, geometry and cell
 * layout is stale before any cell query. Recorded updates are checked against the source's counts,
 * then applied as a full rebuild. Tap helpers drive highlighting, selection and styled-text links
 * the way a finger would.
 */
#include "kit/ui/TableView.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableItem.h"

#include <algorithm>

namespace kit {

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame)
    , style_(style)
{
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    setNeedsDisplay();
    dataSource_ = std::move(dataSource);
    // Cells bound to the old source's objects must not survive: the next look
    // at the rows reloads everything.
    loaded_ = false;
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    delegate_ = delegate;
    // The same object also becomes the scroll delegate; if it is already gone, the lock yields
    // nothing and the scroll view gets an empty delegate.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TableView::setRowHeight(double height)
{
    // An unchanged value returns early so the geometry is not marked stale for nothing.
    if (rowHeight_ == height) {
        return;
    }
    rowHeight_ = height;
    geometryDirty_ = true;
}

void TableView::setVariableHeightRows(bool on)
{
    if (variableHeightRows_ == on) {
        return;
    }
    variableHeightRows_ = on;
    geometryDirty_ = true;
}

double TableView::contentWidth() const
{
    // Before the table has a width, the device screen width is used so that row heights and rects
    // can still be computed.
    if (frame().width > 0) {
        return frame().width;
    }
    return Device::current().screenSize().width;
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    setNeedsDisplay();
    replaceEdgeView(headerView_, std::move(view));
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    setNeedsDisplay();
    replaceEdgeView(footerView_, std::move(view));
}

void TableView::replaceEdgeView(std::shared_ptr<View>& slot, std::shared_ptr<View> view)
{
    // The old view is detached only while this table is still its parent, so a view the caller has
    // since moved elsewhere is left alone.
    if (slot && slot->superview().get() == this) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        addSubview(slot);
    }
    // A header or footer view changes the content height and the row positions, so geometry and
    // cells are both marked stale.
    geometryDirty_ = true;
    cellsDirty_ = true;
}

// Data

void TableView::reloadData()
{
    setNeedsDisplay();
    // Keep the table alive while data sources and cells call back.
    auto guard = weak_from_this().lock();
    // Set first, so ensureLayout calls made from data source callbacks during the reload do not
    // start another reload.
    loaded_ = true;
    ++reloadCount_;
    selected_.reset();
    touched_.reset();
    // Pending updates are dropped because the full reload already reflects the source.
    updates_.clear();
    appliedUpdates_ = 0;
    // All current cells go back to the pools before the geometry is rebuilt, so layoutCells asks
    // the source again for every visible row.
    enqueueAll();
    computeGeometry();
    // Less content may leave the offset past the end.
    Point offset = contentOffset();
    double maxY = maxOffsetY();
    if (offset.y > maxY) {
        setContentOffset({ offset.x, maxY }, false);
    }
    layoutCells();
}

int TableView::numberOfRowsInSection(int section) const
{
    // Counts come from the cached geometry, not from the data source, so between a source change
    // and the next computeGeometry they report the old shape.
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowY.size());
}

bool TableView::isValid(const IndexPath& indexPath) const
{
    return indexPath.row >= 0 && indexPath.row < numberOfRowsInSection(indexPath.section);
}

std::shared_ptr<Object> TableView::objectAtIndexPath(const IndexPath& indexPath) const
{
    auto source = dataSource();
    return source ? source->objectAtIndexPath(*this, indexPath) : nullptr;
}

std::string TableView::titleForHeaderInSection(int section) const
{
    auto source = dataSource();
    return source ? source->titleForHeaderInSection(*this, section) : std::string();
}

double TableView::heightForRow(const IndexPath& indexPath, const std::shared_ptr<Object>& object) const
{
    // Order of answers: the delegate's height if it gives one, else the cell class's own height
    // when variable heights are on and there is an object, else the fixed rowHeight_.
    if (auto d = delegate()) {
        if (auto height = d->heightForRowAtIndexPath(*this, indexPath)) {
            return *height;
        }
    }
    if (variableHeightRows_ && object) {
        if (auto source = dataSource()) {
            return source->cellClassForObject(*this, *object).rowHeight(*this, *object);
        }
    }
    return rowHeight_;
}

double TableView::headerHeightFor(int section, const std::string& title) const
{
    if (auto d = delegate()) {
        if (auto height = d->heightForHeaderInSection(*this, section)) {
            return *height;
        }
    }
    if (style_ == TableViewStyle::Grouped) {
        // A grouped table keeps at least the spacing height above every section; a plain table
        // gives an untitled section no header at all.
        return title.empty() ? kGroupedSectionSpacing : kGroupedHeaderHeight;
    }
    return title.empty() ? 0 : kPlainHeaderHeight;
}

void TableView::computeGeometry()
{
    sections_.clear();
    // Rows start below the table header view. Example, plain style: a 40-high header view and one
    // untitled section of two 44-high rows give rowY 40 and 84, and a content height of 128 plus
    // any footer view.
    double y = headerView_ ? headerView_->frame().height : 0;
    if (auto source = dataSource()) {
        // A negative count from the source is treated as zero.
        int count = std::max(source->numberOfSections(*this), 0);
        sections_.resize(static_cast<std::size_t>(count));
        for (int s = 0; s < count; ++s) {
            SectionGeometry& g = sections_[static_cast<std::size_t>(s)];
            g.title = source->titleForHeaderInSection(*this, s);
            g.headerY = y;
            g.headerHeight = headerHeightFor(s, g.title);
            y += g.headerHeight;
            int rows = std::max(source->numberOfRowsInSection(*this, s), 0);
            for (int r = 0; r < rows; ++r) {
                // Each row's object is fetched only to size the row and is not kept.
                double h = heightForRow({ s, r }, source->objectAtIndexPath(*this, { s, r }));
                g.rowY.push_back(y);
                g.rowHeight.push_back(h);
                y += h;
            }
            g.footerHeight = style_ == TableViewStyle::Grouped ? kGroupedSectionSpacing : 0;
            y += g.footerHeight;
        }
    }
    if (footerView_) {
        y += footerView_->frame().height;
    }
    contentHeight_ = y;
    setContentSize({ contentWidth(), contentHeight_ });
    geometryDirty_ = false;
    // New positions make every cell frame stale.
    cellsDirty_ = true;
    placeHeaderAndFooter();
}

void TableView::placeHeaderAndFooter()
{
    if (headerView_) {
        headerView_->setFrame({ 0, 0, contentWidth(), headerView_->frame().height });
    }
    if (footerView_) {
        double h = footerView_->frame().height;
        // The footer sits flush with the bottom of the content.
        footerView_->setFrame({ 0, contentHeight_ - h, contentWidth(), h });
    }
}

double TableView::maxOffsetY() const
{
    double visible = frame().height;
    // A table with no height yet cannot scroll. Example: content 500 high in a 300-high frame
    // gives 200; content 250 high gives 0.
    if (visible <= 0) {
        return 0;
    }
    return std::max(0.0, contentHeight_ - visible);
}

// Geometry

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (!isValid(indexPath)) {
        return {};
    }
    const SectionGeometry& g = sections_[static_cast<std::size_t>(indexPath.section)];
    auto r = static_cast<std::size_t>(indexPath.row);
    double margin = cellMargin();
    // Rows are inset by the cell margin on both sides, while headers span the full width.
    return { margin, g.rowY[r], contentWidth() - 2 * margin, g.rowHeight[r] };
}

Rect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const SectionGeometry& g = sections_[static_cast<std::size_t>(section)];
    return { 0, g.headerY, contentWidth(), g.headerHeight };
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const
{
    // A linear scan over every row; points on headers, on section gaps or outside the content hit
    // nothing.
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const SectionGeometry& g = sections_[s];
        for (std::size_t r = 0; r < g.rowY.size(); ++r) {
            if (point.y >= g.rowY[r] && point.y < g.rowY[r] + g.rowHeight[r]) {
                return IndexPath { static_cast<int>(s), static_cast<int>(r) };
            }
        }
    }
    return std::nullopt;
}

// Cells

void TableView::ensureLayout()
{
    // The first query after creation or after a data source change triggers the full reload.
    if (!loaded_) {
        reloadData();
        return;
    }
    if (geometryDirty_) {
        computeGeometry();
    }
    // Cells are placed again only when something they depend on has changed, which keeps repeated
    // queries cheap.
    if (cellsDirty_ || contentOffset() != laidOutOffset_ || frame().size() != laidOutSize_) {
        layoutCells();
    }
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    ensureLayout();
    std::vector<IndexPath> out;
    out.reserve(cells_.size());
    for (const auto& [indexPath, cell] : cells_) {
        out.push_back(indexPath);
    }
    return out;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    ensureLayout();
    std::vector<std::shared_ptr<TableViewCell>> out;
    out.reserve(cells_.size());
    for (const auto& [indexPath, cell] : cells_) {
        out.push_back(cell);
    }
    return out;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath)
{
    ensureLayout();
    auto it = cells_.find(indexPath);
    return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (const auto& [indexPath, shown] : cells_) {
        if (shown.get() == &cell) {
            return indexPath;
        }
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier)
{
    auto it = reusable_.find(identifier);
    // Pools are keyed by reuse identifier and hand out the most recently stored cell first; an
    // empty pool means the data source has to make a new cell.
    if (it == reusable_.end() || it->second.empty()) {
        return nullptr;
    }
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::makeCell(const TableCellClass& cellClass)
{
    auto cell = cellClass.make();
    // Only reusable classes get an identifier; enqueue drops the other cells when their row leaves
    // the screen.
    if (cellClass.reusable())
        cell->reuseIdentifier_ = cellClass.name();
    return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell)
{
    // Cleared so that a reused cell does not come back showing the old row's selection.
    cell->setSelected(false);
    cell->setHighlighted(false);
    if (cell->superview().get() == this) {
        cell->removeFromSuperview();
    }
    // A cell made without a reuse identifier goes with its row.
    if (!cell->reuseIdentifier().empty())
        reusable_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::enqueueAll()
{
    for (auto& [indexPath, cell] : cells_) {
        enqueue(cell);
    }
    cells_.clear();
}

void TableView::layoutCells()
{
    auto guard = weak_from_this().lock();
    laidOutOffset_ = contentOffset();
    laidOutSize_ = frame().size();
    cellsDirty_ = false;

    double top = contentOffset().y;
    double bottom = top + frame().height;
    // An unsized table has no visible band, so every row gets a cell.
    bool everything = frame().height <= 0;
    std::vector<IndexPath> wanted;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const SectionGeometry& g = sections_[s];
        // Rows lie one below the other: the first in view is found by halving,
        // so a long list costs no more to scroll than a short one.
        std::size_t r = 0;
        // Finds the first row whose bottom edge lies below top. Example: rows at y 0, 44 and 88,
        // each 44 high, with top at 50. Mid 1 ends at 88, which is past 50, so hi becomes 1. Mid 0
        // ends at 44, which is not past 50, so lo becomes 1. Row 1 is the first one in view.
        if (!everything) {
            std::size_t lo = 0;
            std::size_t hi = g.rowY.size();
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (g.rowY[mid] + g.rowHeight[mid] > top) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            r = lo;
        }
        // Walks down from there until a row starts at or past the bottom edge.
        for (; r < g.rowY.size() && (everything || g.rowY[r] < bottom); ++r) {
            if (everything || g.rowY[r] + g.rowHeight[r] > top) {
                wanted.push_back({ static_cast<int>(s), static_cast<int>(r) });
            }
        }
    }
    // wanted is filled section by section with rows in ascending order and is searched as a sorted
    // range; cells whose rows have left the band go back to the pools.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            enqueue(it->second);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    auto source = dataSource();
    // Without a data source, cells that are out of view are still removed but none are added.
    if (!source) {
        return;
    }
    for (const IndexPath& indexPath : wanted) {
        Rect rect = rectForRowAtIndexPath(indexPath);
        auto found = cells_.find(indexPath);
        if (found != cells_.end()) {
            // A kept cell only gets its new frame; its content is not set again.
            found->second->setFrame(rect);
            continue;
        }
        auto cell = source->cellForRowAtIndexPath(*this, indexPath);
        if (!cell) {
            continue;
        }
        cell->setFrame(rect);
        // New cells take the table's editing state and the current selection before they are
        // added, and the delegate sees each one just before it is shown.
        cell->setEditing(editing_);
        cell->setSelected(selected_ == indexPath);
        cell->layoutIfNeeded();
        addSubview(cell);
        cells_[indexPath] = cell;
        if (auto d = delegate()) {
            d->willDisplayCell(*this, *cell, indexPath);
        }
    }
}

void TableView::layoutSubviews()
{
    // Row heights may follow the width.
    geometryDirty_ = true;
    // Before the first load nothing is computed; the first query triggers the reload.
    if (loaded_) {
        ensureLayout();
    }
}

void TableView::didScroll()
{
    // While the geometry is stale, cells are not moved; the next ensureLayout recomputes the
    // geometry first.
    if (loaded_ && !geometryDirty_) {
        layoutCells();
    }
    ScrollView::didScroll();
}

void TableView::didEndDragging(bool willDecelerate)
{
    auto guard = weak_from_this().lock();
    Point before = contentOffset();
    ScrollView::didEndDragging(willDecelerate);
    // The list springs back unless the delegate moved it itself (a refresh
    // header that stays in view sets the top inset).
    if (contentOffset() != before) {
        return;
    }
    double minY = -contentInset().top;
    // The top limit includes the top inset, and the bottom limit adds the bottom inset but never
    // falls below the top limit. Example: with a top inset of 60, a drag released at offset -80
    // springs back to -60 with animation.
    double maxY = std::max(minY, maxOffsetY() + contentInset().bottom);
    double y = std::clamp(before.y, minY, maxY);
    if (y != before.y) {
        setContentOffset({ before.x, y }, true);
    }
}

// Scrolling

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    ensureLayout();
    if (!isValid(indexPath)) {
        return;
    }
    Rect rect = rectForRowAtIndexPath(indexPath);
    double visible = frame().height;
    // A table without a height cannot bring a row into view.
    if (visible <= 0) {
        return;
    }
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::None:
        // None scrolls only as far as needed. Example: a 300-high view at offset 0 and a 44-high
        // row at y 400: the row's bottom, 444, is past 300, so the offset becomes 144.
        if (rect.y < y) {
            y = rect.y;
        } else if (rect.maxY() > y + visible) {
            y = rect.maxY() - visible;
        }
        break;
    case TableViewScrollPosition::Top:
        y = rect.y;
        break;
    case TableViewScrollPosition::Middle:
        y = rect.midY() - visible / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = rect.maxY() - visible;
        break;
    }
    // The final offset is kept within the content; insets are not taken into account here.
    y = std::clamp(y, 0.0, maxOffsetY());
    setContentOffset({ contentOffset().x, y }, animated);
    ensureLayout();
}

void TableView::scrollToTop(bool animated)
{
    // The top offset includes the top inset, so a view shown in the inset stays visible.
    setContentOffset({ 0, -contentInset().top }, animated);
}

bool TableView::tapSectionIndexTitle(const std::string& title)
{
    auto source = dataSource();
    if (!source) {
        return false;
    }
    auto titles = source->sectionIndexTitles(*this);
    auto it = std::find(titles.begin(), titles.end(), title);
    // A title that is not in the source's list is passed as index -1, and the source decides which
    // section it means.
    int index = it == titles.end() ? -1 : static_cast<int>(it - titles.begin());
    int section = source->sectionForSectionIndexTitle(*this, title, index);
    ensureLayout();
    if (section < 0 || section >= numberOfSections()) {
        return false;
    }
    // Jumps without animation so that the section header lands at the top, as far as the content
    // allows.
    double y = std::clamp(rectForHeaderInSection(section).y, 0.0, maxOffsetY());
    setContentOffset({ contentOffset().x, y }, false);
    return true;
}

// Selection

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position)
{
    ensureLayout();
    if (!isValid(indexPath)) {
        return;
    }
    // The previously selected cell is unmarked only when it belongs to a different row and is on
    // screen.
    if (selected_ && *selected_ != indexPath) {
        if (auto old = cellForRowAtIndexPath(*selected_)) {
            old->setSelected(false, animated);
        }
    }
    selected_ = indexPath;
    lastSelectionAnimated_ = animated;
    // Scrolling comes before the new cell is looked up, so a row brought into view gets its cell
    // marked.
    if (position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(indexPath, position, animated);
    }
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(true, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    lastSelectionAnimated_ = animated;
    // Only the on-screen cell is updated, and the stored selection is cleared only when it matches
    // this row.
    if (auto it = cells_.find(indexPath); it != cells_.end()) {
        it->second->setSelected(false, animated);
    }
    if (selected_ == indexPath) {
        selected_.reset();
    }
}

// Editing

void TableView::setEditing(bool editing, bool animated)
{
    setNeedsDisplay();
    if (editing_ == editing) {
        return;
    }
    editing_ = editing;
    for (auto& [indexPath, cell] : cells_) {
        cell->setEditing(editing, animated);
    }
}

bool TableView::userDeletesRow(const IndexPath& indexPath)
{
    auto guard = weak_from_this().lock();
    ensureLayout();
    auto source = dataSource();
    if (!source || !isValid(indexPath)) {
        return false;
    }
    auto d = delegate();
    // With a delegate, its editing style decides; otherwise the source's canEdit answer maps to
    // Delete or None. Only Delete is passed on to the data source.
    TableViewCellEditingStyle style = d ? d->editingStyleForRowAtIndexPath(*this, indexPath)
                                        : (source->canEditRowAtIndexPath(*this, indexPath) ? TableViewCellEditingStyle::Delete
                                                                                           : TableViewCellEditingStyle::None);
    if (style != TableViewCellEditingStyle::Delete) {
        return false;
    }
    source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, indexPath);
    return true;
}

bool TableView::userMovesRow(const IndexPath& from, const IndexPath& to)
{
    auto guard = weak_from_this().lock();
    ensureLayout();
    auto source = dataSource();
    if (!editing_ || !source || !isValid(from) || !source->canMoveRowAtIndexPath(*this, from)) {
        return false;
    }
    // Only the target section is checked here; the row within it is left to the data source.
    if (to.section < 0 || to.section >= numberOfSections()) {
        return false;
    }
    source->moveRowAtIndexPath(*this, from, to);
    // The platform moved the row itself; the data source has followed.
    selected_.reset();
    // After the move, every cell and every position is rebuilt from the source.
    enqueueAll();
    computeGeometry();
    layoutCells();
    return true;
}

// Updates

void TableView::beginUpdates()
{
    ++updateDepth_;
}

void TableView::endUpdates()
{
    // An unbalanced endUpdates is ignored; only the outermost one applies the updates.
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ == 0) {
        applyUpdates();
    }
}

void TableView::record(TableUpdate update)
{
    setNeedsDisplay();
    updates_.push_back(std::move(update));
    // Outside a begin/end pair, each change is applied at once.
    if (updateDepth_ == 0) {
        applyUpdates();
    }
}

void TableView::insertRowsAtIndexPaths(std::vector<IndexPath> rows, TableViewRowAnimation animation)
{
    record({ TableUpdate::Kind::InsertRows, std::move(rows), {}, animation });
}

void TableView::deleteRowsAtIndexPaths(std::vector<IndexPath> rows, TableViewRowAnimation animation)
{
    record({ TableUpdate::Kind::DeleteRows, std::move(rows), {}, animation });
}

void TableView::reloadRowsAtIndexPaths(std::vector<IndexPath> rows, TableViewRowAnimation animation)
{
    record({ TableUpdate::Kind::ReloadRows, std::move(rows), {}, animation });
}

void TableView::insertSections(std::vector<int> sections, TableViewRowAnimation animation)
{
    record({ TableUpdate::Kind::InsertSections, {}, std::move(sections), animation });
}

void TableView::deleteSections(std::vector<int> sections, TableViewRowAnimation animation)
{
    record({ TableUpdate::Kind::DeleteSections, {}, std::move(sections), animation });
}

void TableView::reloadSections(std::vector<int> sections, TableViewRowAnimation animation)
{
    record({ TableUpdate::Kind::ReloadSections, {}, std::move(sections), animation });
}

void TableView::applyUpdates()
{
    setNeedsDisplay();
    auto guard = weak_from_this().lock();
    // An unloaded table has nothing to compare against, so it simply loads.
    if (!loaded_) {
        reloadData();
        return;
    }
    // The platform threw when the data source did not change the way it was
    // told; here the mismatch is logged and the table reloads, so a screen
    // bug shows in the log instead of as rows that point at the wrong items.
    auto source = dataSource();
    // Expected counts start from the cached geometry, which is the shape before the source
    // changed, and are adjusted by each update recorded since the last apply. Example: sections of
    // 3 and 4 rows with one row deleted expect 2 sections and 6 rows.
    long expectedSections = numberOfSections();
    long expectedRows = 0;
    for (int s = 0; s < numberOfSections(); ++s) {
        expectedRows += numberOfRowsInSection(s);
    }
    for (std::size_t i = appliedUpdates_; i < updates_.size(); ++i) {
        const TableUpdate& u = updates_[i];
        switch (u.kind) {
        case TableUpdate::Kind::InsertRows:
            expectedRows += static_cast<long>(u.rows.size());
            break;
        case TableUpdate::Kind::DeleteRows:
            expectedRows -= static_cast<long>(u.rows.size());
            break;
        case TableUpdate::Kind::InsertSections:
            expectedSections += static_cast<long>(u.sections.size());
            for (int s : u.sections) {
                // An inserted section's rows are counted from the source, because the cache does
                // not know that section.
                expectedRows += source ? source->numberOfRowsInSection(*this, s) : 0;
            }
            break;
        case TableUpdate::Kind::DeleteSections:
            expectedSections -= static_cast<long>(u.sections.size());
            for (int s : u.sections) {
                // A deleted section's rows are counted from the cache, which still holds that
                // section.
                expectedRows -= numberOfRowsInSection(s);
            }
            break;
        case TableUpdate::Kind::ReloadRows:
        case TableUpdate::Kind::ReloadSections:
            break;
        }
    }
    // Marks these updates as counted so that a later apply does not count them again; updates_
    // keeps growing until reloadData clears it.
    appliedUpdates_ = updates_.size();
    long actualSections = source ? source->numberOfSections(*this) : 0;
    long actualRows = 0;
    for (long s = 0; s < actualSections; ++s) {
        actualRows += source->numberOfRowsInSection(*this, static_cast<int>(s));
    }
    if (actualSections != expectedSections || actualRows != expectedRows) {
        Log::warning(format("TableView: the data source holds %ld sections and %ld rows after the updates, "
                            "where %ld and %ld were announced",
            { actualSections, actualRows, expectedSections, expectedRows }));
    }
    // Whatever the check found, all cells and the geometry are rebuilt, and the selection is
    // dropped.
    selected_.reset();
    enqueueAll();
    computeGeometry();
    Point offset = contentOffset();
    if (offset.y > maxOffsetY()) {
        setContentOffset({ offset.x, maxOffsetY() }, false);
    }
    layoutCells();
}

// Touches

namespace {

std::shared_ptr<StyledTextLabel> styledLabelOf(const std::shared_ptr<View>& view, const View& table)
{
    // Walks up from the touched view and stops at the table, so labels outside the table are never
    // found.
    for (auto v = view; v && v.get() != &table; v = v->superview())
        if (auto label = std::dynamic_pointer_cast<StyledTextLabel>(v)) return label;
    return nullptr;
}

// A depth-first search for the label that shows this exact styled text object.
std::shared_ptr<StyledTextLabel> labelShowing(View& root, const StyledText& text)
{
    for (const auto& sub : root.subviews()) {
        if (auto label = std::dynamic_pointer_cast<StyledTextLabel>(sub); label && label->text().get() == &text) return label;
        if (auto found = labelShowing(*sub, text)) return found;
    }
    return nullptr;
}

}

void TableView::touchesBegan(const std::vector<Touch>& touches, const TouchEvent& event)
{
    ensureLayout();
    touched_.reset();
    // Any label left highlighted by an earlier touch is released first.
    if (auto old = highlightedLabel_.lock()) old->endTouch();
    highlightedLabel_.reset();
    for (const Touch& touch : touches) {
        auto label = styledLabelOf(touch.view.lock(), *this);
        if (!label) continue;
        auto origin = label->convertPoint({}, *this);
        if (!origin) continue;
        // The touch location is in table coordinates, so it is shifted by the label's origin into
        // the label's own space.
        label->beginTouch({ touch.location.x - origin->x, touch.location.y - origin->y });
        // The first label that reports a highlighted node keeps the highlight and ends the search;
        // labels checked before it have already received beginTouch.
        if (label->highlightedNode()) {
            highlightedLabel_ = label;
            break;
        }
    }
    for (const Touch& touch : touches) {
        if (auto indexPath = indexPathForRowAtPoint(touch.location)) {
            touched_ = indexPath;
            // The row under the touch is recorded even when selection is off, but its cell is
            // highlighted only when selection is allowed in the current editing state.
            if (allowsSelection_ && (!editing_ || allowsSelectionDuringEditing_)) {
                if (auto cell = cellForRowAtIndexPath(*indexPath)) {
                    cell->setHighlighted(true);
                }
            }
            break;
        }
    }
    if (auto d = delegate()) {
        d->touchesBegan(*this, touches, event);
    }
}

void TableView::touchesEnded(const std::vector<Touch>& touches, const TouchEvent& event)
{
    if (touched_) {
        if (auto it = cells_.find(*touched_); it != cells_.end()) {
            // Only the highlight is removed; touched_ stays set until tap or the next touch resets
            // it.
            it->second->setHighlighted(false);
        }
    }
    if (auto d = delegate()) {
        d->touchesEnded(*this, touches, event);
    }
}

bool TableView::tap(const Touch& touch)
{
    auto guard = weak_from_this().lock();
    ensureLayout();
    TouchEvent event { RunLoop::main().now() };
    std::vector<Touch> touches { touch };
    // Runs a whole press and release and then clears the touch state, so a simulated tap leaves no
    // highlight behind.
    touchesBegan(touches, event);
    touchesEnded(touches, event);
    touched_.reset();
    if (auto label = highlightedLabel_.lock()) label->endTouch();
    highlightedLabel_.reset();
    auto indexPath = indexPathForRowAtPoint(touch.location);
    if (!indexPath || !allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) {
        return false;
    }
    // Selection follows the same rules as the highlight, and then the delegate is told.
    selectRowAtIndexPath(*indexPath, false, TableViewScrollPosition::None);
    if (auto d = delegate()) {
        d->didSelectRowAtIndexPath(*this, *indexPath);
    }
    return true;
}

bool TableView::tapRowAtIndexPath(const IndexPath& indexPath, std::shared_ptr<View> target)
{
    auto guard = weak_from_this().lock();
    ensureLayout();
    if (!isValid(indexPath)) {
        return false;
    }
    // The row is brought into view first so that its cell exists and the tap lands on it.
    scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
    auto cell = cellForRowAtIndexPath(indexPath);
    Rect rect = rectForRowAtIndexPath(indexPath);
    Touch touch;
    touch.location = { rect.midX(), rect.midY() };
    if (target) {
        touch.view = target;
    } else if (cell) {
        // Without a target, the touch is attributed to the cell's content view; with no cell, the
        // touch has no view.
        touch.view = cell->contentView();
    }
    return tap(touch);
}

bool TableView::tapAccessoryAtIndexPath(const IndexPath& indexPath)
{
    auto guard = weak_from_this().lock();
    ensureLayout();
    if (!isValid(indexPath)) {
        return false;
    }
    scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
    auto cell = cellForRowAtIndexPath(indexPath);
    if (cell && cell->accessoryType() == TableViewCellAccessory::DetailDisclosureButton) {
        if (auto d = delegate()) {
            d->accessoryButtonTappedForRowWithIndexPath(*this, indexPath);
        }
        return true;
    }
    // A row without a detail button is tapped as a whole instead.
    return tapRowAtIndexPath(indexPath);
}

bool TableView::tapStyledTextNode(const IndexPath& indexPath, const StyledText& text, const StyledNode& node)
{
    auto guard = weak_from_this().lock();
    ensureLayout();
    if (!isValid(indexPath)) {
        return false;
    }
    scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
    auto cell = cellForRowAtIndexPath(indexPath);
    auto label = cell ? labelShowing(*cell, text) : nullptr;
    auto point = label ? label->pointForNode(node) : std::nullopt;
    // The node's point is found in the label and converted to table coordinates; if any step finds
    // nothing, the call returns false.
    auto location = point ? label->convertPoint(*point, *this) : std::nullopt;
    if (!location) {
        return false;
    }
    Touch touch;
    touch.location = *location;
    touch.view = label;
    tap(touch);
    // Returns true once the tap has been made, whether or not it selected a row.
    return true;
}

// Description

std::string TableView::describeRows() const
{
    std::string out;
    for (int s = 0; s < numberOfSections(); ++s) {
        out += "section " + std::to_string(s);
        const std::string& title = sections_[static_cast<std::size_t>(s)].title;
        if (!title.empty()) {
            out += " \"" + title + "\"";
        }
        out += "\n";
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            auto object = objectAtIndexPath({ s, r });
            out += "  " + IndexPath { s, r }.describe() + " ";
            if (auto item = std::dynamic_pointer_cast<TableItem>(object)) {
                // Each row reads as its index path, the item's type and display text, and its link
                // after an arrow when it has one.
                out += item->typeName() + " \"" + item->displayText() + "\"";
                if (!item->URL().empty()) {
                    out += " -> " + item->URL();
                }
            } else if (auto view = std::dynamic_pointer_cast<View>(object)) {
                out += view->typeName();
            } else {
                // Objects that are neither items nor views print as "object", and a missing object
                // as "nothing".
                out += object ? "object" : "nothing";
            }
            out += "\n";
        }
    }
    return out;
}

std::string TableView::describeDetails() const
{
    // Example result: "grouped sections=2 editing", followed by the scroll view's own details when
    // there are any.
    std::string out = style_ == TableViewStyle::Grouped ? "grouped" : "plain";
    out += " sections=" + std::to_string(numberOfSections());
    if (editing_) {
        out += " editing";
    }
    std::string scroll = ScrollView::describeDetails();
    if (!scroll.empty()) {
        out += " " + scroll;
    }
    return out;
}

}
