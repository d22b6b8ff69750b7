#pragma once

#include <array>
#include <mutex>

#include <curl/curl.h>

namespace kit {

// The one curl share of the process: cookies, DNS answers, TLS sessions and
// live connections are common to every transfer. Move-only owner.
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
    static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void unlock(CURL* handle, curl_lock_data data, void* self);

    CURLSH* share_ = nullptr;
    // Transfers may run on a second thread (a blocking send), so every kind
    // of shared data has its own lock.
    std::array<std::recursive_mutex, CURL_LOCK_DATA_LAST> locks_;
};

}
