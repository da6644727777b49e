#include "core/criteria/CEnumSiteCategoriesImpl.h"

#include "core/criteria/NewObject.h"
#include "core/xml/CXmlTools.h"

#include <new>
#include <utility>

namespace kestrix {

HRESULT CEnumSiteCategoriesImpl::Create(IEnumSiteCategories** ppenum,
                                        const xml::XmlNode& categories,
                                        const std::string& categoriesFile) {
    return NewObject(ppenum, [&] {
        return new CEnumSiteCategoriesImpl(categoriesFile, categories, std::string());
    });
}

CEnumSiteCategoriesImpl::CEnumSiteCategoriesImpl(std::string categoriesFile,
                                                 const xml::XmlNode& categories, std::string site)
    : m_categoriesFile(std::move(categoriesFile))
    , m_site(std::move(site)) {
    if (categories) {
        m_document = categories.ownerDocument();
        m_categories = categories;
    }
    Reset();
}

HRESULT CEnumSiteCategoriesImpl::Reset() {
    if (m_site.empty()) {
        return S_OK;
    }
    m_index = 0;
    m_names.clear();
    m_buffer.clear();
    try {
        return Collect();
    } catch (const std::bad_alloc&) {
        m_names.clear();
        return E_OUTOFMEMORY;
    }
}

HRESULT CEnumSiteCategoriesImpl::Collect() {
    if (!m_categories) {
        xml::XmlDocument document;
        if (!CXmlTools().LoadDocument(m_categoriesFile, document) || !document.loaded()) {
            return S_OK;
        }
        const xml::XmlNode categories =
            document.node().selectSingleNode("config/categories").node();
        if (!categories) {
            return S_OK;
        }
        m_document = std::move(document);
        m_categories = categories;
    }
    if (!m_document) {
        return S_OK;
    }
    // The site name is bound, never written into the expression, so any quote
    // it holds is matched as data.
    const xml::XPathResult sites =
        m_document->node().selectNodes("//category/site[@name=$site]", {{"site", m_site}});
    for (const xml::XmlNode& site : sites.nodes()) {
        if (site.attribute("selected") == "1") {
            m_names.push_back(site.parent().attribute("name"));
        }
    }
    return S_OK;
}

HRESULT CEnumSiteCategoriesImpl::Clone(IEnumString** ppenum) {
    return NewObject(ppenum, [this] {
        return new CEnumSiteCategoriesImpl(m_categoriesFile, m_categories, m_site);
    });
}

HRESULT CEnumSiteCategoriesImpl::SetSite(const char* site) {
    try {
        const std::string name = site != nullptr ? site : "";
        if (name != m_site) {
            m_site = name;
            // Reset leaves an enumerator without a site untouched; the names of
            // the previous site must not be handed out for the new one.
            m_names.clear();
            m_index = 0;
            return Reset();
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The same site: hand out the names already found again.
    m_index = 0;
    return S_OK;
}

bool CEnumSiteCategoriesImpl::FetchNext(std::string& item) {
    if (m_index >= m_names.size()) {
        return false;
    }
    item = m_names[m_index++];
    return true;
}

} // namespace kestrix
