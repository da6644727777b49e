#include "core/criteria/CEnumCategorySitesImpl.h"

#include "core/criteria/NewObject.h"
#include "core/criteria/SelectFromFile.h"

#include <utility>

namespace kestrix {

CEnumCategorySitesImpl::CEnumCategorySitesImpl(std::string categoriesFile, std::string category)
    : m_categoriesFile(std::move(categoriesFile))
    , m_category(std::move(category)) {
    Reset();
}

HRESULT CEnumCategorySitesImpl::Reset() {
    m_next = 0;
    m_buffer.clear();
    // The name is bound, never written into the expression, so any quote it
    // holds is matched as data.
    const auto select = [this](const xml::XmlNode& root) {
        return root.selectNodes("config/categories/category[@name=$name]/site[@selected='1']",
                                {{"name", m_category}});
    };
    return SelectFromFile(m_categoriesFile, select, m_document, m_sites);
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
