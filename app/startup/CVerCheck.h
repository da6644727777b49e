#pragma once

#include <string>
#include <string_view>

namespace kestrix {

// Reads a version number from an address.
class CVerCheck {
public:
    // The number the text at `url` starts with; 0 when the read did not complete or
    // the text does not start with a number.
    static float GetVersion(const std::string& url);
    // The leading number of a text, read as the C library's atof reads it ("14.50" and
    // "14.50.1" give 14.5, " 15" gives 15, "" and "x" give 0), but from the bytes
    // alone, whatever the locale's decimal point. Not-a-number and infinities give 0.
    static float ParseVersion(std::string_view text);
};

} // namespace kestrix
