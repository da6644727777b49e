#include "core/criteria/CEnumSelCategoriesImpl.h"

#include "core/criteria/CEnumCategorySitesImpl.h"
#include "core/criteria/NewObject.h"
#include "core/criteria/SelectFromFile.h"

#include <utility>

namespace kestrix {

CEnumSelCategoriesImpl::CEnumSelCategoriesImpl(std::string categoriesFile)
    : m_categoriesFile(std::move(categoriesFile)) {
    Reset();
}

HRESULT CEnumSelCategoriesImpl::Reset() {
    m_next = 0;
    m_buffer.clear();
    return SelectFromFile(
        m_categoriesFile, [](const xml::XmlNode& root) { return root.selectNodes("//category"); },
        m_document, m_categories);
}

HRESULT CEnumSelCategoriesImpl::Clone(IEnumString** ppenum) {
    return NewObject(ppenum, [this] { return new CEnumSelCategoriesImpl(m_categoriesFile); });
}

HRESULT CEnumSelCategoriesImpl::EnumCurrentSites(IEnumString** ppenum) {
    return NewObject(ppenum,
                     [this] { return new CEnumCategorySitesImpl(m_categoriesFile, m_buffer); });
}

bool CEnumSelCategoriesImpl::FetchNext(std::string& item) {
    while (m_next < m_categories.size()) {
        const xml::XmlNode& category = m_categories[m_next++];
        const xml::XPathResult selected = category.selectSingleNode("site[@selected='1']");
        if (!selected.failed() && !selected.empty()) {
            item = category.attribute("name");
            return true;
        }
    }
    return false;
}

} // namespace kestrix
