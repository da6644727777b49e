#pragma once

#include "platform/xml/XmlNode.h"

#include <cstdint>
#include <string>

namespace kestrix {

class CSiteParsingElement;

// One rule element as read from a site definition. Copies copy every field but the
// element, which they leave empty, so that a copy sent to another thread holds nothing
// of the definition document.
struct _tagParseRule {
    std::string start;   // lower-cased when nocase is on
    std::string end;     // lower-cased when nocase is on
    std::string addroot; // with a trailing "/"
    std::string openroot;
    std::int32_t follow = 0;
    std::int32_t getlink = 0;
    std::int32_t hasAddroot = 0;
    std::int32_t incstart = 0; // 0 whenever start equals end
    std::int32_t incend = 0;
    std::int32_t removelf = 0;
    std::int32_t nocase = 1;
    std::int32_t noxmlreformat = 0;
    std::int32_t noxmlremove = 0; // 1 whenever follow is on
    std::int32_t querylink_result = 0;
    xml::XmlNode element; // valid while the definition document lives
    std::string elementName;

    _tagParseRule() = default;
    explicit _tagParseRule(const CSiteParsingElement& from) { Read(from); }
    _tagParseRule(const _tagParseRule& other);
    _tagParseRule& operator=(const _tagParseRule& other);
    ~_tagParseRule() = default;

    // Replaces every field with the element's values.
    void Read(const CSiteParsingElement& from);
};

} // namespace kestrix
