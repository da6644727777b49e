#pragma once

#include "core/http/ReadStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix {

// Request methods of a site request.
inline constexpr std::int32_t kMethodNone = 0;
inline constexpr std::int32_t kMethodGet = 1;
inline constexpr std::int32_t kMethodPost = 2;
inline constexpr std::int32_t kMethodPut = 3;

// One queued request of a site. A plain record: copies copy every field.
struct _tagUrlInfo {
    // The address; for GET with the built parameters. Follows redirects during the
    // fetch and is the final address afterwards (empty when nothing was fetched).
    std::string url;
    std::string postData; // body of a POST
    // Scheme and host with a trailing "/"; after the fetch the final address's root.
    std::string rootUrl;
    std::string homeLink; // the website's link
    std::string siteName; // the website's friendly name
    std::string websiteLink;
    std::int32_t method = kMethodNone;
    std::int32_t readStatus = kReadFailed;
    std::string methodText; // the `method` attribute as written
    std::string query;      // the parameters as built
    // Friendly names of the selected sites that map to this website; their results
    // are filed under them too.
    std::vector<std::string> mapSiteNames;
    std::int32_t paging = 0; // a paging parameter is counting pages
    std::int32_t pageCounter = 0;
};

} // namespace kestrix
