#pragma once

#include "kit/base/Value.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

#include <memory>
#include <string>

namespace cq {

// The forum's rules as a page of their own. The rules are the plug-in's
// HTML: links in them open only as outside content does.
class RegisterRulesViewController : public kit::ViewController, public kit::WebViewDelegate {
public:
    static std::shared_ptr<RegisterRulesViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    explicit RegisterRulesViewController(const kit::Value& query);

    const std::string& rules() const { return rules_; }
    const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

    bool webViewShouldStartLoad(kit::WebView& web, const std::string& url, NavigationType type) override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    std::string typeName() const override { return "RegisterRulesViewController"; }

private:
    std::string rules_;
    std::shared_ptr<kit::WebView> webView_;
};

}
