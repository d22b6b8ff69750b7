#pragma once

#include "kit/net/CredentialStore.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TextField.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// Asks the user for the user name and password that a server's HTTP
// authentication wants, in an alert with both fields, and answers the HTTP
// client when a button is pressed: nothing waits in a nested loop. Requests
// that wait for the same protection space share one prompt. The answer is
// kept by the HTTP client in memory only, for the rest of the run.
class AuthenticationPrompt : public AlertViewDelegate,
                             public TextFieldDelegate,
                             public std::enable_shared_from_this<AuthenticationPrompt> {
public:
    // The provider to give HttpClient::setCredentialProvider.
    static CredentialStore::Provider provider();

    void ask(const AuthChallenge& challenge, CredentialStore::Answer answer);
    // Prompts up now.
    std::size_t pendingCount() const { return pending_.size(); }

    void alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) override;
    void alertViewCancel(AlertView& alert) override;
    // Return in the user name goes on to the password; in the password it logs in.
    bool textFieldShouldReturn(TextField& field) override;

private:
    struct Pending {
        std::shared_ptr<AlertView> alert;
        std::vector<CredentialStore::Answer> answers;
    };
    // Answers everyone waiting on the alert's space, once.
    void settle(AlertView& alert, std::optional<Credential> credential);

    std::map<std::string, Pending> pending_;
};

}
