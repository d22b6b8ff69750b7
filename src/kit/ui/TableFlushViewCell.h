#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// A row whose item is a view (an ad page, a banner): the view lies over the
// whole content area. The view is the item's; a reused cell gives it back.
class TableFlushViewCell : public TableViewCell {
public:
    // The view's own height, or the default when it has none.
    static double rowHeightForObject(const TableView& table, const Object& object);

    const std::shared_ptr<View>& itemView() const { return view_; }

    void setObject(const std::shared_ptr<Object>& object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    std::string typeName() const override { return "TableFlushViewCell"; }

private:
    void releaseView();

    std::shared_ptr<View> view_;
};

}
