/*
 * Builds a tab's web page from the navigator query, opens its address on the first viewWillAppear
 * only, and puts the tab's localized title back whenever the page starts or finishes loading.
 */
#include "core/GenericWebViewController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarItem.h"

#include <algorithm>

namespace cq {

std::shared_ptr<GenericWebViewController> GenericWebViewController::initWithNavigatorURL(const std::string&, const kit::Value& query)
{
    return std::make_shared<GenericWebViewController>(query);
}

GenericWebViewController::GenericWebViewController(const kit::Value& query)
{
    url_ = query["url"].stringValue();
    // The tablet address replaces the normal one only on a tablet.
    if (kit::Device::current().isTablet() && query.has("ipadurl")) {
        url_ = query["ipadurl"].stringValue();
    }
    tabTitle_ = query["title"].stringValue();
    // Blanks are written as underscores, so "Latest_Posts" becomes "Latest Posts" before
    // localization.
    std::replace(tabTitle_.begin(), tabTitle_.end(), '_', ' ');
    // The key's presence alone hides the bar; its value is not read.
    hideNavBar_ = query.has("hidenavbar");
    // A tab keeps its bar.
    setHidesBottomBarWhenPushed(false);
    restoreTitle();
    if (query.has("image")) {
        tabBarItem()->setImage(query["image"].stringValue());
    }
    if (query.has("tag")) {
        viewTag_ = query["tag"].intValue();
    }
}

void GenericWebViewController::viewDidLoad()
{
    LKWebController::viewDidLoad();
    // The view's tag is set only when the query held a "tag".
    if (viewTag_) {
        view()->setTag(*viewTag_);
    }
}

void GenericWebViewController::restoreTitle()
{
    setTitle(kit::localized(tabTitle_));
}

void GenericWebViewController::viewWillAppear(bool animated)
{
    LKWebController::viewWillAppear(animated);
    if (hideNavBar_) {
        if (auto nav = navigationController()) {
            nav->setNavigationBarHidden(true, false);
        }
    }
    // Later appearances keep the loaded page instead of opening the address again.
    if (!loaded_) {
        loaded_ = true;
        openURL(url_);
    }
}

void GenericWebViewController::webViewDidStartLoad(kit::WebView& webView)
{
    LKWebController::webViewDidStartLoad(webView);
    // Putting the title back at the start and at the finish keeps the page's own title from
    // showing on the tab.
    restoreTitle();
}

void GenericWebViewController::webViewDidFinishLoad(kit::WebView& webView)
{
    LKWebController::webViewDidFinishLoad(webView);
    restoreTitle();
}

}
