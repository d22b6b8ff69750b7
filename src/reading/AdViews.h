#pragma once

#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/JTAdWidget.h"
#include "kit/ui/WebView.h"

#include <memory>
#include <string>
#include <string_view>

namespace kit {
class ViewController;
}

namespace cq {

// The ad rows of the forum and thread lists: which ad a row shows, the views
// that show it, the answers the JumpTap widget asks for and what a tap in
// the plug-in's ad page may open.
class AdViews {
public:
    // The reply's "ads" bits.
    static constexpr int kAfterFirstPost = 1;
    static constexpr int kThreadLists = 2;
    static constexpr int kThreadBottom = 4;

    enum class Kind { JumpTap, AdMob, WebPage };

    // The forum asked for ads at this place, and the edition does not ignore them.
    static bool shown(int placeBit);
    // JumpTap with its publisher option, else AdMob with the forum's unit
    // id, else the plug-in's ad page.
    static Kind kind();

    // Made with the delegate and loading at once: 90 points high on a
    // tablet, 50 on a phone, refreshing every 60 s and turning with the device.
    static std::shared_ptr<kit::JTAdWidget> makeJumpTap(std::weak_ptr<kit::JTAdWidgetDelegate> delegate);
    // 468 by 60 on a tablet, 320 by 50 on a phone, with the forum's unit id
    // and a first request loaded.
    static std::shared_ptr<kit::AdMobBannerView> makeAdMob(std::weak_ptr<kit::ViewController> root);
    // A web view, 200 points high, loading "<forum>/colloquo/ad.php?p=<page>".
    static std::shared_ptr<kit::WebView> makeWebPage(std::string_view page, std::weak_ptr<kit::WebViewDelegate> delegate);

    // The JumpTap widget's questions, answered from the branding options.
    static std::string publisherId();
    static std::string site();
    static std::string adSpot();

    // The ad page loads what it loads by itself; a link the user taps opens
    // through the navigator's content rules instead of inside the ad.
    static bool shouldStartLoad(const std::string& url, kit::WebViewDelegate::NavigationType type);
};

}
