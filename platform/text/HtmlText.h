#pragma once

#include <string>
#include <string_view>

// Text put into HTML that the program writes itself.
namespace kestrix::text {

// The text with "&", "<", ">", '"' and "'" written as entities, fit for element
// content and for quoted attribute values alike.
std::string EscapeHtml(std::string_view text);

// Whether an address may become a link in our pages: it starts with "http://" or
// "https://" (the scheme without regard to case).
bool IsWebAddress(std::string_view address) noexcept;

// Erases every `what` from `text`, also where an erasure joins two pieces into a new one.
void EraseAll(std::string& text, std::string_view what);

// Removes every "charset=UTF-16" from a page our stylesheets rendered: the page is UTF-8.
void RemoveWideCharset(std::string& page);

} // namespace kestrix::text
