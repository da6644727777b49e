#include "core/criteria/CEnumCategorySitesImpl.h"

#include "core/criteria/NewObject.h"
#include "core/xml/CXmlTools.h"

#include <new>
#include <utility>

namespace kestrix {

CEnumCategorySitesImpl::CEnumCategorySitesImpl(std::string categoriesFile, std::string category)
    : m_categoriesFile(std::move(categoriesFile))
    , m_category(std::move(category)) {
    Reset();
}

HRESULT CEnumCategorySitesImpl::Reset() {
    m_sites.clear();
    m_next = 0;
    m_document.reset();
    m_buffer.clear();
    try {
        xml::XmlDocument document;
        if (!CXmlTools().LoadDocument(m_categoriesFile, document) || !document.loaded()) {
            return S_OK;
        }
        // The name is bound, never written into the expression, so any quote it
        // holds is matched as data.
        xml::XPathResult selection = document.node().selectNodes(
            "config/categories/category[@name=$name]/site[@selected='1']", {{"name", m_category}});
        if (!selection.failed()) {
            m_sites = std::move(selection).nodes();
            m_document = std::move(document);
        }
    } catch (const std::bad_alloc&) {
        m_sites.clear();
        m_document.reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CEnumCategorySitesImpl::Clone(IEnumString** ppenum) {
    return NewObject(ppenum,
                     [this] { return new CEnumCategorySitesImpl(m_categoriesFile, m_category); });
}

bool CEnumCategorySitesImpl::FetchNext(std::string& item) {
    if (m_next >= m_sites.size()) {
        return false;
    }
    item = m_sites[m_next++].attribute("name");
    return true;
}

} // namespace kestrix
