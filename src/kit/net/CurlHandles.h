/*
 * Gives each libcurl handle kind a unique_ptr type whose deleter calls the matching cleanup
 * function, so each handle is freed once, when its owner goes away.
 */
#pragma once

#include <memory>

#include <curl/curl.h>

namespace kit {

// Move-only owners of libcurl handles.
struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// libcurl's global set-up, once per process.
void ensureCurlInitialised();

}
