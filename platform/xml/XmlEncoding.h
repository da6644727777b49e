#pragma once

#include <string_view>

namespace kestrix::xml::detail {

// Checks on text and names before they reach the library, and the choice of
// encoding for bytes read from files.
class XmlEncoding {
public:
    // True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
    static bool isValidUtf8(std::string_view bytes);

    // True when the text is valid UTF-8 made only of characters XML 1.0 allows, so that
    // what is written can be read back.
    static bool isXmlText(std::string_view text);

    // True for a name without a colon that XML allows (element, attribute, variable).
    static bool isName(std::string_view name);

    // True for bytes in UTF-16 or UTF-32, which hold zero bytes by nature.
    static bool isWide(std::string_view bytes);

    // The encoding to impose on bytes, or nullptr to let the parser decide from a byte-order
    // mark or declaration. Undeclared bytes that are not valid UTF-8 are Windows-1252.
    static const char* forcedEncoding(std::string_view bytes);
};

} // namespace kestrix::xml::detail
