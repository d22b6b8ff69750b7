/*
 * Runs the sign-in form, either pushed as a tab screen or shown modally. The constructor builds a
 * reply handler from handling(), whose callbacks route the forum's answer back to this screen.
 * doLogin() checks both fields, builds the login request and sends it through that handler.
 * requestSucceeded() then saves the credentials, marks the user signed in and leaves. The progress
 * overlay, the bar buttons added while editing and the failure alert's tag link these steps, and
 * dismissModal() or leave() ends the form according to how it was shown.
 */
#include "core/LoginViewController.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/SignInRefresh.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/Window.h"

namespace cq {

std::shared_ptr<LoginViewController> LoginViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    // The pushed form, opened by route; the route's arguments are not used.
    return std::make_shared<LoginViewController>(false);
}

std::shared_ptr<LoginViewController> LoginViewController::initModalLogin(const kit::Value&)
{
    // The modal form; its argument is not used.
    return std::make_shared<LoginViewController>(true);
}

LoginViewController::LoginViewController(bool modal)
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , isModal_(modal)
    , replies_(handling())
{
    setTitle(kit::localized("Login"));
    setVariableHeightRows(true);
    if (!isModal_) {
        tabBarItem()->setImage("tabLogin.png");
        setAutoresizesForKeyboard(true);
        // Until this form succeeds, the user counts as signed out.
        DataManager::sharedDataManager().setLoggedIn(false);
    }
}

// The reply handler goes with the screen and cancels a running sign-in; the
// screen observes no notifications.
LoginViewController::~LoginViewController() = default;

ReplyHandler::Handling LoginViewController::handling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        // Only replies to requests in login mode count as an answer to a sign-in.
        if (request.mode() == kLoginMode) {
            requestSucceeded(reply);
        }
    };
    h.hideLoading = [this] { hideProgress(); };
    // The plug-in said nothing usable: the form has nothing more to offer.
    h.afterParseErrorAlert = [this](CQFormDataRequest&) { leave(); };
    // Refused credentials: the user retypes, starting with the name, once the
    // handler's "Error" alert goes away.
    h.afterErrorAlert = [this](CQFormDataRequest&, const kit::Value&) {
        // The handler's own alert is taken from the window and tagged, so its button press reaches
        // alertViewClickedButtonAtIndex just as showFailure's alert does.
        if (auto alert = kit::Window::shared()->topAlert()) {
            alert->setTag(kFailureAlertTag);
            alert->setDelegate(self());
        }
    };
    return h;
}

std::shared_ptr<LoginViewController> LoginViewController::self()
{
    return std::static_pointer_cast<LoginViewController>(selfController());
}

std::shared_ptr<kit::TextField> LoginViewController::makeField(std::string placeholder)
{
    auto field = std::make_shared<kit::TextField>();
    field->setPlaceholder(std::move(placeholder));
    field->setAutocapitalization(kit::TextField::Capitalization::None);
    field->setAutocorrection(false);
    field->setFont(kit::StyleSheet::global()->font());
    field->setReturnKeyType(kit::TextField::ReturnKey::Go);
    field->setDelegate(self());
    return field;
}

void LoginViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto& hub = DataManager::sharedDataManager();
    std::string placeholder = kit::localized("User Name");
    // A configured option replaces the localized placeholder.
    if (hub.hasOption("CQ_LOGIN_USERNAME_FIELD_TEXT")) {
        placeholder = hub.option("CQ_LOGIN_USERNAME_FIELD_TEXT").stringValue();
    }
    username_ = makeField(std::move(placeholder));
    password_ = makeField(kit::localized("Password"));
    password_->setSecure(true);

    // doLogin and hideProgress use this overlay, so it is made together with the fields.
    hud_ = kit::ProgressOverlay::over(view());
}

void LoginViewController::updateDataSource()
{
    // The two fields are wrapped in a new data source each time the screen appears.
    setDataSource(kit::TableListDataSource::make({ username_, password_ }));
    tableView()->setSeparatorColor(kit::Color::white(0.9, 1));
}

void LoginViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    updateDataSource();
}

void LoginViewController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    fitOverlay();
    // Focus goes to the name field only while signed out, so returning after a sign-in does not
    // raise the keyboard.
    if (!DataManager::sharedDataManager().loggedIn()) {
        username_->becomeFirstResponder();
    }
}

bool LoginViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void LoginViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    TableViewController::didRotateFromInterfaceOrientation(from);
    fitOverlay();
}

// The overlay covers the whole screen, bars included, so nothing can be
// pressed while a sign-in runs.
void LoginViewController::fitOverlay()
{
    if (hud_) {
        const auto size = kit::Device::current().screenSize();
        hud_->setFrame({ 0, 0, size.width, size.height });
    }
}

// Editing

bool LoginViewController::textFieldShouldBeginEditing(kit::TextField& field)
{
    // Example: starting on the password with a name already typed shows Go; with the name still
    // empty it shows Next.
    const auto& other = &field == username_.get() ? password_ : username_;
    const bool otherFilled = other && !other->text().empty();
    field.setReturnKeyType(otherFilled ? kit::TextField::ReturnKey::Go : kit::TextField::ReturnKey::Next);
    return true;
}

void LoginViewController::textFieldDidBeginEditing(kit::TextField&)
{
    // Cancel and Login appear when editing begins, and stay until removeBarButtons takes them
    // away.
    auto cancel = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Cancel);
    cancel->setTarget(self(), &LoginViewController::cancelPressed);
    navigationItem().setRightBarButtonItem(cancel, true);

    auto login = kit::BarButtonItem::withTitle(kit::localized("Login"), kit::BarButtonItem::Style::Done);
    login->setTarget(self(), &LoginViewController::doLogin);
    navigationItem().setLeftBarButtonItem(login, true);
}

bool LoginViewController::textFieldShouldReturn(kit::TextField&)
{
    if (!username_->text().empty() && !password_->text().empty()) {
        doLogin();
    } else if (username_->text().empty()) {
        username_->becomeFirstResponder();
    } else {
        password_->becomeFirstResponder();
    }
    // The press is handled here in every case, so false is answered.
    return false;
}

void LoginViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int)
{
    if (alert.tag() == kFailureAlertTag && username_) {
        username_->becomeFirstResponder();
    }
}

// Signing in

void LoginViewController::doLogin()
{
    auto& hub = DataManager::sharedDataManager();
    // view() loads the view so the fields exist before their text is read.
    view();
    if (username_->text().empty()) {
        std::string message = kit::localized("You must enter your user name to login.");
        if (hub.hasOption("CQ_LOGIN_USERNAME_ERROR_TEXT")) {
            message = hub.option("CQ_LOGIN_USERNAME_ERROR_TEXT").stringValue();
        }
        kit::AlertView::make(kit::localized("Error"), message, {}, kit::localized("OK"))->show();
        return;
    }
    if (password_->text().empty()) {
        kit::AlertView::make(kit::localized("Error"), kit::localized("You must enter your password to login."), {},
            kit::localized("OK"))
            ->show();
        return;
    }

    // Without an address the request refuses to go and fails like any other.
    const auto base = hub.forumRequestURL();
    auto request = CQFormDataRequest::requestWithURL(base ? *base + "/colloquo/request.php" : std::string());
    request->setMode(kLoginMode);
    request->setPostValue("cmd", "login");
    request->setPostValue("username", username_->text());
    request->setPostValue("password", password_->text());
    // Branded builds send the device token and the cq_b flag when they have a token. Other builds
    // send the push user name while push is being tried.
    if (cqIsBranded && !hub.deviceToken().empty()) {
        request->setPostValue("token", hub.deviceToken());
        request->setPostValue("cq_b", 1);
    } else if (!cqIsBranded && hub.tryingToUsePush()) {
        request->setPostValue("cq_username", hub.pushUserName());
    }
    // One sign-in at a time: a press while one is out is refused.
    if (!replies_.sendCommand(ReplyHandler::signInCommand(), std::move(request)))
        return;
    // The credentials sent are kept, so requestSucceeded saves exactly these even if the fields
    // change meanwhile.
    sentUsername_ = username_->text();
    sentPassword_ = password_->text();
    hud_->setText(kit::localized("Logging in..."));
    hud_->show(true);
    // The keyboard goes away while the overlay covers the screen.
    resignFields();
}

void LoginViewController::hideProgress()
{
    // Clears the table's own loading state as well as hiding the overlay.
    showLoading(false);
    if (hud_) {
        hud_->hide(true);
    }
}

void LoginViewController::showFailure(const std::string& message)
{
    auto alert = kit::AlertView::make(kit::localized("Error"), message, self(), kit::localized("OK"));
    alert->setTag(kFailureAlertTag);
    alert->show();
}

void LoginViewController::requestSucceeded(const kit::Value& reply)
{
    // Leaving may release this screen; it stays until the reply is done.
    const auto keep = self();
    auto& hub = DataManager::sharedDataManager();
    const kit::Value& data = reply["data"];

    // "success" only says the plug-in answered; without "authenticated" the
    // credentials were not accepted, and the user must be told so.
    if (data["authenticated"].intValue() == 0) {
        const std::string message = reply["message"].stringValue();
        // A reply without a message falls back to the localized text.
        showFailure(message.empty() ? kit::localized("The user name or password was not accepted.") : message);
        return;
    }

    if (cqIsBranded && !hub.deviceToken().empty()) {
        // The push token is registered only after the credentials were accepted.
        hub.setPushToken();
    }
    // Credentials are saved only when a current forum is known.
    if (const auto forumID = hub.currentForumID()) {
        hub.saveCredentials(*forumID, sentUsername_, sentPassword_);
    }
    // The kept password is cleared once saved; the kept name stays.
    sentPassword_.clear();
    hub.setLoggedIn(true);
    if (data.has("username")) {
        hub.setLoggedInUsername(data["username"].stringValue());
    }

    if (isModal_) {
        // The modal form leaves through dismissModal without clearing its fields or popping
        // anything.
        dismissModal();
        return;
    }
    username_->setText({});
    password_->setText({});
    removeBarButtons();
    // The refresh is posted before the pop, so other screens reload for the signed-in user.
    SignInRefresh::post();
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

// Leaving

void LoginViewController::removeBarButtons()
{
    navigationItem().setRightBarButtonItem(nullptr, true);
    navigationItem().setLeftBarButtonItem(nullptr, true);
}

void LoginViewController::resignFields()
{
    if (username_) {
        username_->resignFirstResponder();
    }
    if (password_) {
        password_->resignFirstResponder();
    }
}

void LoginViewController::dismissModal()
{
    // Keeps the screen alive while it is dismissed and the notice is posted.
    const auto keep = self();
    resignFields();
    dismissModalViewController(true);
    // Posted after the dismissal starts, for whatever waits on the modal form to go away.
    kit::NotificationCenter::defaultCenter().post("modalLoginDisappeared");
}

void LoginViewController::leave()
{
    // Popping the root of the modal form's own navigation would do nothing
    // and leave the shell waiting for the form to go away.
    if (isModal_) {
        dismissModal();
        return;
    }
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

void LoginViewController::cancelPressed()
{
    if (isModal_) {
        dismissModal();
        return;
    }
    // The screen is kept alive while it pops itself off the navigation stack.
    const auto keep = self();
    resignFields();
    removeBarButtons();
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

}
