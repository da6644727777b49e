#pragma once

#include <string>
#include <string_view>

namespace kestrix::text {

// Line ends as a text-mode write on the system the files come from makes them: every
// line feed not already preceded by a carriage return gets one.
std::string WithCrLf(std::string_view text);

} // namespace kestrix::text
