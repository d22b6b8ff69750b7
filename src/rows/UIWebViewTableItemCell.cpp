/*
 * Fixes the ad page row at 52 points for any object, with no selection highlight.
 */
#include "rows/UIWebViewTableItemCell.h"

namespace cq {

UIWebViewTableItemCell::UIWebViewTableItemCell()
{
    setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

double UIWebViewTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kRowHeight;
}

}
