#include "core/config/CConfigFile.h"

#include <charconv>

namespace kestrix {

int CConfigFile::GetMaxSearchStrings(const xml::XmlDocument& document) {
    const xml::XmlNode strings = document.node().selectSingleNode("/config/searchStrings").node();
    const std::string text = strings.attribute(kMaxCount);
    int count = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, count);
    if (error != std::errc() || last != end || count <= 0) {
        return kDefaultMaxCount;
    }
    return count;
}

std::vector<std::string> CConfigFile::GetSearchStrings(const xml::XmlDocument& document) {
    std::vector<std::string> values;
    for (const xml::XmlNode& entry :
         document.node().selectNodes("/config/searchStrings/searchString").nodes()) {
        values.push_back(entry.attribute(kValue));
    }
    return values;
}

bool CConfigFile::SelectAllStates(const xml::XmlDocument& document) {
    const xml::XmlNode all =
        document.node()
            .selectSingleNode("//states/state[@abbrev = $abbrev]", {{"abbrev", kAllStatesAbbrev}})
            .node();
    return all && SetFlag(all, kSelected, true);
}

} // namespace kestrix
