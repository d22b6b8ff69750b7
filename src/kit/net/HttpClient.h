#pragma once

#include "kit/net/CredentialStore.h"

#include <memory>
#include <string>

namespace kit {

class CookieJar;
class CurlShare;
class CurlTransport;
class Transport;

// The process's HTTP client: the transport every form request goes through
// (settable, so that tests can put a scripted one in), the cookie jar and
// the HTTP credentials given so far.
class HttpClient {
public:
    static HttpClient& shared();
    // Drops the shared client with its connections, cookies and credentials
    // (tests). Running requests end without a call.
    static void resetShared();

    // The transport in use: the one set, else the libcurl one.
    std::shared_ptr<Transport> transport();
    // nullptr goes back to the libcurl transport.
    void setTransport(std::shared_ptr<Transport> transport);
    std::shared_ptr<CurlTransport> curlTransport();

    CookieJar& cookieJar() { return *cookieJar_; }
    CredentialStore& credentials() { return *credentials_; }
    // Asked when a server wants HTTP authentication (see CredentialStore).
    void setCredentialProvider(CredentialStore::Provider provider);

    // "<name> <version> (<model>; <system> <system version>; <locale>)"
    // from the bundle and the device.
    static std::string userAgent();

    HttpClient();
    ~HttpClient();

private:
    std::shared_ptr<CurlShare> share_;
    std::shared_ptr<CredentialStore> credentials_;
    std::unique_ptr<CookieJar> cookieJar_;
    std::shared_ptr<CurlTransport> curl_;
    std::shared_ptr<Transport> override_;
};

}
