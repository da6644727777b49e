#include "core/config/CSearchHistory.h"

#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/xml/CXmlTools.h"
#include "platform/text/AsciiText.h"

#include <charconv>
#include <utility>

namespace kestrix {

namespace {

// A decimal number; none for anything else.
bool ParseNumber(const std::string& text, long& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && !text.empty();
}

std::vector<xml::XmlNode> Entries(const xml::XmlNode& strings) {
    std::vector<xml::XmlNode> entries;
    for (xml::XmlNode child = strings.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.name() == CConfigFile::kSearchString) {
            entries.push_back(child);
        }
    }
    return entries;
}

xml::XmlNode StringsElement(const xml::XmlDocument& config) {
    const xml::XmlNode found =
        config.node().selectSingleNode(std::string("//") + CConfigFile::kSearchStrings).node();
    if (found) {
        return found;
    }
    const xml::XmlNode root = config.root();
    return root ? root.appendElement(CConfigFile::kSearchStrings) : xml::XmlNode();
}

} // namespace

CSearchHistory::CSearchHistory(std::string configFile)
    : m_configFile(std::move(configFile)) {}

bool CSearchHistory::Load() {
    xml::XmlDocument config;
    if (!CXmlTools().LoadDocument(m_configFile, config) || !config.loaded() || !config.root()) {
        Load(xml::XmlDocument());
        return false;
    }
    Load(config);
    return true;
}

void CSearchHistory::Load(const xml::XmlDocument& config) {
    m_strings.clear();
    m_types.clear();
    m_selectedString = -1;
    m_selectedType = -1;
    m_text.clear();

    for (const xml::XmlNode& option : config.node().selectNodes("//searchType/option").nodes()) {
        m_types.push_back(kTypeCaption + option.attribute(CConfigFile::kName));
        if (text::EqualsNoCase(option.attribute(CConfigFile::kSelected), CConfigFile::kFlagSet)) {
            m_selectedType = static_cast<int>(m_types.size()) - 1;
        }
    }
    if (m_selectedType < 0 && !m_types.empty()) {
        m_selectedType = 0;
    }

    const long maxCount = CConfigFile::GetMaxSearchStrings(config);
    const std::vector<xml::XmlNode> entries =
        config.node().selectNodes("//searchStrings/searchString").nodes();
    const long count = static_cast<long>(entries.size());
    for (long i = 0; i < count; ++i) {
        long selected = 0;
        const bool marked =
            ParseNumber(entries[i].attribute(CConfigFile::kSelected), selected) && selected != 0;
        if (count - i <= maxCount || marked) {
            m_strings.push_back(entries[i].attribute(CConfigFile::kValue));
            if (marked) {
                SelectString(static_cast<int>(m_strings.size()) - 1);
            }
        }
    }
}

void CSearchHistory::SetText(std::string text) {
    m_text = std::move(text);
}

void CSearchHistory::SelectString(int index) {
    if (index < 0 || index >= static_cast<int>(m_strings.size())) {
        m_selectedString = -1;
        return;
    }
    m_selectedString = index;
    m_text = m_strings[static_cast<std::size_t>(index)];
}

void CSearchHistory::SelectType(int index) {
    m_selectedType = index >= 0 && index < static_cast<int>(m_types.size()) ? index : -1;
}

int CSearchHistory::FindString(std::string_view text) const {
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        if (text::EqualsNoCase(m_strings[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CSearchHistory::AddToHistory() {
    if (m_text.empty() || FindString(m_text) >= 0) {
        return false;
    }
    m_strings.push_back(m_text);
    m_selectedString = static_cast<int>(m_strings.size()) - 1;
    return true;
}

void CSearchHistory::SaveSearch(const xml::XmlDocument& config, const std::string& text,
                                int typeIndex) {
    if (!text.empty()) {
        if (const xml::XmlNode strings = StringsElement(config)) {
            for (const xml::XmlNode& entry : Entries(strings)) {
                if (text::EqualsNoCase(entry.attribute(CConfigFile::kValue), text)) {
                    strings.removeChild(entry);
                } else if (CConfigFile::IsFlagSet(entry, CConfigFile::kSelected)) {
                    CConfigFile::SetFlag(entry, CConfigFile::kSelected, false);
                }
            }
            if (const xml::XmlNode entry = strings.appendElement(CConfigFile::kSearchString)) {
                entry.setAttribute(CConfigFile::kValue, text);
                CConfigFile::SetFlag(entry, CConfigFile::kSelected, true);
            }
        }
    }
    for (const xml::XmlNode& option : config.node().selectNodes("//searchType/option").nodes()) {
        long value = 0;
        const bool chosen =
            ParseNumber(option.attribute(CConfigFile::kValue), value) && value == typeIndex;
        CConfigFile::SetFlag(option, CConfigFile::kSelected, chosen);
    }
}

bool CSearchHistory::SaveSearch(const std::string& configFile, const std::string& text,
                                int typeIndex, std::string* error) {
    return CSafeXmlFile::Update(
        configFile,
        [&](xml::XmlDocument& config) {
            SaveSearch(config, text, typeIndex);
            return true;
        },
        error);
}

bool CSearchHistory::SaveAll(std::string* error) const {
    return CSafeXmlFile::Update(
        m_configFile,
        [&](xml::XmlDocument& config) {
            if (const xml::XmlNode strings = StringsElement(config)) {
                for (std::size_t i = 0; i < m_strings.size(); ++i) {
                    xml::XmlNode entry;
                    for (const xml::XmlNode& held : Entries(strings)) {
                        if (text::EqualsNoCase(held.attribute(CConfigFile::kValue), m_strings[i])) {
                            entry = held;
                            break;
                        }
                    }
                    if (!entry) {
                        entry = strings.appendElement(CConfigFile::kSearchString);
                        entry.setAttribute(CConfigFile::kValue, m_strings[i]);
                    }
                    CConfigFile::SetFlag(entry, CConfigFile::kSelected,
                                         static_cast<int>(i) == m_selectedString);
                }
            }
            SaveSearch(config, m_text, m_selectedType);
            return true;
        },
        error);
}

} // namespace kestrix
