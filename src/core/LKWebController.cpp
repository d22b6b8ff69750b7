/*
 * Runs the in-app browser screen: a web view over a fixed-height toolbar, plus a share sheet
 * raised by the action button. viewDidLoad builds the web view and the buttons, and makes this
 * controller the web view's delegate and each button's target. The web view's delegate callbacks
 * then keep loadingURL_, the title and the toolbar in step with each load. webViewShouldStartLoad
 * decides which addresses may load and hands other tapped links to the navigator. The sheet's
 * button indexes are recorded when the sheet is made and matched when a button is clicked; the
 * sheet is released when it is dismissed or cancelled.
 */
#include "core/LKWebController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/URL.h"
#include "kit/ui/Application.h"
#include "kit/ui/Navigator.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace cq {

namespace {

// The toolbar's height; the web view gets the rest of the view's height.
constexpr double kToolbarHeight = 44;

bool isWebAddress(const std::string& url)
{
    // A string that does not parse counts as not a web address.
    auto parsed = kit::URL::parse(url);
    return parsed && parsed->isWeb();
}

// Pages that may show in the browser: web addresses, and the blank page of
// an HTML string without a base address.
bool isPage(const std::string& url)
{
    return url == "about:blank" || isWebAddress(url);
}

}

std::shared_ptr<LKWebController> LKWebController::initWithNavigatorURL(const std::string& url, const kit::Value&)
{
    // The query argument is not used. An empty url gives a controller that shows nothing until
    // openURL is called.
    auto controller = std::make_shared<LKWebController>();
    if (!url.empty()) {
        controller->openURL(url);
    }
    return controller;
}

LKWebController::LKWebController()
{
    setHidesBottomBarWhenPushed(true);
}

LKWebController::~LKWebController()
{
    // The sheet lives on in the window otherwise, offering a page that is gone.
    if (actionSheet_ && actionSheet_->isVisible()) {
        // Delegates are cleared first so the sheet and the web view cannot call back into a
        // controller that is being destroyed.
        actionSheet_->setDelegate({});
        actionSheet_->dismiss();
    }
    if (webView_) {
        webView_->setDelegate({});
        webView_->stopLoading();
    }
}

std::shared_ptr<LKWebController> LKWebController::self()
{
    return std::static_pointer_cast<LKWebController>(selfController());
}

void LKWebController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto me = self();

    webView_ = std::make_shared<kit::WebView>();
    webView_->setScalesPageToFit(true);
    // The web view holds its delegate only as a weak pointer, so it does not keep this controller
    // alive.
    webView_->setDelegate(std::weak_ptr<kit::WebViewDelegate>(me));
    view()->addSubview(webView_);

    backButton_ = kit::BarButtonItem::withTitle(kit::localized("Back"), kit::BarButtonItem::Style::Plain);
    backButton_->setTarget(me, &LKWebController::goBack);
    forwardButton_ = kit::BarButtonItem::withTitle(kit::localized("Forward"), kit::BarButtonItem::Style::Plain);
    forwardButton_->setTarget(me, &LKWebController::goForward);
    refreshButton_ = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
    refreshButton_->setTarget(me, &LKWebController::reload);
    stopButton_ = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Stop);
    stopButton_->setTarget(me, &LKWebController::stopLoading);
    actionButton_ = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
    actionButton_->setTarget(me, &LKWebController::shareAction);

    toolbar_ = std::make_shared<kit::Toolbar>();
    view()->addSubview(toolbar_);
    // Layout and toolbar are set here and again in viewWillAppear, because the view's bounds may
    // change before it appears.
    layoutSubviews();
    updateToolbar();
}

void LKWebController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    layoutSubviews();
    updateToolbar();
}

void LKWebController::layoutSubviews()
{
    const kit::Rect bounds = view()->bounds();
    // Example: a view 480 high gives the page 436, with the toolbar at y 436. A view shorter than
    // 44 gives the page a height of zero rather than a negative height.
    const double pageHeight = std::max(0.0, bounds.height - kToolbarHeight);
    webView_->setFrame({ 0, 0, bounds.width, pageHeight });
    toolbar_->setFrame({ 0, pageHeight, bounds.width, kToolbarHeight });
}

void LKWebController::updateToolbar()
{
    // The toolbar and buttons exist only after viewDidLoad, so there is nothing to update before
    // then.
    if (!toolbar_) {
        return;
    }
    backButton_->setEnabled(webView_->canGoBack());
    forwardButton_->setEnabled(webView_->canGoForward());
    // Nothing to reload before the first page.
    refreshButton_->setEnabled(!webView_->requestURL().empty());
    // One middle slot holds Stop while a load runs and Reload otherwise, which is why the items
    // are rebuilt on every update.
    const auto& reloadOrStop = webView_->isLoading() ? stopButton_ : refreshButton_;
    toolbar_->setItems({ backButton_, kit::BarButtonItem::flexibleSpace(), forwardButton_, kit::BarButtonItem::flexibleSpace(),
        reloadOrStop, kit::BarButtonItem::flexibleSpace(), actionButton_ });
}

void LKWebController::goBack()
{
    webView_->goBack();
}

void LKWebController::goForward()
{
    webView_->goForward();
}

void LKWebController::reload()
{
    webView_->reload();
}

void LKWebController::stopLoading()
{
    // The web view tells no one of a stopped load.
    webView_->stopLoading();
    // Clearing this makes URL() fall back to the address the web view shows.
    loadingURL_.clear();
    updateToolbar();
}

void LKWebController::openURL(const std::string& url)
{
    // Calling view() loads the view if needed, so webView_ exists before the request is made.
    view();
    // A refused request is only logged; the title and toolbar stay as they were.
    if (!webView_->loadRequest(url)) {
        kit::Log::warning(kit::format("LKWebController: refused to load %@", { kit::arg(url) }));
    }
}

std::string LKWebController::URL() const
{
    // While a load runs, the address that was allowed to load is given ahead of the web view's
    // request URL.
    if (!loadingURL_.empty()) {
        return loadingURL_;
    }
    return webView_ ? webView_->requestURL() : std::string();
}

bool LKWebController::webViewShouldStartLoad(kit::WebView&, const std::string& url, NavigationType type)
{
    if (isPage(url)) {
        // Remembered so that URL() names the page as soon as its load is allowed, before the load
        // finishes.
        loadingURL_ = url;
        return true;
    }
    // A tapped mailto: or app link is the navigator's to judge as content;
    // javascript:, file: and the like never run or show here.
    if (type == NavigationType::LinkClicked) {
        // Only clicked links are passed on. Any other kind of navigation to such an address is
        // simply refused.
        kit::Navigator::global()->openFromContent(url);
    }
    return false;
}

void LKWebController::webViewDidStartLoad(kit::WebView&)
{
    setTitle(kit::localized("Loading..."));
    updateToolbar();
}

void LKWebController::webViewDidFinishLoad(kit::WebView& webView)
{
    loadingURL_.clear();
    std::string pageTitle = webView.evaluateJavaScript("document.title");
    if (pageTitle.empty()) {
        // A page without a title goes by its host.
        auto parsed = kit::URL::parse(webView.requestURL());
        // An address that does not parse leaves the title empty.
        pageTitle = parsed ? parsed->host : std::string();
    }
    setTitle(std::move(pageTitle));
    updateToolbar();
}

void LKWebController::webViewDidFailLoad(kit::WebView&, const std::string& error)
{
    kit::Log::warning(kit::format("LKWebController: the page did not load: %@", { kit::arg(error) }));
    loadingURL_.clear();
    // An empty title replaces the "Loading..." title set when the load started.
    setTitle({});
    updateToolbar();
}

void LKWebController::shareAction()
{
    if (actionSheet_ && actionSheet_->isVisible()) {
        // A second press closes the showing sheet instead of opening another. The local copy keeps
        // the sheet alive while it is dismissed, and the member is reset afterwards.
        auto sheet = actionSheet_;
        sheet->dismissWithClickedButtonIndex(-1, true);
        actionSheet_.reset();
        return;
    }
    std::vector<std::string> others { kit::localized("Open in Browser") };
    // The Copy Link button is added only when the navigator does not hide it, so the sheet has one
    // or two buttons besides Cancel.
    if (!kit::Navigator::global()->hideCopyLink()) {
        others.push_back(kit::localized("Copy Link"));
    }
    actionSheet_ = kit::ActionSheet::make("", std::weak_ptr<kit::ActionSheetDelegate>(self()), kit::localized("Cancel"),
        std::nullopt, std::move(others));
    // Indexes are looked up by title rather than taken from the order the titles were given in.
    // The copy index stays -1 when its button is hidden.
    openInBrowserIndex_ = actionSheet_->indexOfButtonWithTitle(kit::localized("Open in Browser"));
    copyLinkIndex_ = kit::Navigator::global()->hideCopyLink() ? -1 : actionSheet_->indexOfButtonWithTitle(kit::localized("Copy Link"));
    // On a tablet the sheet is shown from the action button; elsewhere it is shown over the view.
    if (kit::Device::current().isTablet()) {
        actionSheet_->showFromBarButtonItem(actionButton_, true);
    } else {
        actionSheet_->showInView(view());
    }
}

void LKWebController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    // Clicks from a sheet that is no longer the current one, and the cancel button, do nothing.
    if (&sheet != actionSheet_.get() || buttonIndex == sheet.cancelButtonIndex()) {
        return;
    }
    const std::string url = URL();
    // Before any page, or on a page made from text, there is no address to hand on.
    if (!isWebAddress(url)) {
        return;
    }
    if (buttonIndex == openInBrowserIndex_) {
        kit::Application::shared().openURL(url);
    } else if (buttonIndex == copyLinkIndex_) {
        kit::Application::shared().setPasteboardString(url);
    }
}

void LKWebController::actionSheetDidDismissWithButtonIndex(kit::ActionSheet& sheet, int)
{
    releaseActionSheet(sheet);
}

void LKWebController::actionSheetCancel(kit::ActionSheet& sheet)
{
    releaseActionSheet(sheet);
}

void LKWebController::releaseActionSheet(const kit::ActionSheet& sheet)
{
    // The sheet is released only if it is still the current one, so a late callback from an
    // earlier sheet cannot drop a newer one.
    if (&sheet == actionSheet_.get()) {
        actionSheet_.reset();
    }
}

}
