#include "platform/inet/CurlHandles.h"

#include <cstdio>
#include <stdexcept>

namespace kestrix::inet::detail {

void ensureCurlGlobal() {
    // A function-local static runs the initialisation exactly once, also when
    // the first sessions are made on several threads at the same time.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("libcurl initialisation failed: ") +
                                 curl_easy_strerror(result));
    }
}

// A failed cleanup means a handle is still attached somewhere: a fault of
// ours that must not pass silently, but a deleter cannot throw.
void MultiDeleter::operator()(CURLM* handle) const noexcept {
    const CURLMcode result = curl_multi_cleanup(handle);
    if (result != CURLM_OK) {
        std::fprintf(stderr, "kestrix inet: curl_multi_cleanup failed: %s\n",
                     curl_multi_strerror(result));
    }
}

void ShareDeleter::operator()(CURLSH* handle) const noexcept {
    const CURLSHcode result = curl_share_cleanup(handle);
    if (result != CURLSHE_OK) {
        std::fprintf(stderr, "kestrix inet: curl_share_cleanup failed: %s\n",
                     curl_share_strerror(result));
    }
}

} // namespace kestrix::inet::detail
