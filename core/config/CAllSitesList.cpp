#include "core/config/CAllSitesList.h"

#include "core/config/CCategoriesFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/site/CSiteElement.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <utility>

namespace kestrix {

CAllSitesList::CAllSitesList(std::string categoriesFile)
    : m_file(std::move(categoriesFile)) {}

bool CAllSitesList::ReadRows(const std::string& categoriesFile, std::vector<Row>& rows,
                             std::string* error) {
    rows.clear();
    xml::XmlDocument document;
    if (!document.loadFile(categoriesFile, error)) {
        return false;
    }
    const xml::XmlNode categories = CCategoriesFile::GetCategoriesNode(document);
    if (!categories) {
        return true;
    }
    for (const xml::XmlNode& category :
         categories.selectNodes(CCategoriesFile::kCategory).nodes()) {
        const std::vector<xml::XmlNode> sites =
            category.selectNodes(CCategoriesFile::kSite).nodes();
        if (sites.empty()) {
            continue;
        }
        const std::string categoryName = category.attribute(CCategoriesFile::kName);
        Row header;
        header.kind = Kind::header;
        header.text = categoryName;
        header.category = categoryName;
        rows.push_back(std::move(header));
        for (const xml::XmlNode& site : sites) {
            if (CSiteElement::ParseInteger(site.attribute(CCategoriesFile::kExclude)) != 0) {
                continue;
            }
            Row row;
            row.kind = Kind::site;
            row.name = site.attribute(CCategoriesFile::kName);
            row.text = text::LowerAscii(row.name);
            row.category = categoryName;
            row.ticked = row.loadedTick =
                CSiteElement::ParseInteger(site.attribute(CCategoriesFile::kSelected)) != 0;
            rows.push_back(std::move(row));
        }
    }
    return true;
}

std::uint32_t CAllSitesList::BeginLoad() {
    Drop();
    return m_generation;
}

bool CAllSitesList::Accept(std::uint32_t generation, std::vector<Row> rows, SortMode restore) {
    if (generation != m_generation) {
        return false;
    }
    m_rows = std::move(rows);
    m_sortMode = SortMode::fileOrder;
    Recount();
    if (restore == SortMode::ascending || restore == SortMode::descending) {
        Sort(restore);
    }
    return true;
}

void CAllSitesList::Drop() {
    ++m_generation;
    m_rows.clear();
    m_count = 0;
}

void CAllSitesList::Recount() {
    m_count = static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) {
        return row.kind == Kind::site && row.ticked;
    }));
}

void CAllSitesList::SetHighlighted(const std::vector<std::size_t>& rows) {
    for (Row& row : m_rows) {
        row.highlighted = false;
    }
    for (const std::size_t index : rows) {
        if (index < m_rows.size()) {
            m_rows[index].highlighted = true;
        }
    }
}

bool CAllSitesList::Tick(std::size_t index, bool ticked) {
    if (index >= m_rows.size() || m_rows[index].kind != Kind::site ||
        m_rows[index].ticked == ticked) {
        return false;
    }
    m_rows[index].ticked = ticked;
    int changed = 1;
    const auto highlighted =
        std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.highlighted; });
    if (highlighted >= 2) {
        for (Row& row : m_rows) {
            if (row.highlighted && row.kind == Kind::site && row.ticked != ticked) {
                row.ticked = ticked;
                ++changed;
            }
        }
    }
    m_count += ticked ? changed : -changed;
    return true;
}

bool CAllSitesList::Clear() {
    bool changed = false;
    for (Row& row : m_rows) {
        if (row.kind == Kind::site && row.ticked) {
            row.ticked = false;
            --m_count;
            changed = true;
        }
    }
    return changed;
}

bool CAllSitesList::Sort(SortMode mode) {
    if (mode == m_sortMode) {
        return false;
    }
    m_sortMode = mode;
    if (mode != SortMode::ascending && mode != SortMode::descending) {
        return true;
    }
    std::erase_if(m_rows, [](const Row& row) { return row.kind == Kind::header; });
    if (mode == SortMode::ascending) {
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const Row& a, const Row& b) { return a.text < b.text; });
    } else {
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const Row& a, const Row& b) { return b.text < a.text; });
    }
    return true;
}

CAllSitesList::SaveResult CAllSitesList::Save(std::string* error) {
    std::vector<const Row*> changedRows;
    for (const Row& row : m_rows) {
        if (row.kind == Kind::site && row.ticked != row.loadedTick) {
            changedRows.push_back(&row);
        }
    }
    if (changedRows.empty()) {
        return SaveResult::unchanged;
    }
    const SaveResult result = CSafeXmlFile::UpdateIfChanged(
        m_file,
        [&](xml::XmlDocument& document) {
            bool wrote = false;
            const xml::XmlNode categories = CCategoriesFile::GetCategoriesNode(document);
            if (!categories) {
                return false;
            }
            for (const xml::XmlNode& category :
                 categories.selectNodes(CCategoriesFile::kCategory).nodes()) {
                const std::string categoryName = category.attribute(CCategoriesFile::kName);
                for (const xml::XmlNode& site :
                     category.selectNodes(CCategoriesFile::kSite).nodes()) {
                    const std::string siteName = site.attribute(CCategoriesFile::kName);
                    for (const Row* row : changedRows) {
                        if (row->category == categoryName && row->name == siteName) {
                            wrote = CCategoriesFile::SetFlag(site, CCategoriesFile::kSelected,
                                                             row->ticked) ||
                                    wrote;
                        }
                    }
                }
            }
            return wrote;
        },
        error);
    if (result == SaveResult::saved) {
        for (Row& row : m_rows) {
            row.loadedTick = row.ticked;
        }
    }
    return result;
}

} // namespace kestrix
