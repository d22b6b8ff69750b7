/*
 * Runs registration as two requests through one ReplyHandler. loadView sends the form request,
 * tagged kFormDataMode; its reply says whether a birthday is wanted and carries the rules.
 * updateTableWithData then builds the fields, the rules row, the agree switch and the Register
 * button. registerPressed checks the fields on the device, posts a kRegisterMode request under
 * kRegistrationCommand and disables the button. requestSucceeded tells the two replies apart by
 * mode, failures enable the button again, and the success alert pops the form when dismissed.
 */
#include "community/RegisterTableViewController.h"

#include "community/BirthdayText.h"
#include "community/RegisterTableViewDataSource.h"
#include "community/RegisterTableViewDelegate.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/Toolbar.h"

namespace cq {

namespace {

// One registration at a time, whatever its fields.
const ReplyHandler::Command kRegistrationCommand { "register", "new account" };

}

// The URL and query are ignored, so every open starts a new, empty form.
std::shared_ptr<RegisterTableViewController> RegisterTableViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    return std::make_shared<RegisterTableViewController>();
}

RegisterTableViewController::RegisterTableViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , replies_(handling())
{
    setTitle(kit::localized("Register"));
    setVariableHeightRows(true);
}

std::shared_ptr<RegisterTableViewController> RegisterTableViewController::self()
{
    // This is the controller's own shared pointer, used wherever a field, picker or button needs
    // it as delegate or target.
    return std::static_pointer_cast<RegisterTableViewController>(selfController());
}

ReplyHandler::Handling RegisterTableViewController::handling()
{
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { requestSucceeded(request, reply); };
    h.hideLoading = [this] { showLoading(false); };
    h.storesAds = true;
    // A registration that did not go through may be tried again.
    h.afterErrorAlert = [this](CQFormDataRequest&, const kit::Value&) { enableRegister(true); };
    h.afterParseErrorAlert = [this](CQFormDataRequest&) { enableRegister(true); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest&, const kit::HttpError&) { enableRegister(true); };
    return h;
}

std::shared_ptr<kit::TableViewDelegate> RegisterTableViewController::createDelegate()
{
    return std::make_shared<RegisterTableViewDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void RegisterTableViewController::loadView()
{
    kit::TableViewController::loadView();
    // The form request goes out while the view is being made.
    reloadPressed();
}

void RegisterTableViewController::reloadPressed()
{
    auto base = DataManager::sharedDataManager().forumRequestURL();
    // requestSucceeded always stores an object in data_, so after one form reply nothing is sent
    // again and a pull keeps whatever was typed.
    if (!base || data_.isObject())
        return;
    // kFormDataMode is what lets requestSucceeded recognise this reply as the form data.
    replies_.sendList("form", *base + "/colloquo/request.php", kFormDataMode, { { "cmd", "register" } });
}

bool RegisterTableViewController::isLoadingList() const
{
    return replies_.isLoading("form");
}

bool RegisterTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

std::shared_ptr<kit::TextField> RegisterTableViewController::makeField(std::string placeholder, kit::TextField::ReturnKey returnKey)
{
    auto field = std::make_shared<kit::TextField>();
    field->setPlaceholder(std::move(placeholder));
    field->setFont(kit::StyleSheet::global()->font());
    // Making the controller the delegate lets textFieldShouldReturn move focus from field to
    // field.
    field->setDelegate(self());
    field->setAutocapitalization(kit::TextField::Capitalization::None);
    field->setAutocorrection(false);
    field->setClearButtonMode(kit::TextField::ClearButton::WhileEditing);
    field->setReturnKeyType(returnKey);
    return field;
}

void RegisterTableViewController::makeBirthdayField()
{
    birthday_ = std::make_shared<kit::TextField>();
    birthday_->setFont(kit::StyleSheet::global()->font());
    birthday_->setKeyboardType(kit::TextField::Keyboard::NumbersAndPunctuation);
    birthday_->setReturnKeyType(kit::TextField::ReturnKey::Done);
    // Without custom input views, the birthday is typed as MM/DD/YYYY text and this controller is
    // its delegate. With a picker, no delegate is set, and the picker's value changes write the
    // text instead.
    if (!kit::Device::current().customInputViews) {
        birthday_->setPlaceholder(kit::localized("Birthday (Format: MM/DD/YYYY)"));
        birthday_->setDelegate(self());
        return;
    }
    birthday_->setPlaceholder(kit::localized("Birthday"));
    birthdayPicker_ = std::make_shared<kit::DatePicker>();
    birthdayPicker_->setMode(kit::DatePicker::Mode::Date);
    birthdayPicker_->addTarget(self(), &RegisterTableViewController::birthdayChanged, kit::ControlEvent::ValueChanged);
    birthday_->setInputView(birthdayPicker_);

    // The toolbar's Done button closes the picker by resigning the birthday field.
    auto bar = std::make_shared<kit::Toolbar>();
    bar->setBarStyle(kit::Toolbar::BarStyle::BlackTranslucent);
    bar->setTintColor(std::nullopt);
    auto done = kit::BarButtonItem::withTitle("Done", kit::BarButtonItem::Style::Bordered);
    done->setTarget(self(), &RegisterTableViewController::birthdayDoneClicked);
    bar->setItems({ done });
    birthday_->setInputAccessoryView(std::move(bar));
}

void RegisterTableViewController::updateTableWithData()
{
    auto registerButton = kit::BarButtonItem::withTitle(kit::localized("Register"), kit::BarButtonItem::Style::Bordered);
    registerButton->setTarget(self(), &RegisterTableViewController::registerPressed);
    navigationItem().setRightBarButtonItem(registerButton);

    // Each call makes new fields, dropping any text held in earlier ones.
    username_ = makeField(kit::localized("User Name"), kit::TextField::ReturnKey::Next);
    password_ = makeField(kit::localized("Password"), kit::TextField::ReturnKey::Next);
    password_->setSecure(true);
    passwordConfirm_ = makeField(kit::localized("Confirm Password"), kit::TextField::ReturnKey::Next);
    passwordConfirm_->setSecure(true);
    email_ = makeField(kit::localized("Email Address"), kit::TextField::ReturnKey::Done);
    email_->setKeyboardType(kit::TextField::Keyboard::Email);

    // This order matches the Next-key chain in textFieldShouldReturn.
    kit::TableSectionedDataSource::Section details { username_, password_, passwordConfirm_, email_ };
    // The birthday row is added only when the form reply's "birthday" is true.
    if (data_["birthday"].boolValue()) {
        makeBirthdayField();
        details.push_back(birthday_);
    }

    auto rules = kit::TableTextItem::make(kit::localized("Forum Rules"));
    // The rules row holds only a weak reference, so the table's items do not keep the controller
    // alive; a tap after the controller is gone does nothing.
    std::weak_ptr<RegisterTableViewController> weak = self();
    rules->setTarget(weak, [weak](kit::TableItem&) {
        if (auto form = weak.lock())
            form->forumRulesPressed();
    });
    agree_ = std::make_shared<kit::Switch>();
    // The switch starts off, so the user must turn it on before registerPressed will send
    // anything.
    agree_->setOn(false);

    auto source = std::make_shared<RegisterTableViewDataSource>();
    source->addSection("Login Details", std::move(details));
    source->addSection(kit::localized("Forum Rules"),
        { rules, kit::TableControlItem::make(kit::localized("Agree To The Rules"), agree_) });
    setDataSource(std::move(source));
    tableView()->setSeparatorColor(kit::Color::white(0.9, 1));
}

// ---- Fields -------------------------------------------------------------------

bool RegisterTableViewController::textFieldShouldReturn(kit::TextField& field)
{
    // Focus moves from user name to password to confirmation to email. Email, and a typed
    // birthday, close the keyboard instead.
    if (&field == username_.get())
        password_->becomeFirstResponder();
    else if (&field == password_.get())
        passwordConfirm_->becomeFirstResponder();
    else if (&field == passwordConfirm_.get())
        email_->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

void RegisterTableViewController::birthdayChanged()
{
    if (birthday_ && birthdayPicker_)
        birthday_->setText(BirthdayText::format(birthdayPicker_->date(), kit::Device::current().timeZoneOffsetSeconds));
}

void RegisterTableViewController::birthdayDoneClicked()
{
    if (birthday_)
        birthday_->resignFirstResponder();
}

void RegisterTableViewController::endEditing()
{
    // Null fields are skipped: birthday_ is null when no birthday is asked for, and every field is
    // null before the form arrives.
    for (const auto& field : { username_, password_, passwordConfirm_, email_, birthday_ })
        if (field)
            field->resignFirstResponder();
}

void RegisterTableViewController::forumRulesPressed()
{
    // The rules page reads "rules" from this query; before any form data, an empty object gives an
    // empty page.
    kit::Navigator::global()->open("lk://registerRulesView", data_.isObject() ? data_ : kit::Value::object(), true);
}

// ---- Registering --------------------------------------------------------------

void RegisterTableViewController::showError(const std::string& message)
{
    // Error alerts have no delegate, so dismissing one never reaches the close-on-complete
    // handling.
    kit::AlertView::make(kit::localized("Error"), message, {}, kit::localized("OK"))->show();
}

bool RegisterTableViewController::stringLengthCheck(const std::shared_ptr<kit::TextField>& field, const std::string& fieldName)
{
    // A missing field fails silently, which also makes registerPressed stop quietly before the
    // form has loaded.
    if (!field)
        return false;
    // Only the check trims: "  " fails, while " bob " passes and is later sent untrimmed.
    if (!kit::trim(field->text(), kit::kWhitespace).empty())
        return true;
    showError(kit::format(kit::localized("You must enter a value for the %@ field."), { kit::arg(fieldName) }));
    return false;
}

void RegisterTableViewController::enableRegister(bool enabled)
{
    // The button is absent until the form data has built it.
    if (const auto& button = navigationItem().rightBarButtonItem())
        button->setEnabled(enabled);
}

void RegisterTableViewController::registerPressed()
{
    // One registration at a time: a second press would register twice.
    if (ReplyHandler::refusedWhileOut(kRegistrationCommand))
        return;
    endEditing();
    // The checks run in this order and stop at the first failure, so at most one alert shows.
    if (!stringLengthCheck(username_, kit::localized("User Name")) || !stringLengthCheck(password_, kit::localized("Password"))
        || !stringLengthCheck(passwordConfirm_, kit::localized("Confirm Password"))
        || !stringLengthCheck(email_, kit::localized("Email Address")))
        return;
    // The two passwords are compared exactly, without trimming.
    if (password_->text() != passwordConfirm_->text()) {
        showError(kit::localized("The passwords entered must match."));
        return;
    }
    auto& device = kit::Device::current();
    if (birthday_) {
        if (!stringLengthCheck(birthday_, kit::localized("Birthday")))
            return;
        // The date must parse and must fall before today, where today is taken in the device's
        // time zone.
        if (!BirthdayText::isValidBirthday(birthday_->text(), BirthdayText::today(device.timeZoneOffsetSeconds))) {
            showError(kit::format(kit::localized("The %@ field must hold a past date in the format MM/DD/YYYY."),
                { kit::arg(kit::localized("Birthday")) }));
            return;
        }
    }
    if (!agree_ || !agree_->isOn()) {
        showError(kit::localized("You must agree to the forum's rules and regulations."));
        return;
    }

    auto& hub = DataManager::sharedDataManager();
    auto base = hub.forumRequestURL();
    // Without a forum address it returns silently, and the button stays enabled.
    if (!base)
        return;
    auto request = CQFormDataRequest::requestWithURL(*base + "/colloquo/request.php");
    request->setMode(kRegisterMode);
    request->setPostValue("cmd", "register");
    request->setPostValue("username", username_->text());
    // vBulletin takes the password only as its digest.
    if (hub.isVB())
        request->setPostValue("password_md5", DataManager::md5(password_->text()));
    else
        request->setPostValue("password", password_->text());
    request->setPostValue("email", email_->text());
    // Integer division truncates toward zero: +19800 s gives 5 and -12600 s gives -3. The same
    // hour count is sent as both "timezone" and "timezoneoffset".
    const int hours = device.timeZoneOffsetSeconds / 3600;
    request->setPostValue("timezone", hours);
    request->setPostValue("timezoneoffset", hours);
    request->setPostValue("timezone_name", device.timeZoneName);
    if (birthday_)
        request->setPostValue("birthday", birthday_->text());
    // The button is disabled only when the handler accepts the request; the failure callbacks in
    // handling() enable it again.
    if (replies_.sendCommand(kRegistrationCommand, std::move(request)))
        enableRegister(false);
}

void RegisterTableViewController::requestSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    if (request.mode() == kFormDataMode) {
        // A reply without an object "data" still builds the form, with no birthday and no rules,
        // and it also ends further form requests.
        data_ = reply["data"].isObject() ? reply["data"] : kit::Value::object();
        updateTableWithData();
        return;
    }
    // Replies tagged with any other mode are ignored.
    if (request.mode() != kRegisterMode)
        return;
    // The reply's "emailverify" chooses whether the message says an activation email was sent.
    const std::string message = reply["data"]["emailverify"].boolValue()
        ? kit::localized("Thank you for registering with the forum.  An Email has been dispatched with instructions on how to activate your account.")
        : kit::localized("Thank you for registering with the forum - you can now log into your account.");
    // This alert has the controller as its delegate, and the tag marks it as the one whose
    // dismissal closes the form.
    auto alert = kit::AlertView::make(kit::localized("Complete"), message, self(), kit::localized("OK"));
    alert->setTag(kCompleteAlertTag);
    alert->show();
}

void RegisterTableViewController::alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int)
{
    // Any button closes the form, since the index is not checked.
    if (alert.tag() == kCompleteAlertTag)
        close();
}

void RegisterTableViewController::alertViewCancel(kit::AlertView& alert)
{
    // The registration went through however its alert went away.
    if (alert.tag() == kCompleteAlertTag)
        close();
}

void RegisterTableViewController::close()
{
    // The form closes only when it sits in a navigation controller; otherwise nothing happens.
    if (auto nav = navigationController())
        nav->popViewController(true);
}

}
