#pragma once

#include <string>
#include <string_view>

namespace kestrix {

// Appends "/" when the text does not end in one. False for an empty text
// (left empty) and for a text without "://"; true otherwise. Used for a
// rule's prefix of links, which may carry a path of its own.
bool NormalizeRootUrl(std::string& text);

// The root of an address: its scheme, host and port as written, followed by
// "/" ("http://localhost:8080/a/b" -> "http://localhost:8080/"). A text
// without "://" is cut after the first "/" that follows its first ".", and
// gets a "/" when it lacks one.
std::string GetRootUrl(std::string_view url);

// A reference (a redirect's Location, for one) made absolute against the
// address it was found at, dot segments removed. An absolute reference comes
// back as it is, apart from its dot segments; so does any reference when the
// base names no scheme.
std::string ResolveUrl(std::string_view base, std::string_view reference);

} // namespace kestrix
