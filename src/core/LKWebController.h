#pragma once

#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

#include <memory>
#include <string>

namespace cq {

// The in-app browser: a web page over a toolbar with back, forward, reload
// (stop while loading) and an action button whose sheet opens the page in
// the system browser or copies its address. It serves every URL no other
// route claims, so what it loads is outside content: only web pages load
// in it; a tapped link of another kind goes to the navigator as content.
class LKWebController : public kit::ViewController,
                        public kit::WebViewDelegate,
                        public kit::ActionSheetDelegate {
public:
    // The catch-all's screen: opens `url` at once.
    static std::shared_ptr<LKWebController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    LKWebController();
    ~LKWebController() override;

    // Loads the page (loading the view first when needed).
    void openURL(const std::string& url);
    // The page being loaded, else the page shown; empty before any load.
    std::string URL() const;

    // Made when the view loads.
    const std::shared_ptr<kit::WebView>& webView() const { return webView_; }
    const std::shared_ptr<kit::Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<kit::BarButtonItem>& backButton() const { return backButton_; }
    const std::shared_ptr<kit::BarButtonItem>& forwardButton() const { return forwardButton_; }
    const std::shared_ptr<kit::BarButtonItem>& refreshButton() const { return refreshButton_; }
    const std::shared_ptr<kit::BarButtonItem>& stopButton() const { return stopButton_; }
    const std::shared_ptr<kit::BarButtonItem>& actionButton() const { return actionButton_; }
    // The share sheet while it shows, and the index of its button that opens
    // the page in the user's browser (-1 while it does not show).
    const std::shared_ptr<kit::ActionSheet>& actionSheet() const { return actionSheet_; }
    int openInBrowserButtonIndex() const { return actionSheet_ ? openInBrowserIndex_ : -1; }

    // The toolbar's buttons.
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    // The action button: shows the share sheet, or closes it when it shows.
    void shareAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    bool webViewShouldStartLoad(kit::WebView& webView, const std::string& url, NavigationType type) override;
    void webViewDidStartLoad(kit::WebView& webView) override;
    void webViewDidFinishLoad(kit::WebView& webView) override;
    void webViewDidFailLoad(kit::WebView& webView, const std::string& error) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetDidDismissWithButtonIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;

    std::string typeName() const override { return "LKWebController"; }

private:
    std::shared_ptr<LKWebController> self();
    void layoutSubviews();
    void updateToolbar();
    void releaseActionSheet(const kit::ActionSheet& sheet);

    std::shared_ptr<kit::WebView> webView_;
    std::shared_ptr<kit::Toolbar> toolbar_;
    std::shared_ptr<kit::BarButtonItem> backButton_;
    std::shared_ptr<kit::BarButtonItem> forwardButton_;
    std::shared_ptr<kit::BarButtonItem> refreshButton_;
    std::shared_ptr<kit::BarButtonItem> stopButton_;
    std::shared_ptr<kit::BarButtonItem> actionButton_;
    std::shared_ptr<kit::ActionSheet> actionSheet_;
    // Set when a load is allowed, cleared when it ends.
    std::string loadingURL_;
    // The sheet's buttons; -1 when absent.
    int openInBrowserIndex_ = -1;
    int copyLinkIndex_ = -1;
};

}
