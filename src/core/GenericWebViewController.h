#pragma once

#include "core/LKWebController.h"
#include "kit/base/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

// A web page made for a tab: its address, title, tab image and bar come
// from the navigator's query, and it loads its page once, on first showing,
// so returning to the tab keeps the page where the user left it.
class GenericWebViewController : public LKWebController {
public:
    // Query keys: "url", "ipadurl" (the tablet's address when present),
    // "title" ("_" stands for a blank), "image", "hidenavbar" (when present)
    // and "tag" (the view's tag).
    static std::shared_ptr<GenericWebViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    explicit GenericWebViewController(const kit::Value& query);

    const std::string& url() const { return url_; }
    const std::string& tabTitle() const { return tabTitle_; }
    bool hideNavBar() const { return hideNavBar_; }
    bool loaded() const { return loaded_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void webViewDidStartLoad(kit::WebView& webView) override;
    void webViewDidFinishLoad(kit::WebView& webView) override;

    std::string typeName() const override { return "GenericWebViewController"; }

private:
    // The page's own title never replaces the tab's.
    void restoreTitle();

    std::string url_;
    std::string tabTitle_;
    bool hideNavBar_ = false;
    bool loaded_ = false;
    std::optional<int> viewTag_;
};

}
