#pragma once

#include "kit/base/Value.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

#include <memory>
#include <string>

namespace cq {

// The help tab: a web page from the central service, or the edition's own
// help address. The page loads again at every appearance, so it always
// follows the current locale and version.
class HelpViewController : public kit::ViewController {
public:
    static std::shared_ptr<HelpViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    HelpViewController();

    // The option "CQ_HELP_URL" as it stands, or the central help page with
    // the forum ("b"), versions ("bs", "bv") and locale ("l") as its query.
    static std::string helpAddress();

    const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "HelpViewController"; }

private:
    std::shared_ptr<kit::WebView> webView_;
};

}
