/*
 * Shows and hides the overlay by toggling its hidden flag, bringing it to the front of its parent
 * on show and, when asked, removing it from the parent on hide. The animated flags are ignored.
 */
#include "kit/ui/ProgressOverlay.h"

namespace kit {

ProgressOverlay::ProgressOverlay(Rect frame)
    : View(frame)
{
    setHidden(true);
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::over(const std::shared_ptr<View>& view)
{
    // With no view the overlay gets an empty frame and no parent.
    auto overlay = std::make_shared<ProgressOverlay>(view ? view->bounds() : Rect {});
    if (view) view->addSubview(overlay);
    return overlay;
}

void ProgressOverlay::show(bool)
{
    setNeedsDisplay();
    setHidden(false);
    if (auto parent = superview()) parent->bringSubviewToFront(this);
}

void ProgressOverlay::hide(bool)
{
    setNeedsDisplay();
    // Already hidden: return so the delegate is told once per hide.
    if (isHidden()) return;
    // Keeps the overlay alive through removal from its superview, which may drop its last owner,
    // and through the delegate call.
    auto keep = weak_from_this().lock();
    setHidden(true);
    if (removeOnHide_) removeFromSuperview();
    if (auto d = delegate_.lock()) d->progressOverlayWasHidden(*this);
}

std::string ProgressOverlay::describeDetails() const
{
    std::string s = "\"" + text_ + "\"";
    if (!details_.empty()) s += " \"" + details_ + "\"";
    if (mode_ == Mode::Determinate) s += " progress=" + formatNumber(progress_);
    return s;
}

}
