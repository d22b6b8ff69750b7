#pragma once

#include "kit/ui/View.h"

#include <memory>
#include <string>

namespace kit {

class ViewController;

// The AdMob ad network's banner. No ad network is reached from here: the
// banner records the unit id and the requests it was given, and the
// presenter draws it as a labelled box saying so.
class AdMobBannerView : public View {
public:
    static constexpr Size kBannerSize { 320, 50 };
    static constexpr Size kLeaderboardSize { 468, 60 };

    explicit AdMobBannerView(Size size);

    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::string id) { adUnitID_ = std::move(id); }
    // The screen that would present the ad's landing page.
    std::shared_ptr<ViewController> rootViewController() const { return root_.lock(); }
    void setRootViewController(std::weak_ptr<ViewController> root) { root_ = std::move(root); }

    // A new ad request for the unit.
    void loadRequest();
    int requestCount() const { return requests_; }

    std::string typeName() const override { return "AdMobBannerView"; }

protected:
    std::string describeDetails() const override;

private:
    std::string adUnitID_;
    std::weak_ptr<ViewController> root_;
    int requests_ = 0;
};

}
