/*
 * Sets up libcurl once per process and builds the share through which transfers reuse cookies, DNS
 * answers, TLS sessions and connections.
 */
#include "kit/net/CurlShare.h"

#include "kit/net/CurlHandles.h"

namespace kit {

void ensureCurlInitialised()
{
    // A function-local static runs its initializer once, so curl_global_init is called at most
    // once however often this runs.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

CurlShare::CurlShare()
{
    ensureCurlInitialised();
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

CurlShare::~CurlShare()
{
    curl_share_cleanup(share_);
}

void CurlShare::attach(CURL* easy) const
{
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    // The share holds the jar; each handle still has to switch its engine on.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

}
