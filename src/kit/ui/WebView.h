#pragma once

#include "kit/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class WebView;

class WebViewDelegate {
public:
    enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };
    virtual ~WebViewDelegate() = default;
    // Decides each navigation; `type` tells a tapped link from a load by code.
    virtual bool webViewShouldStartLoad(WebView&, const std::string& url, NavigationType type)
    {
        (void)url, (void)type;
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void webViewDidFailLoad(WebView&, const std::string& error) { (void)error; }
};

// A web page. It fetches and renders nothing: it records what it was asked
// to show, asks its delegate about every navigation, and tests (or the
// presenter) finish or fail the load.
class WebView : public View {
public:
    using NavigationType = WebViewDelegate::NavigationType;

    explicit WebView(Rect frame = {});

    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }

    // Each answers whether the delegate let the navigation start.
    bool loadRequest(const std::string& url);
    bool loadHTMLString(std::string html, std::string baseURL);
    // The user taps a link in the page.
    bool tapLink(const std::string& url);
    bool goBack();
    bool goForward();
    bool reload();
    void stopLoading() { loading_ = false; }

    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < static_cast<int>(history_.size()); }
    bool isLoading() const { return loading_; }
    // The page's address: the last URL loaded, or an HTML string's base URL.
    const std::string& requestURL() const { return url_; }
    // The HTML string shown, empty after a URL load.
    const std::string& html() const { return html_; }
    const std::string& baseURL() const { return baseURL_; }
    int loadCount() const { return loads_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }

    // Records the script; there is no page to run it, so the answer is
    // empty, except "document.title": the title of the page shown, as the
    // presenter read it.
    std::string evaluateJavaScript(std::string script);
    const std::string& documentTitle() const { return documentTitle_; }
    void setDocumentTitle(std::string title) { documentTitle_ = std::move(title); }
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

    // The page's load ends (for tests and the presenter).
    void finishLoad();
    void failLoad(const std::string& error);

    std::string typeName() const override { return "WebView"; }

protected:
    std::string describeDetails() const override;

private:
    bool ask(const std::string& url, NavigationType type);
    void start();
    void visit(const std::string& url);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::string url_;
    std::string html_;
    std::string baseURL_;
    std::vector<std::string> history_;
    int historyIndex_ = -1;
    bool loading_ = false;
    int loads_ = 0;
    bool scalesPageToFit_ = false;
    std::vector<std::string> scripts_;
    std::string documentTitle_;
};

}
