/*
 * Shows one login alert per protection space and hands the typed user name and password, or no
 * credential on cancel, to every request waiting on that space. The shared provider routes each
 * challenge to ask, which either joins a waiting answer to an open alert or builds a new alert and
 * records it in pending_ under the space's key. The alert and text field delegate calls arrive on
 * this object and end in settle, which removes the entry before calling its answers.
 */
#include "kit/ui/AuthenticationPrompt.h"

#include "kit/base/Localization.h"

namespace kit {

namespace {

    // Joins scheme, host, port and realm, so two challenges that differ only in port or realm get
    // separate prompts.
    std::string spaceKey(const AuthChallenge& challenge)
    {
        return challenge.scheme + "://" + challenge.host + ":" + std::to_string(challenge.port) + " " + challenge.realm;
    }

}

CredentialStore::Provider AuthenticationPrompt::provider()
{
    auto prompt = std::make_shared<AuthenticationPrompt>();
    // The closure owns the prompt, so the prompt and its pending alerts live as long as the
    // provider is kept.
    return [prompt](const AuthChallenge& challenge, CredentialStore::Answer answer) { prompt->ask(challenge, std::move(answer)); };
}

void AuthenticationPrompt::ask(const AuthChallenge& challenge, CredentialStore::Answer answer)
{
    const std::string key = spaceKey(challenge);
    // A second request for a space whose alert is already up waits on that alert instead of
    // opening another.
    if (auto it = pending_.find(key); it != pending_.end()) {
        it->second.answers.push_back(std::move(answer));
        return;
    }
    // Outside text (host and realm) is an argument, never the format.
    const std::string where = challenge.realm.empty() ? challenge.host : challenge.host + " (" + challenge.realm + ")";
    std::string message = format(localized("%@ asks for a user name and password."), { arg(where) });
    // A nonzero failure count means an earlier answer for this challenge was refused, so the
    // message says so first.
    if (challenge.previousFailureCount > 0) {
        message = localized("The user name or password was not accepted.") + " " + message;
    }
    auto alert = AlertView::make(localized("Log In"), std::move(message), weak_from_this(), localized("Cancel"), { localized("Log In") });
    alert->setAlertViewStyle(AlertView::Style::LoginAndPasswordInput);
    auto user = alert->textFieldAtIndex(0);
    auto password = alert->textFieldAtIndex(1);
    user->setPlaceholder(localized("User name"));
    user->setAutocapitalization(TextField::Capitalization::None);
    user->setReturnKeyType(TextField::ReturnKey::Next);
    user->setDelegate(weak_from_this());
    password->setPlaceholder(localized("Password"));
    password->setReturnKeyType(TextField::ReturnKey::Go);
    password->setDelegate(weak_from_this());
    // The entry is recorded before the alert is shown, so settle can find it whenever the alert
    // reports a button.
    pending_.emplace(key, Pending { alert, { std::move(answer) } });
    alert->show();
}

void AuthenticationPrompt::alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex)
{
    // Cancel answers every waiter with no credential; any other button sends what the two fields
    // hold.
    if (buttonIndex == alert.cancelButtonIndex()) {
        settle(alert, std::nullopt);
        return;
    }
    auto user = alert.textFieldAtIndex(0);
    auto password = alert.textFieldAtIndex(1);
    // A missing field gives an empty string rather than failing.
    settle(alert, Credential { user ? user->text() : std::string(), password ? password->text() : std::string() });
}

void AuthenticationPrompt::alertViewCancel(AlertView& alert)
{
    settle(alert, std::nullopt);
}

bool AuthenticationPrompt::textFieldShouldReturn(TextField& field)
{
    for (auto& [key, pending] : pending_) {
        auto user = pending.alert->textFieldAtIndex(0);
        auto password = pending.alert->textFieldAtIndex(1);
        // Return in the user name field only moves focus; false keeps the field from doing its
        // default return.
        if (user.get() == &field) {
            password->becomeFirstResponder();
            return false;
        }
        if (password.get() == &field) {
            auto alert = pending.alert;
            // The press reaches alertViewClickedButtonAtIndex and settle, which erases this entry,
            // so the alert is copied first and the loop is left at once.
            alert->pressButton(alert->firstOtherButtonIndex());
            return false;
        }
    }
    // A field that belongs to no open alert keeps its default behaviour.
    return true;
}

void AuthenticationPrompt::settle(AlertView& alert, std::optional<Credential> credential)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->second.alert.get() != &alert) {
            continue;
        }
        // The alert may be in the middle of its press.
        const auto keep = it->second.alert;
        // The answers leave the map before any runs, so an answer that asks again for the same
        // space opens a fresh prompt.
        auto answers = std::move(it->second.answers);
        pending_.erase(it);
        for (auto& answer : answers) {
            answer(credential);
        }
        return;
    }
}

}
