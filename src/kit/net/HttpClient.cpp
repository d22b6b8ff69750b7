/*
 * Keeps one process-wide HTTP client, built on the first call to shared(). The client gives its
 * connection share to the cookie jar and to the libcurl transport, which is made lazily, and gives
 * its credential store to that transport. transport() prefers a transport installed with
 * setTransport. resetShared destroys the client, and the destructor cancels both transports before
 * the jar and the share go.
 */
#include "kit/net/HttpClient.h"

#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/SharedInstances.h"
#include "kit/net/CookieJar.h"
#include "kit/net/CurlShare.h"
#include "kit/net/CurlTransport.h"

namespace kit {

namespace {

    // Never destroyed at exit: transfers must not outlive the main loop in
    // an order that static destruction cannot promise.
    std::unique_ptr<HttpClient>& slot()
    {
        static auto* s = new std::unique_ptr<HttpClient>();
        return *s;
    }

}

// share_ is declared before cookieJar_, so it is already built when it is passed to the jar.
HttpClient::HttpClient()
    : share_(std::make_shared<CurlShare>())
    , credentials_(std::make_shared<CredentialStore>())
    , cookieJar_(std::make_unique<CookieJar>(share_))
{
}

HttpClient::~HttpClient()
{
    // Transfers go before the share that they use; running requests are
    // let go without a call.
    if (override_) {
        override_->cancelAll();
    }
    if (curl_) {
        curl_->cancelAll();
    }
    override_.reset();
    curl_.reset();
    cookieJar_.reset();
}

HttpClient& HttpClient::shared()
{
    auto& s = slot();
    if (!s) {
        s = std::make_unique<HttpClient>();
    }
    return *s;
}

void HttpClient::resetShared()
{
    std::unique_ptr<HttpClient> old;
    {
        // The client is moved out first. The slot is therefore empty while ~HttpClient runs at the
        // end of this function, and a shared() call made then builds a fresh client instead of
        // returning the dying one.
        old = std::move(slot());
    }
}

std::shared_ptr<Transport> HttpClient::transport()
{
    {
        if (override_) {
            return override_;
        }
    }
    return curlTransport();
}

void HttpClient::setTransport(std::shared_ptr<Transport> transport)
{
    override_ = std::move(transport);
}

std::shared_ptr<CurlTransport> HttpClient::curlTransport()
{
    // The transport is built only on first use, so a test that installs its own transport before
    // anything calls this never opens a libcurl transport.
    if (!curl_) {
        curl_ = std::make_shared<CurlTransport>(share_, credentials_);
    }
    return curl_;
}

void HttpClient::setCredentialProvider(CredentialStore::Provider provider)
{
    credentials_->setProvider(std::move(provider));
}

std::string HttpClient::userAgent()
{
    const Bundle& bundle = Bundle::main();
    const Device& device = Device::current();
    std::string name = bundle.displayName().empty() ? bundle.bundleName() : bundle.displayName();
    const std::string shortVersion = bundle.shortVersion();
    const std::string bundleVersion = bundle.bundleVersion();
    std::string version;
    // A short version "2.1" with bundle version "214" gives "2.1 rv:214". "2.1" for both gives
    // "2.1", and an empty short version gives the bundle version alone.
    if (!shortVersion.empty() && !bundleVersion.empty() && shortVersion != bundleVersion) {
        version = shortVersion + " rv:" + bundleVersion;
    } else {
        version = shortVersion.empty() ? bundleVersion : shortVersion;
    }
    return name + " " + version + " (" + device.model + "; " + device.systemName + " " + device.systemVersion + "; "
        + device.localeIdentifier + ")";
}

namespace {
    // Registers resetShared with the Services tier of SharedInstances at static initialisation.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { HttpClient::resetShared(); });
}

}
