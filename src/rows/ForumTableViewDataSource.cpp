/*
 * Picks each row's cell class from the dynamic type of the row's object and supplies the texts for
 * an empty list. The type checks run in a fixed order and the first match wins; an object matching
 * none of them falls back to the base class. The subtitle's wording depends on the searchResults_
 * flag.
 */
#include "rows/ForumTableViewDataSource.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "core/CQTableLongTextItem.h"
#include "core/CQTableLongTextItemCell.h"
#include "core/ForumTableItem.h"
#include "core/ForumTableItemCell.h"
#include "kit/base/Localization.h"
#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/JTAdWidget.h"
#include "rows/AdMobTableItemCell.h"
#include "rows/ImageItem.h"
#include "rows/ImageItemCell.h"
#include "rows/JTAdWidgetItemCell.h"
#include "rows/ThreadSummaryTableItem.h"
#include "rows/ThreadSummaryTableItemCell.h"
#include "rows/UIWebViewTableItemCell.h"
#include "rows/WanderleafGuideCell.h"

namespace cq {

const kit::TableCellClass& ForumTableViewDataSource::cellClassForObject(
    const kit::TableView& table, const kit::Object& object) const
{
    // Guide and offers threads get a cell of their own; every other thread summary shares the
    // summary cell.
    if (auto thread = dynamic_cast<const ThreadSummaryTableItem*>(&object)) {
        if (thread->isWLGuide() || thread->isWLOffers()) {
            return kit::TableCellClass::of<WanderleafGuideCell>();
        }
        return kit::TableCellClass::of<ThreadSummaryTableItemCell>();
    }
    // The ad widget, button, forum and banner checks all come before the general view check below,
    // which takes any view that reaches it.
    if (dynamic_cast<const kit::JTAdWidget*>(&object)) {
        return kit::TableCellClass::of<JTAdWidgetItemCell>();
    }
    if (dynamic_cast<const ButtonTableItem*>(&object)) {
        return kit::TableCellClass::of<ButtonTableItemCell>();
    }
    if (dynamic_cast<const ForumTableItem*>(&object)) {
        return kit::TableCellClass::of<ForumTableItemCell>();
    }
    if (dynamic_cast<const kit::AdMobBannerView*>(&object)) {
        return kit::TableCellClass::of<AdMobTableItemCell>();
    }
    // Any other view is the plug-in's ad page in a web view.
    if (dynamic_cast<const kit::View*>(&object)) {
        return kit::TableCellClass::of<UIWebViewTableItemCell>();
    }
    // Long-text and image items are reached only when the object is not a view.
    if (dynamic_cast<const CQTableLongTextItem*>(&object)) {
        return kit::TableCellClass::of<CQTableLongTextItemCell>();
    }
    if (dynamic_cast<const ImageItem*>(&object)) {
        return kit::TableCellClass::of<ImageItemCell>();
    }
    // An object of no known type gets the base class's choice.
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

std::string ForumTableViewDataSource::titleForEmpty() const
{
    return kit::localized("No Visible Threads");
}

std::string ForumTableViewDataSource::subtitleForEmpty() const
{
    // Set through setSearchResults; while it is false, an empty list gets the permission wording.
    if (searchResults_) {
        return kit::localized("No results were returned from this search.");
    }
    return kit::localized("There are no threads that you have permission to view in this forum.");
}

}
