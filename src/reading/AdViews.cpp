/*
 * Decides whether and which ad a list row shows, and builds the view for it, reading the ad bits
 * and options from the shared data manager. shown tests a place bit against the forum's ad mask.
 * kind picks the ad source in a fixed order. The make functions build each view and start it
 * loading. The string getters answer the widget from options, and shouldStartLoad filters what the
 * ad page may load.
 */
#include "reading/AdViews.h"

#include "core/DataManager.h"
#include "kit/base/Device.h"
#include "kit/base/URL.h"
#include "kit/ui/Navigator.h"

namespace cq {

namespace {

std::string optionText(std::string_view key)
{
    return DataManager::sharedDataManager().option(key).stringValue();
}

}

bool AdViews::shown(int placeBit)
{
    auto& hub = DataManager::sharedDataManager();
    // Example: showAds 5 with kThreadBottom (4) gives 5 & 4 = 4, so the ad shows; with
    // kThreadLists (2) it gives 0, so it does not. The ignore option alone hides ads at every
    // place.
    return (hub.showAds() & placeBit) != 0 && !hub.hasOption("CQ_IGNORE_ADS");
}

AdViews::Kind AdViews::kind()
{
    auto& hub = DataManager::sharedDataManager();
    // Only the option's presence is tested here; publisherId reads its value later.
    if (hub.hasOption("CQ_JUMPTAP_PUBLISHER_ID")) {
        return Kind::JumpTap;
    }
    if (!hub.adMobPublisherID().empty()) {
        return Kind::AdMob;
    }
    return Kind::WebPage;
}

std::shared_ptr<kit::JTAdWidget> AdViews::makeJumpTap(std::weak_ptr<kit::JTAdWidgetDelegate> delegate)
{
    const auto& device = kit::Device::current();
    const kit::Rect frame { 0, 0, device.screenSize().width, device.isTablet() ? 90.0 : 50.0 };
    auto widget = std::make_shared<kit::JTAdWidget>(frame, std::move(delegate), true);
    widget->setRefreshInterval(60);
    widget->setAutorotates(true);
    return widget;
}

std::shared_ptr<kit::AdMobBannerView> AdViews::makeAdMob(std::weak_ptr<kit::ViewController> root)
{
    const bool tablet = kit::Device::current().isTablet();
    auto banner = std::make_shared<kit::AdMobBannerView>(tablet ? kit::AdMobBannerView::kLeaderboardSize : kit::AdMobBannerView::kBannerSize);
    banner->setAdUnitID(DataManager::sharedDataManager().adMobPublisherID());
    banner->setRootViewController(std::move(root));
    banner->loadRequest();
    return banner;
}

std::shared_ptr<kit::WebView> AdViews::makeWebPage(std::string_view page, std::weak_ptr<kit::WebViewDelegate> delegate)
{
    auto web = std::make_shared<kit::WebView>(kit::Rect { 0, 0, kit::Device::current().screenSize().width, 200 });
    web->setDelegate(std::move(delegate));
    // Without a forum address there is no ad page; the row stays blank.
    if (auto base = DataManager::sharedDataManager().forumRequestURL()) {
        web->loadRequest(*base + "/colloquo/ad.php?p=" + std::string(page));
    }
    return web;
}

std::string AdViews::publisherId()
{
    return optionText("CQ_JUMPTAP_PUBLISHER_ID");
}

std::string AdViews::site()
{
    return optionText("CQ_JUMPTAP_SITE_ID");
}

std::string AdViews::adSpot()
{
    return optionText(kit::Device::current().isTablet() ? "CQ_JUMPTAP_IPAD_ADSPOT" : "CQ_JUMPTAP_ADSPOT");
}

bool AdViews::shouldStartLoad(const std::string& url, kit::WebViewDelegate::NavigationType type)
{
    if (type == kit::WebViewDelegate::NavigationType::LinkClicked) {
        // Returning false keeps the tapped page out of the ad's own web view.
        kit::Navigator::global()->openFromContent(url);
        return false;
    }
    // What the page loads by itself stays on the web: no files, no data
    // addresses, no routes of the application.
    const auto parsed = kit::URL::parse(url);
    // An address that does not parse is refused as well.
    return parsed && parsed->isWeb();
}

}
