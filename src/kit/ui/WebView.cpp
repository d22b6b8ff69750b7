/*
 * Records a web view's navigation without fetching anything. Each load first asks the weakly held
 * delegate, and with no delegate every navigation is allowed. An allowed load updates the address,
 * the HTML and the back/forward history, then starts a load that only finishLoad or failLoad ends
 * with a delegate call. history_ with historyIndex_, -1 when empty, backs goBack and goForward,
 * and loadHTMLString empties it.
 */
#include "kit/ui/WebView.h"

namespace kit {

WebView::WebView(Rect frame)
    : View(frame)
{
}

bool WebView::ask(const std::string& url, NavigationType type)
{
    auto d = delegate_.lock();
    return !d || d->webViewShouldStartLoad(*this, url, type);
}

void WebView::start()
{
    setNeedsDisplay();
    // Every start clears the title and counts a load, so reload and back/forward raise loadCount
    // too.
    documentTitle_.clear();
    loading_ = true;
    ++loads_;
    if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
}

void WebView::visit(const std::string& url)
{
    // A new page drops the pages ahead of the current one.
    if (historyIndex_ + 1 < static_cast<int>(history_.size())) history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    // With history [a, b, c] at index 0, visiting d gives [a, d] at index 1.
    history_.push_back(url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
    url_ = url;
    html_.clear();
    baseURL_.clear();
}

bool WebView::loadRequest(const std::string& url)
{
    if (!ask(url, NavigationType::Other)) return false;
    visit(url);
    start();
    return true;
}

bool WebView::loadHTMLString(std::string html, std::string baseURL)
{
    // An empty base URL is reported as about:blank, while baseURL_ keeps the empty string.
    const std::string url = baseURL.empty() ? "about:blank" : baseURL;
    if (!ask(url, NavigationType::Other)) return false;
    // An HTML string leaves no history, so canGoBack and canGoForward become false.
    history_.clear();
    historyIndex_ = -1;
    url_ = url;
    html_ = std::move(html);
    baseURL_ = std::move(baseURL);
    start();
    return true;
}

bool WebView::tapLink(const std::string& url)
{
    if (!ask(url, NavigationType::LinkClicked)) return false;
    visit(url);
    start();
    return true;
}

bool WebView::goBack()
{
    if (!canGoBack()) return false;
    const auto& url = history_[static_cast<std::size_t>(historyIndex_ - 1)];
    if (!ask(url, NavigationType::BackForward)) return false;
    // The index moves only after the delegate agrees.
    --historyIndex_;
    url_ = url;
    start();
    return true;
}

bool WebView::goForward()
{
    if (!canGoForward()) return false;
    const auto& url = history_[static_cast<std::size_t>(historyIndex_ + 1)];
    if (!ask(url, NavigationType::BackForward)) return false;
    ++historyIndex_;
    url_ = url;
    start();
    return true;
}

bool WebView::reload()
{
    // With nothing loaded yet, there is nothing to reload.
    if (url_.empty() || !ask(url_, NavigationType::Reload)) return false;
    start();
    return true;
}

std::string WebView::evaluateJavaScript(std::string script)
{
    const bool title = script == "document.title";
    scripts_.push_back(std::move(script));
    return title ? documentTitle_ : std::string();
}

void WebView::finishLoad()
{
    setNeedsDisplay();
    // The display is marked either way, but the delegate hears only of a running load, so a finish
    // after stopLoading is silent.
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::failLoad(const std::string& error)
{
    setNeedsDisplay();
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

std::string WebView::describeDetails() const
{
    std::string s = "url=" + url_;
    if (!html_.empty()) s += " html=" + std::to_string(html_.size()) + "b";
    if (loading_) s += " loading";
    return s;
}

}
