#pragma once

#include "kit/ui/GraphHostingView.h"
#include "kit/ui/TableViewCell.h"

#include <memory>

namespace cq {

// The chart row: a 300 x 260 hosting view for the item's graph, at the left
// on the phone and centred on the tablet.
class PollTableItemCell : public kit::TableViewCell {
public:
    static constexpr double kHeight = 260;
    static constexpr double kChartWidth = 300;

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);
    // The hosting view's x on this device held this way.
    static double chartX();

    const std::shared_ptr<kit::GraphHostingView>& hostingView() const { return hostingView_; }

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    std::string typeName() const override { return "PollTableItemCell"; }

private:
    std::shared_ptr<kit::GraphHostingView> hostingView_;
};

}
