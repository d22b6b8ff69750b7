/*
 * Shows the forum rules passed in the navigator query's "rules" string inside a web view, with the
 * forum's request address as the base URL. The controller is the web view's delegate, so any
 * clicked link goes to the navigator instead of loading in place.
 */
#include "community/RegisterRulesViewController.h"

#include "core/DataManager.h"
#include "kit/base/Localization.h"
#include "kit/ui/Navigator.h"

namespace cq {

std::shared_ptr<RegisterRulesViewController> RegisterRulesViewController::initWithNavigatorURL(const std::string&,
    const kit::Value& query)
{
    return std::make_shared<RegisterRulesViewController>(query);
}

RegisterRulesViewController::RegisterRulesViewController(const kit::Value& query)
{
    // A missing or non-string "rules" leaves the page empty.
    if (query["rules"].isString())
        rules_ = query["rules"].string();
    setTitle(kit::localized("Forum Rules"));
}

void RegisterRulesViewController::loadView()
{
    kit::ViewController::loadView();
    auto root = view();
    const auto bounds = root->bounds();
    // The web view stops 40 points short of the bottom of the root view.
    webView_ = std::make_shared<kit::WebView>(kit::Rect { 0, 0, bounds.width, bounds.height - 40 });
    webView_->setDelegate(std::static_pointer_cast<RegisterRulesViewController>(selfController()));
    root->addSubview(webView_);
    std::string base = DataManager::sharedDataManager().forumRequestURL().value_or("");
    // Relative links resolve inside the forum's directory: ".../forum" becomes ".../forum/", so
    // "faq.html" resolves to ".../forum/faq.html". With no forum address, the base is "/".
    if (base.empty() || base.back() != '/')
        base += "/";
    webView_->loadHTMLString(rules_, base);
}

bool RegisterRulesViewController::webViewShouldStartLoad(kit::WebView&, const std::string& url, NavigationType type)
{
    // The page itself loads; a link in it opens as a link in a post does.
    if (type != NavigationType::LinkClicked)
        return true;
    kit::Navigator::global()->openFromContent(url);
    // Returning false keeps the rules page in place after the link has been handed off.
    return false;
}

bool RegisterRulesViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

}
