#include "app/startup/CVerCheck.h"

#include "core/http/CBytesStream.h"
#include "core/http/CUrlReaderStream.h"
#include "core/http/ReadStatus.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kestrix {

namespace {

constexpr std::uint32_t kBufferSize = 8192;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

float CVerCheck::GetVersion(const std::string& url) {
    CBytesStream buffer(kBufferSize);
    CUrlReaderStream reader;
    std::string address = url;
    if (reader.ReadUrl(buffer, address) != kReadComplete) {
        return 0.0F;
    }
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!buffer.GetData(data, size)) {
        return 0.0F;
    }
    return ParseVersion(std::string_view(reinterpret_cast<const char*>(data), size));
}

float CVerCheck::ParseVersion(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    float value = 0.0F;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end == first || !std::isfinite(value)) {
        return 0.0F;
    }
    return negative ? -value : value;
}

} // namespace kestrix
