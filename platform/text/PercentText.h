#pragma once

#include <optional>
#include <string>
#include <string_view>

// %XX escapes of addresses and form data, byte by byte.
namespace kestrix::text {

// Undoes %XX escapes (either case of hex digit); with `plusIsSpace` (form
// data) "+" reads as a blank. None when a "%" is not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// Escapes every byte but ASCII letters, digits, "-", ".", "_", "~" and the
// bytes of `keep`, as %XX with upper-case digits.
std::string PercentEncode(std::string_view text, std::string_view keep = {});

} // namespace kestrix::text
