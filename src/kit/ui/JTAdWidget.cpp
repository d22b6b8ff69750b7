/*
 * Records one Ad per fetch from the delegate's ids, fetching on start and then on a repeating
 * main-loop timer, which schedule() replaces when the interval changes while loading.
 */
#include "kit/ui/JTAdWidget.h"

namespace kit {

JTAdWidget::JTAdWidget(Rect frame, std::weak_ptr<JTAdWidgetDelegate> delegate, bool loadAtOnce)
    : View(frame)
    , delegate_(std::move(delegate))
{
    if (loadAtOnce) {
        startLoading();
    }
}

void JTAdWidget::setRefreshInterval(double seconds)
{
    refreshInterval_ = seconds;
    // A stopped widget keeps the new interval for its next start.
    if (loading_) {
        schedule();
    }
}

void JTAdWidget::startLoading()
{
    loading_ = true;
    fetch();
    schedule();
}

void JTAdWidget::stopLoading()
{
    loading_ = false;
    refresh_.cancel();
}

void JTAdWidget::schedule()
{
    // Cancelling first keeps a single timer running; an interval of zero or less leaves none.
    refresh_.cancel();
    if (refreshInterval_ > 0) {
        // The timer dies with the widget, so `this` is never reached late.
        refresh_ = RunLoop::main().every(refreshInterval_, [this] { fetch(); });
    }
}

void JTAdWidget::fetch()
{
    auto d = delegate_.lock();
    if (!d) {
        return;
    }
    Ad ad { d->publisherId(*this), d->site(*this), d->adSpot(*this) };
    ads_.push_back(std::move(ad));
}

std::string JTAdWidget::describeDetails() const
{
    // Reads, say, "ads=2 publisher=p site=s spot=x loading".
    std::string s = "ads=" + std::to_string(ads_.size());
    if (!ads_.empty()) {
        const auto& last = ads_.back();
        s += " publisher=" + last.publisherId + " site=" + last.site + " spot=" + last.adSpot;
    }
    if (loading_) {
        s += " loading";
    }
    return s;
}

}
