/*
 * Lays out a row of page tabs for a paged list and turns taps into page numbers for its delegate.
 * buildPager() stores the post count, page size and current page. rebuild() then makes either one
 * tab per page or, past a device-dependent threshold, a condensed row sized by a width estimate,
 * where each hidden run shows as one placeholder tab. A tap on a page tab reports its page. A tap
 * on a placeholder opens a number prompt whose answer is checked and reported the same way.
 * ignoreChange_ swallows the selection callback that the strip's own changes trigger.
 */
#include "core/PageTabStrip.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/TextField.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace cq {

namespace {

// What one shown page adds to the width estimate, by its 0-based index.
int shownPageWidth(int index)
{
    // Wider numbers take wider tabs; the first tab is the widest since its title also carries the
    // word for page.
    if (index == 0) return 66;
    if (index <= 9) return 30;
    if (index <= 99) return 37;
    if (index <= 999) return 44;
    if (index <= 9999) return 51;
    // Indexes past 9999 add nothing to the estimate.
    return 0;
}

constexpr int kHiddenRunWidth = 33;
constexpr int kRowMargin = 22 + 10;

// The same estimate as getTotalWidth() over the shown indexes alone, so that
// a list of a million pages costs no more than one of twenty.
int widthOfShown(const std::set<int>& shown, int pages)
{
    int width = kRowMargin;
    int next = 0;
    for (int index : shown) {
        // Example: shown {0,4,9} of 10 pages gives 32+66+33+30+33+30=224, with one placeholder
        // before 4, one before 9 and none after.
        if (index > next) width += kHiddenRunWidth;
        width += shownPageWidth(index);
        next = index + 1;
    }
    if (next < pages) width += kHiddenRunWidth;
    return width;
}

// The typed page, when the text is nothing but digits.
std::optional<int> pageFromText(const std::string& text)
{
    // More than 9 digits is refused so that the value always fits an int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}

PageTabStrip::PageTabStrip(std::weak_ptr<kit::ViewController> viewController)
    : kit::TabStrip({ 0, 0, screenWidth(), kHeight })
    , viewController_(std::move(viewController))
{
}

std::shared_ptr<PageTabStrip> PageTabStrip::initWithViewController(const std::shared_ptr<kit::ViewController>& viewController)
{
    auto strip = std::make_shared<PageTabStrip>(viewController);
    // The strip is its own tab delegate, held weakly so that it does not own itself.
    strip->setDelegate(std::weak_ptr<kit::TabStripDelegate>(strip));
    return strip;
}

double PageTabStrip::screenWidth()
{
    return kit::Device::current().screenSize().width;
}

int PageTabStrip::pageThreshold()
{
    const auto& device = kit::Device::current();
    const bool landscape = kit::isLandscape(device.orientation);
    // Below this many pages every page gets its own tab.
    if (device.isTablet()) return landscape ? 29 : 21;
    return landscape ? 15 : 9;
}

int PageTabStrip::numberOfPages() const
{
    if (totalPosts_ <= 0 || perPage_ < 1) return 0;
    // Example: 45 posts at 20 a page give 3 pages.
    return static_cast<int>(std::ceil(static_cast<double>(totalPosts_) / perPage_));
}

int PageTabStrip::pagesFor(int total, int perPage)
{
    perPage = std::max(1, perPage);
    // Unlike numberOfPages(), never below 1: 0 posts still give one page, and a page size under 1
    // counts as 1.
    return std::max(1, (std::max(0, total) + perPage - 1) / perPage);
}

int PageTabStrip::getTotalWidth(const std::vector<bool>& shownPages)
{
    int width = kRowMargin;
    // A run of hidden pages costs one placeholder width, added at its first page.
    for (std::size_t i = 0; i < shownPages.size(); ++i) {
        if (shownPages[i])
            width += shownPageWidth(static_cast<int>(i));
        else if (i == 0 || shownPages[i - 1])
            width += kHiddenRunWidth;
    }
    return width;
}

std::shared_ptr<kit::TabItem> PageTabStrip::buildItem(int pageIndex)
{
    // Only the first tab carries the localized word, which processTap() uses to recognise it as
    // page 1.
    if (pageIndex == 0) return std::make_shared<kit::TabItem>(kit::format("%@%d", { kit::localized("Page "), std::int64_t { 1 } }));
    return std::make_shared<kit::TabItem>(std::to_string(pageIndex + 1));
}

int PageTabStrip::processTap(int itemIndex) const
{
    if (itemIndex < 0 || itemIndex >= static_cast<int>(items().size())) return 0;
    const auto& title = items()[static_cast<std::size_t>(itemIndex)]->title();
    if (title == kCondensedTitle) return -1;
    if (title.find(kit::localized("Page")) != std::string::npos) return 1;
    // Other titles are 1-based page numbers.
    return kit::Value(title).intValue();
}

void PageTabStrip::buildPager(int totalPosts, int perPage, int currentPage)
{
    // An empty list leaves the row and the stored values as they were.
    if (totalPosts <= 0 || perPage < 1) return;
    totalPosts_ = totalPosts;
    perPage_ = perPage;
    currentPage_ = currentPage;
    rebuild();
}

void PageTabStrip::pagerRotated()
{
    // Set before the rebuild so that its selection change is not taken as a tap; the rebuild
    // clears it again when the selection does not move.
    ignoreChange_ = true;
    rebuild();
    setFrame({ 0, 0, screenWidth(), kHeight });
}

std::vector<int> PageTabStrip::condensedPages(int pages, int currentPage, double width)
{
    const int last = pages - 1;
    // Always shows the first page, the current one at index currentPage - 1, and the last, then
    // grows outward until the width estimate reaches the given width.
    std::set<int> shown { 0, currentPage - 1, last };
    auto full = [&] { return widthOfShown(shown, pages) >= width; };
    auto show = [&](int index, bool when) {
        if (when) shown.insert(index);
        return full();
    };
    // Each round adds, while room lasts, the page after the current one, then the one before it,
    // then one from the start and one from the end, skipping indexes outside the row's interior.
    for (int k = 0; !full() && static_cast<int>(shown.size()) < pages;) {
        if (show(currentPage + k, currentPage + k < last)) break;
        ++k;
        if (show(currentPage - 1 - k, currentPage - 1 - k >= 1)) break;
        if (show(k, k < last)) break;
        if (show(last - k, last - k > 0)) break;
    }
    return { shown.begin(), shown.end() };
}

void PageTabStrip::rebuild()
{
    const int pages = numberOfPages();
    // With no stored list yet, the row keeps its items.
    if (pages <= 0) return;
    // Callers pass a page of the list; a reply that does not must not point
    // the selection outside the row.
    const int current = std::clamp(currentPage_, 1, pages);

    std::vector<std::shared_ptr<kit::TabItem>> newItems;
    int selected = 0;
    if (pages < pageThreshold()) {
        for (int i = 0; i < pages; ++i)
            newItems.push_back(buildItem(i));
        selected = current - 1;
    } else {
        int next = 0;
        for (int index : condensedPages(pages, current, screenWidth())) {
            // A gap before this index becomes one placeholder tab, as in the width estimate.
            if (index > next) newItems.push_back(std::make_shared<kit::TabItem>(kCondensedTitle));
            // The selected position counts the placeholders before it.
            if (index == current - 1) selected = static_cast<int>(newItems.size());
            newItems.push_back(buildItem(index));
            next = index + 1;
        }
        if (next < pages) newItems.push_back(std::make_shared<kit::TabItem>(kCondensedTitle));
    }

    // New items change the selection, so the next callback is swallowed; when the selection index
    // stays the same, no callback is expected and the flag is cleared.
    if (!sameItems(items(), newItems)) ignoreChange_ = true;
    setItems(std::move(newItems));
    if (selectedTabIndex() == selected) ignoreChange_ = false;
    setSelectedTabIndex(selected);
    // The items moved: an index the user tapped before now names another
    // page, so the way back from the prompt is the page shown.
    lastIndex_ = selected;
}

void PageTabStrip::tabBar(kit::TabStrip&, int tabSelected)
{
    // One callback is swallowed for each of the strip's own changes, and the flag is cleared here.
    if (ignoreChange_) {
        ignoreChange_ = false;
        return;
    }
    const int page = processTap(tabSelected);
    if (page == -1) {
        showAlert();
        return;
    }
    // Out-of-range taps give 0 and are ignored.
    if (page < 1) return;
    // Remembered so that cancelling a later prompt can return here.
    lastIndex_ = tabSelected;
    // Keeps the strip alive during the delegate's call, in case the delegate drops its own
    // reference.
    auto keep = shared_from_this();
    if (auto delegate = pageDelegate()) delegate->pageChanged(*this, page);
}

void PageTabStrip::showAlert()
{
    auto alert = kit::AlertView::make(
        kit::format(kit::localized("Jump to Page (%d to %d):"), { std::int64_t { 1 }, std::int64_t { numberOfPages() } }), "",
        std::weak_ptr<kit::AlertViewDelegate>(std::static_pointer_cast<PageTabStrip>(shared_from_this())),
        kit::localized("Cancel"), { kit::localized("OK") });
    alert->setAlertViewStyle(kit::AlertView::Style::PlainTextInput);
    alert->textField()->setKeyboardType(kit::TextField::Keyboard::NumberPad);
    alert->textField()->setText("");
    jumpAlert_ = alert;
    alert->show();
}

void PageTabStrip::returnToLastIndex()
{
    // Nothing to do when the selection already stands there or the remembered index no longer fits
    // the items.
    if (lastIndex_ == selectedTabIndex() || lastIndex_ < 0 || lastIndex_ >= static_cast<int>(items().size())) return;
    // Set so that moving the selection back is not taken as a tap.
    ignoreChange_ = true;
    setSelectedTabIndex(lastIndex_);
}

void PageTabStrip::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    auto keep = shared_from_this();
    if (buttonIndex == alert.cancelButtonIndex()) {
        // Cancel chose nothing: the selection goes back to the page shown
        // without the list hearing of it, so nothing is loaded again.
        returnToLastIndex();
        return;
    }
    const auto field = alert.textField();
    const auto page = pageFromText(field ? field->text() : std::string {});
    // Example: with 12 pages, "0", "13", "" and "4a" are refused, while "7" is reported as page 7.
    if (!page || *page < 1 || *page > numberOfPages()) {
        kit::AlertView::make(kit::localized("Error"), kit::localized("You must enter a valid value."), {}, kit::localized("OK"))->show();
        // A refused value chose nothing: the way back is not a choice either.
        returnToLastIndex();
        return;
    }
    // A valid page reaches the delegate just as a tapped one does.
    if (auto delegate = pageDelegate()) delegate->pageChanged(*this, *page);
}

}
