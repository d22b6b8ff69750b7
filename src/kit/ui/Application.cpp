/*
 * Keeps one application object, made on first use and dropped by a Screens-tier SharedInstances
 * reset. It records what screens hand to the system and passes that to the callbacks the platform
 * installed. A URL is accepted on a well-formed scheme alone, and network activity is a counter
 * that never goes below zero.
 */
#include "kit/ui/Application.h"

#include "kit/base/SharedInstances.h"

#include <cctype>

namespace kit {

namespace {

std::shared_ptr<Application>& sharedSlot()
{
    static std::shared_ptr<Application> app;
    return app;
}

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(const std::string& url)
{
    auto colon = url.find(':');
    // The scheme needs at least one character before the colon, starting with a letter: "mailto:x"
    // passes, while "1a:b", ":x" and text with no colon fail.
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}

Application& Application::shared()
{
    auto& app = sharedSlot();
    if (!app) app = std::make_shared<Application>();
    return *app;
}

void Application::resetShared()
{
    sharedSlot().reset();
}

void Application::endNetworkActivity()
{
    if (activity_ > 0) --activity_;
}

bool Application::canOpenURL(const std::string& url) const
{
    return hasScheme(url);
}

bool Application::openURL(const std::string& url)
{
    if (!canOpenURL(url)) return false;
    opened_.push_back(url);
    // The URL is recorded even when the opener then reports that it could not open it.
    return !opener_ || opener_(url);
}

void Application::announce(const std::string& text)
{
    announced_.push_back(text);
    if (announcer_) announcer_(text);
}

void Application::setPasteboardString(std::string s)
{
    pasteString_ = std::move(s);
    if (pasteboardWriter_) pasteboardWriter_(pasteString_);
}

void Application::setPasteboardURL(std::string url)
{
    pasteURL_ = url;
    setPasteboardString(std::move(url));
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Screens, [] { Application::resetShared(); });
}

}
