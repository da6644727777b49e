#include "platform/xml/XmlEncoding.h"

#include "platform/xml/XmlHandles.h"

#include <string>

namespace kestrix::xml::detail {

namespace {

// Decodes one UTF-8 sequence at `pos`; answers the code point or -1 when malformed.
long decodeOne(std::string_view bytes, std::size_t& pos) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    long code = 0;
    long minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return -1;
    }
    if (pos + length > bytes.size()) {
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return -1;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return -1;
    }
    pos += length;
    return code;
}

bool isXmlChar(long code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

bool XmlEncoding::isValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (decodeOne(bytes, pos) < 0) {
            return false;
        }
    }
    return true;
}

bool XmlEncoding::isXmlText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!isXmlChar(decodeOne(text, pos))) {
            return false;
        }
    }
    return true;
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
