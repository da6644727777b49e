#include "platform/xml/XmlEncoding.h"

#include "platform/text/Utf8.h"
#include "platform/xml/XmlHandles.h"

#include <string>

namespace kestrix::xml::detail {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

bool XmlEncoding::isValidUtf8(std::string_view bytes) {
    return text::IsValidUtf8(bytes);
}

bool XmlEncoding::isXmlText(std::string_view text) {
    return text::IsXmlText(text);
}

bool XmlEncoding::isName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos || !isValidUtf8(name)) {
        return false;
    }
    const std::string copy(name);
    return xmlValidateNCName(xmlText(copy.c_str()), 0) == 0;
}

bool XmlEncoding::isWide(std::string_view bytes) {
    using namespace std::string_view_literals;
    return startsWith(bytes, "\xFE\xFF"sv) || startsWith(bytes, "\xFF\xFE"sv) ||
           (bytes.size() >= 2 && (bytes[0] == 0 || bytes[1] == 0));
}

const char* XmlEncoding::forcedEncoding(std::string_view bytes) {
    using namespace std::string_view_literals;
    // A byte-order mark, or the zero bytes of UTF-16 and UTF-32, tell the parser.
    if (startsWith(bytes, "\xEF\xBB\xBF"sv) || isWide(bytes)) {
        return nullptr;
    }
    if (startsWith(bytes, "<?xml"sv)) {
        const std::string_view head = bytes.substr(0, bytes.find("?>"sv));
        if (head.find("encoding"sv) != std::string_view::npos) {
            return nullptr;
        }
    }
    return isValidUtf8(bytes) ? nullptr : "WINDOWS-1252";
}

} // namespace kestrix::xml::detail
