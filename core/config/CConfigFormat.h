#pragma once

#include "platform/xml/XmlDocument.h"

#include <string_view>

namespace kestrix {

// What the configuration and the categories file share: the root element, the common
// attribute names and the flags. Values are text; a flag is set when it is "1" and clear
// when it is "0" or absent. Writers change only the attributes they name, in place, so
// every other attribute of an element survives their save.
class CConfigFormat {
public:
    static constexpr const char* kRoot = "config";

    static constexpr const char* kName = "name";
    static constexpr const char* kValue = "value";
    static constexpr const char* kSelected = "selected";
    static constexpr const char* kDescr = "descr";
    static constexpr const char* kUrl = "url";
    static constexpr const char* kFile = "file";

    static constexpr const char* kFlagSet = "1";
    static constexpr const char* kFlagClear = "0";

    // Whether the element's attribute holds "1".
    static bool IsFlagSet(const xml::XmlNode& element, std::string_view attribute);
    // Writes "1" or "0".
    static bool SetFlag(const xml::XmlNode& element, std::string_view attribute, bool set);

    // Every element of the document whose `selected` is "1" gets "0". Answers how many
    // changed.
    static int ClearSelection(const xml::XmlDocument& document);
};

} // namespace kestrix
