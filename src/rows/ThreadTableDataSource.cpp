/*
 * Picks the cell class for each row object of a thread screen by testing its dynamic type in a
 * fixed order. Post rows, ad widgets, topic rows, post buttons, plain buttons, banner ads, web
 * views, long texts and vote title rows each get their own cell class. Anything else goes to the
 * sectioned data source's own choice.
 */
#include "rows/ThreadTableDataSource.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "core/CQTableLongTextItem.h"
#include "core/CQTableLongTextItemCell.h"
#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/JTAdWidget.h"
#include "rows/AdMobTableItemCell.h"
#include "rows/JTAdWidgetItemCell.h"
#include "rows/PostTableButton.h"
#include "rows/PostTableButtonCell.h"
#include "rows/PostTableItem.h"
#include "rows/PostTableItemCell.h"
#include "rows/PostTableTopicCell.h"
#include "rows/PostTableTopicItem.h"
#include "rows/UIWebViewTableItemCell.h"
#include "rows/VigiloThreadTitleDiggItem.h"
#include "rows/VigiloThreadTitleDiggItemCell.h"

namespace cq {

const kit::TableCellClass& ThreadTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    // The first test that matches wins, so an object that is both a view and one of the later item
    // types gets the web-view cell.
    if (dynamic_cast<const PostTableItem*>(&object)) {
        return kit::TableCellClass::of<PostTableItemCell>();
    }
    if (dynamic_cast<const kit::JTAdWidget*>(&object)) {
        return kit::TableCellClass::of<JTAdWidgetItemCell>();
    }
    if (dynamic_cast<const PostTableTopicItem*>(&object)) {
        return kit::TableCellClass::of<PostTableTopicCell>();
    }
    if (dynamic_cast<const PostTableButton*>(&object)) {
        return kit::TableCellClass::of<PostTableButtonCell>();
    }
    if (dynamic_cast<const ButtonTableItem*>(&object)) {
        return kit::TableCellClass::of<ButtonTableItemCell>();
    }
    if (dynamic_cast<const kit::AdMobBannerView*>(&object)) {
        return kit::TableCellClass::of<AdMobTableItemCell>();
    }
    // Any other view is the plug-in's ad page in a web view.
    if (dynamic_cast<const kit::View*>(&object)) {
        return kit::TableCellClass::of<UIWebViewTableItemCell>();
    }
    if (dynamic_cast<const CQTableLongTextItem*>(&object)) {
        return kit::TableCellClass::of<CQTableLongTextItemCell>();
    }
    if (dynamic_cast<const VigiloThreadTitleDiggItem*>(&object)) {
        return kit::TableCellClass::of<VigiloThreadTitleDiggItemCell>();
    }
    // No test matched: the base class decides, as for any sectioned table.
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

}
