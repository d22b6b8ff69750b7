#pragma once

#include <curl/curl.h>

namespace kit {

// The one curl share of the process: cookies, DNS answers, TLS sessions and
// live connections are common to every transfer. Every transfer runs on the
// main loop's thread (a blocking send too), so the share needs no locks.
class CurlShare {
public:
    CurlShare();
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

    CURLSH* handle() const { return share_; }
    // Puts an easy handle on the share with the cookie engine running.
    void attach(CURL* easy) const;

private:
    CURLSH* share_ = nullptr;
};

}
