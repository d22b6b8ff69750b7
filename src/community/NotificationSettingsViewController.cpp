/*
 * The push account screen: it checks, signs in to, creates and signs out of the account at the
 * central service, and keeps the table in step with the push state held by DataManager. Every
 * request goes through one ReplyHandler, whose success callback picks the follow-up by the
 * request's mode and whose error callbacks end in updateTable, so each answer rebuilds the
 * sections from that state. Sign-in, creation and sign-out share a single command, so only one of
 * them runs at a time. The text fields and the switch are made in viewDidLoad, which is why
 * updateTable and doLogin call view() first. After a successful sign-in or sign-out, the branded
 * edition also sends an unwatched request to the open forum.
 */
#include "community/NotificationSettingsViewController.h"

#include "community/NotificationTableDelegate.h"
#include "core/BuildSettings.h"
#include "core/ButtonTableItem.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/NotificationTableDataSource.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableCaptionItem.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableLongTextItem.h"

namespace cq {

namespace {

const char* const kVerifiedText
    = "You are currently logged into the Colloquo push notification service with the user name below.  If you wish to "
      "temporarily stop receiving push notifications, you can log out.";
// Ends in "visit " on purpose: updateTable appends the service's URL and " and log in there." to
// it.
const char* const kUnverifiedText
    = "You are currently logged into the Colloquo push notification service with the user name below, however you have "
      "not activated your account yet.  You will not get push updates from your favorite forums until you activate your "
      "account.  Check your e-mail for the verification message, or visit ";
const char* const kSignedOutText
    = "The push notification service is completely FREE. To start using the Colloquo push notification service, you will "
      "need to sign in with your Colloquo push user name and password.  If you need to create an account, choose "
      "\"Create Account\" and fill out the required information.";
const char* const kCreatedText
    = "Your account was created successfully.  An e-mail has been sent to the address you specified.  To activate your "
      "account, please follow the link in the e-mail.  You will be logged in, but you will not receive notifications "
      "until you verify your e-mail address.";

// The push account's sign-in, creation and sign-out are one command.
const ReplyHandler::Command kAccountCommand { "push", "push account" };

// The rows of the sign-in section.
constexpr int kFormSection = 1;
// The form's rows are user name (0), password (1), e-mail (2, only while creating), then the
// switch and the button; this must match the order updateTable builds.
constexpr int kEmailRow = 2;

void alert(const std::string& title, const std::string& message)
{
    // No other buttons, so the alert has only a localized OK to close it.
    kit::AlertView::make(title, message, {}, kit::localized("OK"))->show();
}

bool filled(const std::shared_ptr<kit::TextField>& field)
{
    // A null field counts as empty, which covers the time before viewDidLoad has made the fields.
    return field && !field->text().empty();
}

}

// The URL and query are ignored: the screen has no parameters.
std::shared_ptr<NotificationSettingsViewController> NotificationSettingsViewController::initWithNavigatorURL(
    const std::string&, const kit::Value&)
{
    return std::make_shared<NotificationSettingsViewController>();
}

NotificationSettingsViewController::NotificationSettingsViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , replies_(handling())
{
    // The branded edition gets a shorter tab title, its own tab image and a longer navigation
    // title.
    if (cqIsBranded) {
        setTitle(kit::localized("Push"));
        navigationItem().setTitle(kit::localized("Push Settings"));
        tabBarItem()->setImage("tabPush.png");
    } else {
        setTitle(kit::localized("Notification Settings"));
    }
    // The long explanation rows need heights that fit their text, and the keyboard must not cover
    // the form.
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
}

// The reply handler goes with the screen and cancels what still runs.
NotificationSettingsViewController::~NotificationSettingsViewController() = default;

std::shared_ptr<NotificationSettingsViewController> NotificationSettingsViewController::self()
{
    return std::static_pointer_cast<NotificationSettingsViewController>(selfController());
}

ReplyHandler::Handling NotificationSettingsViewController::handling()
{
    ReplyHandler::Handling h;
    // Dispatches on the mode set when the request was sent; a reply with any other mode is
    // dropped.
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        switch (request.mode()) {
        case kStatusMode:
            statusAnswered(reply);
            break;
        case kLogoutMode:
            loggedOut(true);
            break;
        case kLoginMode:
            loggedIn(reply);
            break;
        default:
            break;
        }
    };
    h.hideLoading = [this] { showLoading(false); };
    // The service gives no reason we could rely on, so every refusal forgets
    // the pair: kept, a changed password would be sent again on every check
    // and badge report. A refused sign-out still ends push here, or Logout
    // would send the same pair and be refused for ever. A reply that never
    // came or did not read says nothing about the pair and keeps it.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) {
        if (request.mode() == kLogoutMode) {
            loggedOut(false);
            return;
        }
        DataManager::sharedDataManager().logoutPush();
        updateTable();
    };
    // The screen is shared: without an answer it still shows what the
    // kept pair stands for, not the layout of its last visit.
    h.afterParseErrorAlert = [this](CQFormDataRequest&) { updateTable(); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest&, const kit::HttpError&) { updateTable(); };
    return h;
}

std::shared_ptr<kit::TableViewDelegate> NotificationSettingsViewController::createDelegate()
{
    // The delegate keeps the table controller that selfController() gives, cast to its base type.
    return std::make_shared<NotificationTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void NotificationSettingsViewController::showLoading(bool show)
{
    // A null loading view removes the bezel.
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::BlackBezel, kit::localized("Loading..."))
                        : nullptr);
}

std::shared_ptr<kit::TextField> NotificationSettingsViewController::makeField(std::string placeholder)
{
    auto field = std::make_shared<kit::TextField>();
    field->setPlaceholder(std::move(placeholder));
    field->setFont(kit::StyleSheet::global()->font());
    field->setAutocapitalization(kit::TextField::Capitalization::None);
    field->setAutocorrection(false);
    field->setClearButtonMode(kit::TextField::ClearButton::WhileEditing);
    // Makes this screen the delegate, so the return-key handling below gets each field's events;
    // this needs selfController() to be available.
    field->setDelegate(self());
    return field;
}

void NotificationSettingsViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    username_ = makeField(kit::localized("User Name"));
    password_ = makeField(kit::localized("Password"));
    password_->setSecure(true);
    email_ = makeField(kit::localized("E-Mail Address"));
    email_->setKeyboardType(kit::TextField::Keyboard::Email);
    create_ = std::make_shared<kit::Switch>();
    // Flipping the switch only adds or removes the e-mail row and relabels the button; nothing is
    // sent.
    create_->addTarget(self(), &NotificationSettingsViewController::createSwitched, kit::ControlEvent::ValueChanged);
}

void NotificationSettingsViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    auto& hub = DataManager::sharedDataManager();
    // Without stored push credentials there is nothing to check; the signed-out form is shown
    // straight away.
    if (!hub.usingPush()) {
        updateTable();
        return;
    }
    showLoading(true);
    // The stored pair is checked against the service, and the reply is passed to statusAnswered by
    // its mode.
    replies_.sendList("status", BuildSettings::current().centralRequestURL(), kStatusMode,
        { { "cmd", "getpush" }, { "username", hub.pushUserName() }, { "password", hub.pushPassword() } });
}

bool NotificationSettingsViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void NotificationSettingsViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    // The table is reloaded so its variable-height rows are laid out again after the turn.
    reload();
}

bool NotificationSettingsViewController::creating() const
{
    // False until viewDidLoad has made the switch.
    return create_ && create_->isOn();
}

// The table

void NotificationSettingsViewController::updateTable()
{
    // Forces the view to load, so the fields and the switch exist before they go into the form.
    view();
    auto& hub = DataManager::sharedDataManager();
    std::vector<NotificationTableDataSource::Section> items;
    if (hub.usingPush()) {
        // A verified account gets the short text; an unverified one gets the longer text plus the
        // service's URL with "/?p=push" appended.
        const std::string text = hub.pushVerified()
            ? kit::localized(kVerifiedText)
            : kit::localized(kUnverifiedText) + BuildSettings::current().centralURL + "/?p=push" + kit::localized(" and log in there.");
        items.push_back({ kit::TableLongTextItem::make(text),
            kit::TableCaptionItem::make(hub.pushUserName(), kit::localized("User Name:")) });
        auto logout = ButtonTableItem::itemCenterButtonText(&NotificationSettingsViewController::doLogout, self(), kit::localized("Logout"));
        logout->setGray(false);
        items.push_back({ logout });
        // With no button kept, createSwitched returns early while the account is signed in.
        loginButton_.reset();
    } else {
        items.push_back({ kit::TableLongTextItem::make(kit::localized(kSignedOutText)) });
        loginButton_ = ButtonTableItem::itemCenterButtonText(&NotificationSettingsViewController::doLogin, self(),
            creating() ? kit::localized("Create Account") : kit::localized("Login"));
        loginButton_->setGray(false);
        // Same row order as kEmailRow assumes; the e-mail row is present only while the switch is
        // on.
        NotificationTableDataSource::Section form { username_, password_ };
        if (creating())
            form.push_back(email_);
        form.push_back(kit::TableControlItem::make(kit::localized("Create Account"), create_));
        form.push_back(loginButton_);
        items.push_back(std::move(form));
        // Pads the signed-out table to five sections, the last three of them empty; the signed-in
        // table keeps its two.
        items.resize(5);
    }
    // One empty title per section.
    std::vector<std::string> titles(items.size());
    setDataSource(NotificationTableDataSource::initWithItems(std::move(items), std::move(titles)));
}

void NotificationSettingsViewController::createSwitched()
{
    auto sections = std::dynamic_pointer_cast<NotificationTableDataSource>(dataSource());
    // Returns when the table is not the signed-out form built by updateTable.
    if (!sections || !loginButton_ || sections->items().size() <= kFormSection)
        return;
    auto& form = sections->items()[kFormSection];
    // The e-mail row counts as shown only when the field itself sits at row 2.
    const bool shown = form.size() > kEmailRow && form[kEmailRow] == email_;
    auto table = tableView();
    table->beginUpdates();
    // The model is changed before the matching insert or delete call, so the row counts agree when
    // endUpdates runs.
    if (creating() && !shown) {
        form.insert(form.begin() + kEmailRow, email_);
        table->insertRowsAtIndexPaths({ kit::IndexPath { kFormSection, kEmailRow } }, kit::TableViewRowAnimation::Top);
    } else if (!creating() && shown) {
        form.erase(form.begin() + kEmailRow);
        table->deleteRowsAtIndexPaths({ kit::IndexPath { kFormSection, kEmailRow } }, kit::TableViewRowAnimation::Bottom);
    }
    loginButton_->setCButtonText(creating() ? kit::localized("Create Account") : kit::localized("Login"));
    // The button is always the last row: 5 rows with the e-mail row gives row 4, and 4 rows
    // without it gives row 3.
    const int buttonRow = static_cast<int>(form.size()) - 1;
    table->reloadRowsAtIndexPaths({ kit::IndexPath { kFormSection, buttonRow } }, kit::TableViewRowAnimation::Fade);
    table->endUpdates();
}

// Editing

void NotificationSettingsViewController::resignTextFields()
{
    // Skips fields that have not been made yet.
    for (const auto& field : { username_, password_, email_ })
        if (field)
            field->resignFirstResponder();
}

bool NotificationSettingsViewController::textFieldShouldBeginEditing(kit::TextField& field)
{
    // While not creating, the e-mail row does not count. Example: creating, user name and password
    // filled, e-mail empty: editing the e-mail field gets Go, while editing the user name gets
    // Next.
    const bool emailDone = !creating() || filled(email_);
    bool last = false;
    if (&field == username_.get())
        last = filled(password_) && emailDone;
    else if (&field == password_.get())
        last = filled(username_) && emailDone;
    else if (&field == email_.get())
        last = filled(username_) && filled(password_);
    field.setReturnKeyType(last ? kit::TextField::ReturnKey::Go : kit::TextField::ReturnKey::Next);
    return true;
}

bool NotificationSettingsViewController::textFieldShouldReturn(kit::TextField&)
{
    // Sends once every required field is filled; otherwise focus moves to the first empty one. The
    // last branch is reached only while creating with the e-mail empty. Always answers false.
    if (filled(username_) && filled(password_) && (!creating() || filled(email_))) {
        resignTextFields();
        doLogin();
    } else if (!filled(username_)) {
        username_->becomeFirstResponder();
    } else if (!filled(password_)) {
        password_->becomeFirstResponder();
    } else {
        email_->becomeFirstResponder();
    }
    return false;
}

// Requests

void NotificationSettingsViewController::doLogin()
{
    // Makes sure the fields exist before they are read, for the case where this is called before
    // the view has loaded.
    view();
    const bool create = creating();
    const auto error = kit::localized("Error");
    if (!filled(username_)) {
        // Each missing field gets its own message, worded for creating or for signing in.
        alert(error, kit::localized(create ? "You must enter a user name to create an account." : "You must enter your user name to login."));
        return;
    }
    if (!filled(password_)) {
        alert(error, kit::localized(create ? "You must enter a password to create an account." : "You must enter your password to login."));
        return;
    }
    if (create && !filled(email_)) {
        alert(error, kit::localized("You must enter your e-mail address to create an account."));
        return;
    }
    auto request = CQFormDataRequest::requestWithURL(BuildSettings::current().centralRequestURL());
    request->setMode(kLoginMode);
    request->setPostValue("cmd", "push");
    request->setPostValue("username", username_->text());
    request->setPostValue("password", password_->text());
    if (create) {
        request->setPostValue("email", email_->text());
        // The e-mail and the create flag go only with a creation; a plain sign-in sends the name,
        // password, device token and active=1.
        request->setPostValue("create", 1);
    }
    request->setPostValue("token", DataManager::sharedDataManager().deviceToken());
    request->setPostValue("active", 1);
    // One sign-in, creation or sign-out of the account at a time: a press
    // while one is out is refused, not sent again, since the service may
    // already have done the first (an account created) and would refuse a
    // second ("That user name is already taken.").
    if (replies_.sendCommand(kAccountCommand, std::move(request)))
        showLoading(true);
}

void NotificationSettingsViewController::doLogout()
{
    auto& hub = DataManager::sharedDataManager();
    // Sign-out sends the stored pair, not the form's text, with active set to 0.
    if (replies_.sendCommand(kAccountCommand, BuildSettings::current().centralRequestURL(), kLogoutMode,
            { { "cmd", "push" }, { "username", hub.pushUserName() }, { "password", hub.pushPassword() }, { "active", 0 } }))
        showLoading(true);
}

void NotificationSettingsViewController::statusAnswered(const kit::Value& reply)
{
    auto& hub = DataManager::sharedDataManager();
    // A missing "data" in the reply forgets the stored pair; otherwise only the verified flag is
    // updated from it.
    const kit::Value& data = reply["data"];
    // No account behind the stored pair any more.
    if (data.isNil())
        hub.logoutPush();
    else
        hub.setPushVerified(data["verified"].boolValue());
    updateTable();
}

void NotificationSettingsViewController::loggedOut(bool serviceAgreed)
{
    auto& hub = DataManager::sharedDataManager();
    // The forum stops pushing only once the service has let the account go.
    if (serviceAgreed && cqIsBranded && hub.loggedIn())
        tellForum({ "remove_cq_user", "" }, { { "cmd", "remove_cq_user" }, { "cq_username", hub.pushUserName() } });
    // The pair is forgotten locally whether or not the service agreed.
    hub.logoutPush();
    updateTable();
}

void NotificationSettingsViewController::loggedIn(const kit::Value& reply)
{
    auto& hub = DataManager::sharedDataManager();
    const kit::Value& data = reply["data"];
    hub.setPushVerified(data["verified"].boolValue());
    // Stores the user name the service sent back together with the password as typed.
    const bool stored = hub.savePushCredentials(data["username"].stringValue(), password_->text());
    hub.initPushWithToken(hub.deviceToken());
    // A newly created account is always treated as unverified, whatever the reply said, until its
    // e-mail is confirmed.
    if (creating()) {
        hub.setPushVerified(false);
        alert({}, kit::localized(kCreatedText));
    }
    updateTable();
    // The forum is told only when the push pair was stored, in the branded edition, and while
    // signed in to a forum.
    if (!stored || !cqIsBranded || !hub.loggedIn())
        return;
    // Only a pair that both keychain reads gave back signs in again.
    if (auto credentials = hub.credentialsForCurrentForum()) {
        tellForum({ "login", "forum account" },
            { { "cmd", "login" }, { "username", credentials->username }, { "password", credentials->password },
            { "cq_username", hub.pushUserName() }, { "cq_b", 1 } });
    }
}

void NotificationSettingsViewController::tellForum(ReplyHandler::Command command,
    std::initializer_list<std::pair<std::string, kit::Value>> fields)
{
    const auto base = DataManager::sharedDataManager().forumRequestURL();
    // Without an open forum there is nowhere to send, and nothing is sent.
    if (!base)
        return;
    auto request = CQFormDataRequest::requestWithURL(*base + "/colloquo/request.php");
    for (const auto& [key, value] : fields)
        request->setPostValue(key, value);
    if (command.target.empty())
        command.target = *base;
    // Nobody reads the reply, but a sign-in of the shell or the login form
    // may be out: the forum takes one sign-in at a time.
    ReplyHandler::sendUnwatched(std::move(command), std::move(request));
}

}
