#pragma once

#include <cstdint>
#include <string>

namespace kestrix {

// One result cut out of a page. A plain record: copies copy every field.
struct _tagSearchResult {
    std::string raw; // the piece; for a link result rebuilt as one anchor
    std::string href;
    std::string text;
    std::string descr;
    std::string descrlong;
    std::string location;
    std::string state;
    std::string company;
    // 0 when made by the engine; the results thread sets it for a link it has already.
    std::int32_t duplicate = 0;
};

} // namespace kestrix
