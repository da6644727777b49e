#include "core/config/CSearchStringsList.h"

#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/xml/CXmlTools.h"
#include "platform/text/AsciiText.h"

#include <utility>

namespace kestrix {

CSearchStringsList::CSearchStringsList(std::string configFile)
    : m_configFile(std::move(configFile)) {}

void CSearchStringsList::Reload() {
    m_items.clear();
    m_loaded = true;
    xml::XmlDocument config;
    if (!CXmlTools().LoadDocument(m_configFile, config) || !config.loaded()) {
        return;
    }
    const std::size_t maxCount = static_cast<std::size_t>(CConfigFile::GetMaxSearchStrings(config));
    const std::vector<xml::XmlNode> entries =
        config.node().selectNodes("//searchStrings/searchString").nodes();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string value = entries[i].attribute(CConfigFile::kValue);
        if (!value.empty()) {
            m_items.push_back({std::move(value), entries.size() - (i + 1) < maxCount});
        }
    }
}

bool CSearchStringsList::AddText(const std::string& text) {
    if (!m_loaded) {
        Reload();
    }
    if (text.empty()) {
        return false;
    }
    for (const Item& item : m_items) {
        if (text::EqualsNoCase(item.text, text)) {
            return false;
        }
    }
    m_items.push_back({text, true});
    return true;
}

bool CSearchStringsList::SetCheck(std::size_t index, bool checked) {
    if (index >= m_items.size() || m_items[index].checked == checked) {
        return false;
    }
    m_items[index].checked = checked;
    return true;
}

bool CSearchStringsList::SetAllChecks(bool checked) {
    bool changed = false;
    for (Item& item : m_items) {
        changed = changed || item.checked != checked;
        item.checked = checked;
    }
    return changed;
}

bool CSearchStringsList::ApplyRemoval(std::string* error) {
    std::vector<std::string> removed;
    for (const Item& item : m_items) {
        if (!item.checked) {
            removed.push_back(item.text);
        }
    }
    bool ok = true;
    if (!removed.empty()) {
        bool ran = false;
        bool any = false;
        ok = CSafeXmlFile::Update(
            m_configFile,
            [&](xml::XmlDocument& config) {
                ran = true;
                for (const std::string& text : removed) {
                    for (const xml::XmlNode& entry :
                         config.node().selectNodes("//searchStrings/searchString").nodes()) {
                        if (entry.attribute(CConfigFile::kValue) == text) {
                            any = entry.parent().removeChild(entry) || any;
                            break;
                        }
                    }
                }
                return any;
            },
            error);
        // A file that held none of the strings any more needed no save.
        ok = ok || (ran && !any);
    }
    Reload();
    return ok;
}

} // namespace kestrix
