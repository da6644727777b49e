#pragma once

#include <string>
#include <string_view>

namespace kestrix::browser {

// `text` as a JSON string literal, quotes included, safe to splice into a page
// script: control characters, quotes, backslashes, "<", ">", "&" and the line
// separators U+2028 and U+2029 are escaped, so the literal can end neither the
// string nor a surrounding <script> element. Bytes that are not valid UTF-8
// become U+FFFD.
std::string JsonString(std::string_view text);

} // namespace kestrix::browser
