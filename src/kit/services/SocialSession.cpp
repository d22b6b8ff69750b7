#include "kit/services/SocialSession.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"

#include <algorithm>
#include <cctype>

namespace kit {

SocialSession::SocialSession(std::string applicationID)
    : applicationID_(std::move(applicationID))
{
}

bool SocialSession::handleOpenURL(const std::string& url)
{
    handledURLs_.push_back(url);
    Log::debug(format("Social: handling %@", { arg(url) }));
    auto colon = url.find("://");
    if (colon == std::string::npos || applicationID_.empty())
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "fb" + applicationID_;
}

void SocialSession::openDialog(std::string name, Dictionary parameters, std::weak_ptr<Object> delegate)
{
    Log::debug(format("Social: dialog %@", { arg(name) }));
    dialogs_.push_back({ std::move(name), std::move(parameters), std::move(delegate) });
}

bool SocialSession::finishLastDialog(bool loggedIn, bool cancelled)
{
    if (dialogs_.empty()) {
        return false;
    }
    auto delegate = std::dynamic_pointer_cast<SocialSessionDelegate>(dialogs_.back().delegate.lock());
    if (!delegate) {
        return false;
    }
    if (loggedIn) {
        delegate->fbDidLogin();
    } else {
        delegate->fbDidNotLogin(cancelled);
    }
    return true;
}

void SocialSession::logout()
{
    ++logoutCount_;
    Log::debug("Social: logged out");
}

}
