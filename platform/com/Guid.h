#pragma once

#include "platform/text/AsciiText.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

// A 128-bit class or interface identifier in the usual field layout.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{};

namespace detail {
// Reads `count` hex digits at `pos`; -1 when one is not a hex digit.
constexpr std::int64_t HexField(std::string_view text, std::size_t pos, std::size_t count) {
    std::int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = text::HexDigitValue(text[pos + i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}
} // namespace detail

// Parses the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces
// required, hex digits in either case). Anything else gives no value.
constexpr std::optional<GUID> ParseGUID(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return std::nullopt;
    }
    GUID guid;
    const std::int64_t d1 = detail::HexField(text, 1, 8);
    const std::int64_t d2 = detail::HexField(text, 10, 4);
    const std::int64_t d3 = detail::HexField(text, 15, 4);
    if (d1 < 0 || d2 < 0 || d3 < 0) {
        return std::nullopt;
    }
    guid.Data1 = static_cast<std::uint32_t>(d1);
    guid.Data2 = static_cast<std::uint16_t>(d2);
    guid.Data3 = static_cast<std::uint16_t>(d3);
    constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::int64_t b = detail::HexField(text, kBytePos[i], 2);
        if (b < 0) {
            return std::nullopt;
        }
        guid.Data4[i] = static_cast<std::uint8_t>(b);
    }
    return guid;
}

// A GUID written in the source as text; a malformed literal fails to compile.
consteval GUID GuidLiteral(std::string_view text) {
    const std::optional<GUID> guid = ParseGUID(text);
    if (!guid) {
        throw "malformed GUID literal";
    }
    return *guid;
}

// The registry form with braces and upper-case digits.
std::string GuidToString(const GUID& guid);

} // namespace kestrix
