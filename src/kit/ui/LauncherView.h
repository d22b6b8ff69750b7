#pragma once

#include "kit/ui/LauncherItem.h"
#include "kit/ui/LauncherViewDelegate.h"
#include "kit/ui/View.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kit {

class ScrollView;

// The launcher grid: pages of tiles, a set number of columns, and an edit
// mode in which the user deletes and rearranges tiles. The grid draws from
// its tiles, so a changed picture or badge shows without rebuilding.
class LauncherView : public View {
public:
    using Page = std::vector<std::shared_ptr<LauncherItem>>;
    struct Position {
        std::size_t page = 0;
        std::size_t index = 0;
        bool operator==(const Position&) const = default;
    };

    explicit LauncherView(Rect frame = {});

    const std::vector<Page>& pages() const { return pages_; }
    void setPages(std::vector<Page> pages);
    int columnCount() const { return columns_; }
    void setColumnCount(int columns);
    // The tiles are square, a column wide: as many rows as fit the height,
    // at least one.
    int rowCount() const;
    std::size_t itemsPerPage() const { return static_cast<std::size_t>(columns_ * rowCount()); }

    std::weak_ptr<LauncherViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LauncherViewDelegate> d) { delegate_ = std::move(d); }

    // The paging scroll view that holds the pages.
    std::shared_ptr<ScrollView> scrollView();
    std::size_t currentPageIndex() const { return currentPage_; }
    void setCurrentPageIndex(std::size_t page);

    std::shared_ptr<LauncherItem> itemWithURL(std::string_view url) const;
    std::optional<Position> positionOf(const LauncherItem& item) const;
    // Nothing (false) when a tile with the same URL is on the grid.
    // Otherwise the tile goes to the first page with room from the one
    // shown onward, or to a new page, and that page is shown.
    bool addItem(const std::shared_ptr<LauncherItem>& item, bool animated);
    // Tells launcherViewPreRemoveItem, takes the tile off its page, then
    // tells launcherViewDidRemoveItem. A tile on no page is ignored (false).
    bool removeItem(const std::shared_ptr<LauncherItem>& item, bool animated);
    bool lastChangeAnimated() const { return lastAnimated_; }

    bool isEditing() const { return editing_; }
    // The delegate hears when the mode changes (the user's long press, or Done).
    void setEditing(bool editing);

    // The user's actions. A tap outside edit mode selects the tile.
    bool tapItem(const std::shared_ptr<LauncherItem>& item);
    // The close button of a deletable tile, in edit mode.
    bool tapCloseButton(const std::shared_ptr<LauncherItem>& item);
    // A drag in edit mode to `index` of `page` (one past the last page makes
    // a new page). A page that overflows passes its last tile on to the
    // start of the next.
    bool moveItem(const std::shared_ptr<LauncherItem>& item, std::size_t page, std::size_t index);

    std::string typeName() const override { return "LauncherView"; }

protected:
    std::string describeDetails() const override;

private:
    void adopt(LauncherItem& item);
    void spillFrom(std::size_t page);
    void updateContentSize();

    std::vector<Page> pages_;
    int columns_ = 3;
    std::weak_ptr<LauncherViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::size_t currentPage_ = 0;
    bool editing_ = false;
    bool lastAnimated_ = false;
};

}
