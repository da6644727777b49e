#pragma once

#include "core/criteria/CSearchInfo.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kestrix::test {

// One reference to a search's criteria for a test.
class Criteria {
public:
    Criteria(const std::string& categoriesFile, const char* keyword, const char* states,
             LONG searchType = 0, LONG postDate = 0)
        : m_info(new CSearchInfo(categoriesFile)) {
        m_info->SetKeyword(keyword);
        m_info->SetStates(states);
        m_info->SetSearchType(searchType);
        m_info->SetPostDate(postDate);
    }
    Criteria(const Criteria&) = delete;
    Criteria& operator=(const Criteria&) = delete;
    ~Criteria() { m_info->Release(); }

    IJobSearchInfo* get() const { return m_info; }

private:
    CSearchInfo* m_info;
};

// A categories file: each category with its sites, every site selected unless
// its name starts with '-' (the '-' is dropped).
inline std::string
CategoriesXml(const std::vector<std::pair<std::string, std::vector<std::string>>>& categories) {
    xml::XmlDocument document;
    const xml::XmlNode list = document.node().appendElement("config").appendElement("categories");
    for (const auto& [name, sites] : categories) {
        const xml::XmlNode category = list.appendElement("category");
        category.setAttribute("name", name);
        category.setAttribute("id", name);
        for (std::string site : sites) {
            const bool selected = site.empty() || site.front() != '-';
            if (!selected) {
                site.erase(0, 1);
            }
            const xml::XmlNode entry = category.appendElement("site");
            entry.setAttribute("name", site);
            entry.setAttribute("url", "https://" + std::to_string(site.size()) + ".example/");
            entry.setAttribute("selected", selected ? "1" : "0");
        }
    }
    return document.xml();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Attribute names of an element, in document order.
inline std::vector<std::string> AttributeNames(const xml::XmlNode& element) {
    std::vector<std::string> names;
    for (const auto& attribute : element.attributes()) {
        names.push_back(attribute.first);
    }
    return names;
}

} // namespace kestrix::test
