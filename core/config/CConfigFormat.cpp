#include "core/config/CConfigFormat.h"

namespace kestrix {

bool CConfigFormat::IsFlagSet(const xml::XmlNode& element, std::string_view attribute) {
    return element.attribute(attribute) == kFlagSet;
}

bool CConfigFormat::SetFlag(const xml::XmlNode& element, std::string_view attribute, bool set) {
    return element.setAttribute(attribute, set ? kFlagSet : kFlagClear);
}

int CConfigFormat::ClearSelection(const xml::XmlDocument& document) {
    int changed = 0;
    for (const xml::XmlNode& element :
         document.node().selectNodes("//*[@selected = '1']").nodes()) {
        if (SetFlag(element, kSelected, false)) {
            ++changed;
        }
    }
    return changed;
}

} // namespace kestrix
