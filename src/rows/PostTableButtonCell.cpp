/*
 * Paints the thread screen's button rows in the style sheet's tab-bar tint after the base layout.
 */
#include "rows/PostTableButtonCell.h"

#include "kit/ui/StyleSheet.h"

namespace cq {

void PostTableButtonCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    setBackgroundColor(kit::StyleSheet::global()->tabBarTintColor());
}

}
