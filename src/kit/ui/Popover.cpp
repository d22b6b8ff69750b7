/*
 * Shows a view controller as a pop-over in the shared window, keeps what it is anchored to, and
 * passes appearance calls on to that content. present records the anchor; on the first showing it
 * registers with Window::shared() and makes the content appear. dismiss unregisters from the
 * window and makes the content disappear, and tapOutside wraps dismiss in the delegate's should
 * and did calls. visible_ gates every transition, so presenting twice only moves the anchor and
 * dismissing twice does nothing.
 */
#include "kit/ui/Popover.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

Popover::Popover(std::shared_ptr<ViewController> content)
    : content_(std::move(content))
{
}

std::shared_ptr<Popover> Popover::make(std::shared_ptr<ViewController> content)
{
    return std::make_shared<Popover>(std::move(content));
}

void Popover::setContentViewController(std::shared_ptr<ViewController> vc, bool animated)
{
    // The same pointer, including both null, is no change, so no appearance calls are sent.
    if (vc == content_) return;
    auto old = std::move(content_);
    content_ = std::move(vc);
    // While hidden only the pointer swaps; the new content gets its appearance calls when present
    // runs.
    if (!visible_) return;
    // Both transitions begin before either ends, so the old and new screens are mid-transition
    // together, as a swap in a shown container expects.
    if (old) old->beginAppearanceTransition(false, animated);
    if (content_) content_->beginAppearanceTransition(true, animated);
    if (old) old->endAppearanceTransition();
    if (content_) content_->endAppearanceTransition();
}

Size Popover::popoverContentSize() const
{
    // An explicit non-zero size wins; with zero the content's own popover size is used, and zero
    // stays zero when there is no content.
    if (size_ != Size {} || !content_) return size_;
    return content_->contentSizeForViewInPopover();
}

void Popover::present(Anchor anchor, bool animated)
{
    anchor_ = anchor;
    animated_ = animated;
    if (visible_) return; // presented again from another place: only the anchor moves
    visible_ = true;
    auto window = Window::shared();
    window_ = window;
    // shared_from_this needs the popover to be owned by a shared_ptr, as make provides.
    window->addPresented(shared_from_this());
    if (content_) content_->appear(animated);
}

void Popover::presentFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated)
{
    anchorRect_ = rect;
    anchorView_ = inView;
    anchorItem_.reset();
    present(Anchor::Rect, animated);
}

void Popover::presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated)
{
    anchorItem_ = item;
    anchorView_.reset();
    present(Anchor::BarButtonItem, animated);
}

void Popover::dismiss(bool animated)
{
    if (!visible_) return;
    // Holds the popover alive in case removing it from the window drops its last owner.
    auto keep = shared_from_this();
    visible_ = false;
    if (auto window = window_.lock()) window->removePresented(this);
    if (content_) content_->disappear(animated);
}

bool Popover::tapOutside()
{
    if (!visible_) return false;
    auto keep = shared_from_this();
    // A delegate answering false keeps the popover shown, the tap returns false and didDismiss is
    // not sent.
    if (auto d = delegate_.lock(); d && !d->popoverControllerShouldDismissPopover(*this)) return false;
    dismiss(true);
    if (auto d = delegate_.lock()) d->popoverControllerDidDismissPopover(*this);
    return true;
}

std::string Popover::describe() const
{
    std::string s = "Popover";
    if (content_) s += " " + content_->typeName() + (content_->title().empty() ? "" : " \"" + content_->title() + "\"");
    return s + " " + kit::describe(popoverContentSize());
}

}
