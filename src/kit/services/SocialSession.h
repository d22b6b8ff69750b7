#pragma once

#include "kit/base/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

// What a sign-in dialog tells its delegate (the delegate given to
// openDialog, when it also derives from this).
class SocialSessionDelegate {
public:
    virtual ~SocialSessionDelegate() = default;
    virtual void fbDidLogin() { }
    virtual void fbDidNotLogin(bool cancelled) { (void)cancelled; }
};

// The social network's session: its sign-in and feed dialogs and the return
// from the network's sign-in page. There is no network client here; dialogs
// and handled addresses are recorded so that screens can be tested.
class SocialSession : public Object {
public:
    struct Dialog {
        std::string name;
        Dictionary parameters;
        std::weak_ptr<Object> delegate;
    };

    explicit SocialSession(std::string applicationID);

    const std::string& applicationID() const { return applicationID_; }

    // The sign-in page returns to "fb<application id>://...". Answers whether
    // the address was such a return; every address handed in is recorded.
    bool handleOpenURL(const std::string& url);
    const std::vector<std::string>& handledURLs() const { return handledURLs_; }

    void openDialog(std::string name, Dictionary parameters, std::weak_ptr<Object> delegate);
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    // Stands in for the network's answer to the last dialog: its delegate,
    // while it lives, hears fbDidLogin or fbDidNotLogin. False when there was
    // no dialog or no such delegate.
    bool finishLastDialog(bool loggedIn, bool cancelled = false);

    void logout();
    int logoutCount() const { return logoutCount_; }

private:
    std::string applicationID_;
    std::vector<std::string> handledURLs_;
    std::vector<Dialog> dialogs_;
    int logoutCount_ = 0;
};

}
