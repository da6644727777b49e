#pragma once

#include <string>
#include <string_view>

// The Windows ANSI code page of Western Europe, read as browsers read it: the bytes
// 0x80-0x9F are its letters and signs, the five it leaves undefined stand for the
// control characters of the same number, and every other byte is Latin-1.
namespace kestrix::text {

char32_t Windows1252ToCodePoint(unsigned char byte) noexcept;

// The bytes in UTF-8. Runs of ASCII are copied a word at a time.
std::string Windows1252ToUtf8(std::string_view bytes);

} // namespace kestrix::text
