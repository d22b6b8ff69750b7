#pragma once

#include "kit/ui/TableFlushViewCell.h"

namespace cq {

// The row of the plug-in's ad page: its web view over the whole row, which
// never shows a selection.
class UIWebViewTableItemCell : public kit::TableFlushViewCell {
public:
    static constexpr double kRowHeight = 52;

    UIWebViewTableItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    std::string typeName() const override { return "UIWebViewTableItemCell"; }
};

}
