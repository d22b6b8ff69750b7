/*
 * Styles the title label once for wrapped, centred bold text. setObject rebuilds the background
 * and the vote badge only when a different item arrives, and layoutSubviews places both.
 */
#include "rows/VigiloThreadTitleDiggItemCell.h"

#include "kit/base/Device.h"
#include "rows/VigiloThreadTitleDiggItem.h"

namespace cq {

VigiloThreadTitleDiggItemCell::VigiloThreadTitleDiggItemCell()
{
    auto title = threadTitleLabel();
    title->setFont(kit::Font::boldSystem(14));
    title->setNumberOfLines(0);
    title->setLineBreakMode(kit::LineBreakMode::WordWrap);
    title->setTextAlignment(kit::TextAlignment::Center);
}

void VigiloThreadTitleDiggItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // Compared before the base call, which replaces the current object. Setting the same item
    // again keeps the badge and any vote it is running.
    const bool fresh = object != this->object();
    kit::TableTextItemCell::setObject(object);
    standInForTextLabel();
    auto item = std::dynamic_pointer_cast<VigiloThreadTitleDiggItem>(object);
    if (fresh && item) {
        auto background = std::make_shared<kit::View>(bounds());
        background->setBackgroundColor(kit::Color::rgb(228, 230, 235));
        setBackgroundView(background);
        threadTitleLabel()->setText(item->threadTitle());

        // A badge of its own per item: the one it replaces leaves with its
        // vote, if one was in flight.
        if (diggView_)
            diggView_->removeFromSuperview();
        // Made with taps off, then opened unless the user has voted. A thread id of 0 is sent if
        // the item has none.
        diggView_ = VigiloDiggView::initWithDiggCount(item->diggs(), false);
        diggView_->setAllowTap(!item->hasDigged());
        diggView_->setThreadID(item->threadID());
        contentView()->addSubview(diggView_);
    }
    setAccessoryType(kit::TableViewCellAccessory::None);
    setNeedsLayout();
}

void VigiloThreadTitleDiggItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    const double width = kit::Device::current().screenSize().width;
    // The title starts at 70 and is the screen width less 85: on a 320-point screen it is 235 wide
    // and ends 15 points from the edge. The 52-point badge is shrunk to 50.
    threadTitleLabel()->setFrame({ 70, 10, width - 85, 40 });
    if (diggView_)
        diggView_->setFrame({ 5, 5, 50, 50 });
}

}
