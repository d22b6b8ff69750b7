#pragma once

#include "core/PageTabStripDelegate.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

// The row of page numbers above a paged list. When the pages do not fit,
// runs of hidden pages collapse into one "..." item, which opens a prompt
// for a page number. The strip is its own tab delegate: the toolkit reports
// every change of the selected index, so the changes the strip makes itself
// are swallowed with `ignoreChange`.
class PageTabStrip : public kit::TabStrip, public kit::TabStripDelegate, public kit::AlertViewDelegate {
public:
    static constexpr double kHeight = 40;
    static constexpr const char* kCondensedTitle = "...";

    // Use initWithViewController(); the strip must be owned by a shared_ptr
    // to be its own delegate.
    explicit PageTabStrip(std::weak_ptr<kit::ViewController> viewController);
    static std::shared_ptr<PageTabStrip> initWithViewController(const std::shared_ptr<kit::ViewController>& viewController);

    // Stores the totals and rebuilds the items. A total of 0 (or less), or
    // fewer than one entry a page, leaves the strip as it is.
    void buildPager(int totalPosts, int perPage, int currentPage);
    // Rebuilds for the new orientation and takes its width.
    void pagerRotated();

    std::shared_ptr<PageTabStripDelegate> pageDelegate() const { return pageDelegate_.lock(); }
    void setPageDelegate(std::weak_ptr<PageTabStripDelegate> delegate) { pageDelegate_ = std::move(delegate); }
    std::shared_ptr<kit::ViewController> viewController() const { return viewController_.lock(); }

    int totalPosts() const { return totalPosts_; }
    int perPage() const { return perPage_; }
    int currentPage() const { return currentPage_; }
    // Pages of the stored totals; 0 before the first build.
    int numberOfPages() const;
    // The pages a list of `total` entries fills at `perPage` a page; an
    // empty list still has its one page.
    static int pagesFor(int total, int perPage);
    int lastIndex() const { return lastIndex_; }
    bool ignoreChange() const { return ignoreChange_; }

    // The width estimate of a row with these pages shown (flag i is page i + 1).
    static int getTotalWidth(const std::vector<bool>& shownPages);
    // A new item for the 0-based page index.
    static std::shared_ptr<kit::TabItem> buildItem(int pageIndex);
    // The page of an item: -1 for "...", 1 for the first-page item, else its number.
    int processTap(int itemIndex) const;
    // The jump prompt.
    void showAlert();
    // The prompt while it is up.
    std::shared_ptr<kit::AlertView> jumpAlert() const { return jumpAlert_.lock(); }

    // Pages shown before "..." collapses runs: depends on the device and orientation.
    static int pageThreshold();

    void tabBar(kit::TabStrip& strip, int tabSelected) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    std::string typeName() const override { return "PageTabStrip"; }

private:
    static double screenWidth();
    // Pages to show, in order, for a condensed row; a gap between two
    // neighbours is a run of hidden pages.
    static std::vector<int> condensedPages(int pages, int currentPage, double width);
    void rebuild();
    // Puts the selection back on the item the user came from, without telling
    // the delegate.
    void returnToLastIndex();

    std::weak_ptr<kit::ViewController> viewController_;
    std::weak_ptr<PageTabStripDelegate> pageDelegate_;
    int totalPosts_ = 0;
    int perPage_ = 0;
    int currentPage_ = 0;
    int lastIndex_ = 0;
    bool ignoreChange_ = false;
    std::weak_ptr<kit::AlertView> jumpAlert_;
};

}
