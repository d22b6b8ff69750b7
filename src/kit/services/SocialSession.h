#pragma once

#include "kit/base/Value.h"

#include <functional>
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
// and handled addresses are recorded so that screens can be tested, and a
// feed dialog (a share, which needs no return) opens as the network's web
// dialog through the opener the program installs.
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
    // The network's web page for a dialog, its parameters escaped.
    static std::string dialogURL(const std::string& name, const Dictionary& parameters);
    // Opens an address in the user's browser; answers whether it did.
    using URLOpener = std::function<bool(const std::string& url)>;
    static void setURLOpener(URLOpener opener);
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
