#include "core/criteria/CEnumSelCategoriesImpl.h"

#include "core/criteria/CEnumCategorySitesImpl.h"
#include "core/criteria/NewObject.h"
#include "core/xml/CXmlTools.h"

#include <new>
#include <utility>

namespace kestrix {

CEnumSelCategoriesImpl::CEnumSelCategoriesImpl(std::string categoriesFile)
    : m_categoriesFile(std::move(categoriesFile)) {
    Reset();
}

HRESULT CEnumSelCategoriesImpl::Reset() {
    m_categories.clear();
    m_next = 0;
    m_document.reset();
    m_buffer.clear();
    try {
        xml::XmlDocument document;
        if (!CXmlTools().LoadDocument(m_categoriesFile, document) || !document.loaded()) {
            return S_OK;
        }
        xml::XPathResult selection = document.node().selectNodes("//category");
        if (!selection.failed()) {
            m_categories = std::move(selection).nodes();
            m_document = std::move(document);
        }
    } catch (const std::bad_alloc&) {
        m_categories.clear();
        m_document.reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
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
