/*
 * Shows the help page in a web view that fills the screen. The address is built anew and loaded at
 * each appearance. The navigation bar hides while the page shows and comes back, with the style
 * sheet's tint, when the page leaves.
 */
#include "core/HelpViewController.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TabBarItem.h"

namespace cq {

std::shared_ptr<HelpViewController> HelpViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    return std::make_shared<HelpViewController>();
}

HelpViewController::HelpViewController()
{
    setTitle(kit::localized("Help"));
    navigationItem().setTitle(kit::localized("Help"));
    tabBarItem()->setImage("tabHelp.png");
}

std::string HelpViewController::helpAddress()
{
    auto& hub = DataManager::sharedDataManager();
    // An edition's own page is used as it stands: its query is its own.
    if (const auto& own = hub.option("CQ_HELP_URL"); own.isString() && !own.string().empty()) {
        return own.string();
    }
    const auto& bundle = kit::Bundle::main();
    // Only the branded edition sends its forum id; otherwise the forum is "0".
    const std::string forum = cqIsBranded ? hub.option("CQ_BRANDED_FORUM_ID").stringValue() : std::string("0");
    // The values come from options and the system; each is escaped so that
    // none can add to or end the query.
    return kit::format("%@/help/?b=%@&bs=%@&bv=%@&l=%@",
        { kit::arg(BuildSettings::current().centralURL), kit::arg(kit::escapeQueryComponent(forum)),
            kit::arg(kit::escapeQueryComponent(bundle.shortVersion())),
            kit::arg(kit::escapeQueryComponent(bundle.bundleVersion())),
            kit::arg(kit::escapeQueryComponent(kit::Device::current().localeIdentifier)) });
}

void HelpViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The web view starts at the view's frame; viewDidAppear and rotation resize it.
    webView_ = std::make_shared<kit::WebView>(view()->frame());
    view()->addSubview(webView_);
}

void HelpViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(true, animated);
    }
    webView_->loadRequest(helpAddress());
}

void HelpViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // After the view appears, the web view is resized to the view's bounds.
    webView_->setFrame(view()->bounds());
}

void HelpViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (auto nav = navigationController()) {
        // The bar belongs to the whole stack, so it is shown again for the next screen, and its
        // tint is reset from the style sheet.
        nav->setNavigationBarHidden(false, animated);
        nav->setTintColor(kit::StyleSheet::global()->navigationBarTintColor());
    }
}

bool HelpViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    // Rotation follows the orientations that the shared data manager allows.
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void HelpViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    ViewController::didRotateFromInterfaceOrientation(from);
    // After each rotation, the web view takes the view's frame.
    webView_->setFrame(view()->frame());
}

}
