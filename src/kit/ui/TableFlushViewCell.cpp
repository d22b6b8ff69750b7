/*
 * Shows a view item edge to edge in the content view. setObject takes the view, and the cell hands
 * it back on reuse or when another view replaces it. The row height follows the view's own frame
 * height.
 */
#include "kit/ui/TableFlushViewCell.h"

namespace kit {

double TableFlushViewCell::rowHeightForObject(const TableView&, const Object& object)
{
    auto* view = dynamic_cast<const View*>(&object);
    return view && view->frame().height > 0 ? view->frame().height : kDefaultRowHeight;
}

void TableFlushViewCell::releaseView()
{
    // Removes the view only if it is still in this cell, since another cell may already host it.
    if (view_ && view_->superview() == contentView()) {
        view_->removeFromSuperview();
    }
    view_.reset();
}

void TableFlushViewCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto view = std::dynamic_pointer_cast<View>(object);
    if (view != view_) {
        releaseView();
        view_ = view;
        if (view_) {
            contentView()->addSubview(view_);
        }
    }
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setNeedsLayout();
    layoutIfNeeded();
}

void TableFlushViewCell::prepareForReuse()
{
    releaseView();
    TableViewCell::prepareForReuse();
}

void TableFlushViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    if (view_) {
        view_->setFrame(contentView()->bounds());
    }
}

}
