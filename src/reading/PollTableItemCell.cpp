/*
 * Lays out the poll's chart row. Each cell creates one graph hosting view the first time it is
 * given an object and keeps it. It positions the view at chartX and hands it the item's graph. On
 * reuse it empties the view, and on each layout it positions it again.
 */
#include "reading/PollTableItemCell.h"

#include "kit/base/Device.h"
#include "reading/PollTableItem.h"

namespace cq {

double PollTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kHeight;
}

double PollTableItemCell::chartX()
{
    const auto& device = kit::Device::current();
    if (!device.isTablet())
        return 0;
    return kit::isLandscape(device.orientation) ? 318 : 190;
}

void PollTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableViewCell::setObject(object);
    // The hosting view is made once per cell and kept across reuse; later calls only reposition it
    // and swap the graph.
    if (!hostingView_) {
        hostingView_ = std::make_shared<kit::GraphHostingView>();
        contentView()->addSubview(hostingView_);
    }
    hostingView_->setFrame({ chartX(), 0, kChartWidth, kHeight });
    auto item = std::dynamic_pointer_cast<PollTableItem>(object);
    // An object that is not a PollTableItem leaves the view with no graph.
    hostingView_->setHostedGraph(item ? item->graph() : nullptr);
    setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

void PollTableItemCell::prepareForReuse()
{
    kit::TableViewCell::prepareForReuse();
    // Drops the previous row's graph so a reused cell holds nothing until setObject gives it the
    // new one.
    if (hostingView_)
        hostingView_->setHostedGraph(nullptr);
}

void PollTableItemCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    // Positioned again here because the device may have turned since setObject, which changes
    // chartX.
    if (hostingView_)
        hostingView_->setFrame({ chartX(), 0, kChartWidth, kHeight });
}

}
