#pragma once

#include "kit/base/RunLoop.h"
#include "kit/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class JTAdWidget;

// What the widget asks the screen that shows it before every ad.
class JTAdWidgetDelegate {
public:
    virtual ~JTAdWidgetDelegate() = default;
    virtual std::string publisherId(JTAdWidget& widget) = 0;
    virtual std::string site(JTAdWidget& widget) = 0;
    virtual std::string adSpot(JTAdWidget& widget) = 0;
};

// The JumpTap ad network's widget. No ad network is reached from here: each
// ad the widget would fetch is recorded with the ids its delegate gave, and
// the presenter draws the widget as a labelled box saying so. It fetches at
// once when asked to start loading, and again every refresh interval while
// it lives.
class JTAdWidget : public View {
public:
    static constexpr double kDefaultRefreshInterval = 60;

    // One ad it would have shown.
    struct Ad {
        std::string publisherId;
        std::string site;
        std::string adSpot;
    };

    JTAdWidget(Rect frame, std::weak_ptr<JTAdWidgetDelegate> delegate, bool loadAtOnce);

    std::weak_ptr<JTAdWidgetDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<JTAdWidgetDelegate> d) { delegate_ = std::move(d); }

    double refreshInterval() const { return refreshInterval_; }
    // Restarts the refresh timer when the widget is loading.
    void setRefreshInterval(double seconds);
    bool autorotates() const { return autorotates_; }
    void setAutorotates(bool on) { autorotates_ = on; }

    // Fetches an ad now and then every refresh interval.
    void startLoading();
    void stopLoading();
    bool isLoading() const { return loading_; }

    // Every ad fetched, oldest first; the last is the one shown.
    const std::vector<Ad>& ads() const { return ads_; }

    std::string typeName() const override { return "JTAdWidget"; }

protected:
    std::string describeDetails() const override;

private:
    void fetch();
    void schedule();

    std::weak_ptr<JTAdWidgetDelegate> delegate_;
    double refreshInterval_ = kDefaultRefreshInterval;
    bool autorotates_ = false;
    bool loading_ = false;
    std::vector<Ad> ads_;
    Timer refresh_;
};

}
