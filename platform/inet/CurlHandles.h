#pragma once

// Private to platform/inet: owners for libcurl's handles.

#include <curl/curl.h>
#include <memory>

namespace kestrix::inet::detail {

// Runs curl_global_init once per process; every entry point calls it first.
void ensureCurlGlobal();

struct EasyDeleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
    void operator()(CURLM* handle) const noexcept;
};
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;

struct ShareDeleter {
    void operator()(CURLSH* handle) const noexcept;
};
using SharePtr = std::unique_ptr<CURLSH, ShareDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
using UrlHandlePtr = std::unique_ptr<CURLU, UrlHandleDeleter>;

// Text that libcurl allocated (curl_url_get).
struct CurlTextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlTextPtr = std::unique_ptr<char, CurlTextDeleter>;

} // namespace kestrix::inet::detail
