/*
 * Records what screens ask of the social session and turns feed dialogs into web addresses.
 * handleOpenURL stores and logs every address, then compares its scheme with "fb" plus the
 * application id. openDialog opens only feed dialogs, through one process-wide opener, and records
 * every dialog with its delegate so that finishLastDialog can answer the newest one. A
 * SharedInstances reset clears the opener.
 */
#include "kit/services/SocialSession.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"
#include "kit/base/URL.h"

#include <algorithm>
#include <cctype>

namespace kit {

namespace {

    SocialSession::URLOpener& opener()
    {
        static SocialSession::URLOpener instance;
        return instance;
    }

    constexpr const char* kDialogBase = "https://www.facebook.com/dialog/";

}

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
    // The sign-in dialog's return cannot reach this program; a share needs none.
    if (name == "feed" && opener()) {
        const std::string url = dialogURL(name, parameters);
        if (!opener()(url))
            Log::warning(format("Social: could not open the share page %@", { arg(url) }));
    }
    dialogs_.push_back({ std::move(name), std::move(parameters), std::move(delegate) });
}

std::string SocialSession::dialogURL(const std::string& name, const Dictionary& parameters)
{
    // The caller's pairs come first, in the dictionary's own order, with name, keys and values all
    // escaped; the first pair follows "?" and later ones "&".
    std::string url = kDialogBase + escapeQueryComponent(name);
    char separator = '?';
    auto add = [&](const std::string& key, const std::string& value) {
        url += separator + escapeQueryComponent(key) + '=' + escapeQueryComponent(value);
        separator = '&';
    };
    for (const auto& [key, value] : parameters)
        add(key, value.stringValue());
    // The web dialog shows as a page of its own and goes back to the post.
    if (!parameters.has("display"))
        add("display", "page");
    // redirect_uri is copied from link only when the caller gave a link and no redirect_uri of its
    // own.
    if (const Value* link = parameters.find("link"); link && !parameters.has("redirect_uri"))
        add("redirect_uri", link->stringValue());
    return url;
}

void SocialSession::setURLOpener(URLOpener opener)
{
    kit::opener() = std::move(opener);
}

bool SocialSession::finishLastDialog(bool loggedIn, bool cancelled)
{
    if (dialogs_.empty()) {
        return false;
    }
    // Only the newest dialog is answered and it stays recorded, so a second call reaches the same
    // delegate again; a delegate that is gone or is not a SocialSessionDelegate gives false.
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

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { SocialSession::setURLOpener(nullptr); });
}

}
