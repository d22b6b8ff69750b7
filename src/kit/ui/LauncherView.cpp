/*
 * Holds the grid's pages as vectors of shared tiles and applies each change to them: replacing
 * pages, adding, removing, tapping, dragging and switching edit mode. adopt gives each placed tile
 * a weak back-pointer to this view, which setPages and removeItem reset when a tile leaves. A page
 * holds columns times the rows that fit the frame. The paging ScrollView is made on first request
 * and gets one frame width of content per page. Delegate calls run while a strong reference to
 * this view is held.
 */
#include "kit/ui/LauncherView.h"

#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

    // Rows used while the frame has no area, where no tile size can be derived.
    constexpr int kDefaultRows = 3;

}

LauncherView::LauncherView(Rect frame)
    : View(frame)
{
}

void LauncherView::adopt(LauncherItem& item)
{
    // weak_from_this yields the base type, hence the cast; if no shared_ptr owns this view, the
    // lock is empty and the tile gets no grid.
    item.launcher_ = std::static_pointer_cast<LauncherView>(weak_from_this().lock());
}

void LauncherView::setPages(std::vector<Page> pages)
{
    setNeedsDisplay();
    // Old tiles are detached first so a tile dropped from the new set no longer reports this grid;
    // tiles kept are adopted again below.
    for (auto& page : pages_) {
        for (auto& item : page) item->launcher_.reset();
    }
    pages_.clear();
    for (auto& page : pages) {
        page.erase(std::remove(page.begin(), page.end(), nullptr), page.end());
        for (auto& item : page) adopt(*item);
        pages_.push_back(std::move(page));
    }
    // Clamps the shown page: with pages 0..2 and currentPage_ 5 it becomes 2; with no pages it is
    // 0.
    currentPage_ = std::min(currentPage_, pages_.empty() ? 0 : pages_.size() - 1);
    updateContentSize();
}

void LauncherView::setColumnCount(int columns)
{
    columns_ = std::max(columns, 1);
}

int LauncherView::rowCount() const
{
    const Rect& f = frame();
    if (f.width <= 0 || f.height <= 0) return kDefaultRows;
    // A 320-wide, 250-high frame with 4 columns gives tiles of 80 and floor(3.125) = 3 rows; the
    // 1e-9 keeps an exact fit like height 240 at 3 if the division lands just under.
    const double tile = f.width / columns_;
    return std::max(1, static_cast<int>(std::floor(f.height / tile + 1e-9)));
}

std::shared_ptr<ScrollView> LauncherView::scrollView()
{
    if (!scrollView_) {
        scrollView_ = std::make_shared<ScrollView>(bounds());
        addSubview(scrollView_);
        updateContentSize();
    }
    return scrollView_;
}

void LauncherView::updateContentSize()
{
    if (!scrollView_) return;
    const double width = scrollView_->frame().width;
    // One frame width per page, at least one, so an empty grid still has a single page of content.
    scrollView_->setContentSize({ width * static_cast<double>(std::max<std::size_t>(pages_.size(), 1)), scrollView_->frame().height });
}

void LauncherView::setCurrentPageIndex(std::size_t page)
{
    setNeedsDisplay();
    currentPage_ = std::min(page, pages_.empty() ? 0 : pages_.size() - 1);
    if (scrollView_) {
        scrollView_->setContentOffset({ scrollView_->frame().width * static_cast<double>(currentPage_), 0 }, lastAnimated_);
    }
}

std::shared_ptr<LauncherItem> LauncherView::itemWithURL(std::string_view url) const
{
    for (const auto& page : pages_) {
        for (const auto& item : page) {
            if (item->url() == url) return item;
        }
    }
    return nullptr;
}

std::optional<LauncherView::Position> LauncherView::positionOf(const LauncherItem& item) const
{
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        for (std::size_t i = 0; i < pages_[p].size(); ++i) {
            if (pages_[p][i].get() == &item) return Position { p, i };
        }
    }
    return std::nullopt;
}

bool LauncherView::addItem(const std::shared_ptr<LauncherItem>& item, bool animated)
{
    // Rejects a null tile, one already on a page, and any tile whose URL another tile has.
    if (!item || positionOf(*item) || itemWithURL(item->url())) return false;
    lastAnimated_ = animated;
    const std::size_t capacity = itemsPerPage();
    std::size_t target = pages_.size();
    // The search starts at the shown page; if no page from there has room, target stays at the end
    // and a new page is made.
    for (std::size_t p = std::min(currentPage_, pages_.size()); p < pages_.size(); ++p) {
        if (pages_[p].size() < capacity) {
            target = p;
            break;
        }
    }
    if (target == pages_.size()) pages_.emplace_back();
    adopt(*item);
    pages_[target].push_back(item);
    updateContentSize();
    setCurrentPageIndex(target);
    return true;
}

bool LauncherView::removeItem(const std::shared_ptr<LauncherItem>& item, bool animated)
{
    setNeedsDisplay();
    if (!item || !positionOf(*item)) return false;
    // Keeps this view alive across both delegate calls; d is locked once and reused.
    auto keep = weak_from_this().lock();
    auto d = delegate_.lock();
    if (d) d->launcherViewPreRemoveItem(*this, *item);
    // The delegate may have moved things about.
    if (auto at = positionOf(*item)) {
        // Erases at the position found after the delegate call, not the one checked above.
        pages_[at->page].erase(pages_[at->page].begin() + static_cast<std::ptrdiff_t>(at->index));
    }
    item->launcher_.reset();
    lastAnimated_ = animated;
    if (d) d->launcherViewDidRemoveItem(*this, *item);
    return true;
}

void LauncherView::setEditing(bool editing)
{
    setNeedsDisplay();
    if (editing == editing_) return;
    editing_ = editing;
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) {
        if (editing) {
            d->launcherViewDidBeginEditing(*this);
        } else {
            d->launcherViewDidEndEditing(*this);
        }
    }
}

bool LauncherView::tapItem(const std::shared_ptr<LauncherItem>& item)
{
    if (!item || editing_ || !positionOf(*item)) return false;
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->launcherViewDidSelectItem(*this, *item);
    return true;
}

bool LauncherView::tapCloseButton(const std::shared_ptr<LauncherItem>& item)
{
    if (!item || !editing_ || !item->canDelete()) return false;
    return removeItem(item, true);
}

bool LauncherView::moveItem(const std::shared_ptr<LauncherItem>& item, std::size_t page, std::size_t index)
{
    setNeedsDisplay();
    if (!item || !editing_) return false;
    auto from = positionOf(*item);
    if (!from || page > pages_.size()) return false;
    // The source slot is erased before inserting, so an index on the same page counts without the
    // tile; an emptied source page stays as an empty page.
    pages_[from->page].erase(pages_[from->page].begin() + static_cast<std::ptrdiff_t>(from->index));
    if (page == pages_.size()) pages_.emplace_back();
    Page& to = pages_[page];
    to.insert(to.begin() + static_cast<std::ptrdiff_t>(std::min(index, to.size())), item);
    spillFrom(page);
    updateContentSize();
    return true;
}

void LauncherView::spillFrom(std::size_t page)
{
    // Capacity is at least 1. With 9 per page, a page of 10 moves its last tile to the front of
    // the next page, repeating onward while each receiving page overflows; a new page is made past
    // the end.
    const std::size_t capacity = std::max<std::size_t>(itemsPerPage(), 1);
    for (std::size_t p = page; p < pages_.size(); ++p) {
        if (pages_[p].size() <= capacity) break;
        auto last = pages_[p].back();
        pages_[p].pop_back();
        if (p + 1 == pages_.size()) pages_.emplace_back();
        pages_[p + 1].insert(pages_[p + 1].begin(), last);
    }
}

std::string LauncherView::describeDetails() const
{
    std::string s = "columns=" + std::to_string(columns_);
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        s += " [";
        for (std::size_t i = 0; i < pages_[p].size(); ++i) {
            const auto& item = *pages_[p][i];
            // Gives for example: columns=3 ["Mail", "News"(2)] editing.
            s += (i ? ", \"" : "\"") + item.title() + "\"";
            if (item.badgeNumber() > 0) s += "(" + std::to_string(item.badgeNumber()) + ")";
        }
        s += "]";
    }
    if (editing_) s += " editing";
    return s;
}

}
