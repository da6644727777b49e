#pragma once

#include "core/criteria/TEnumStringImpl.h"
#include "interfaces/IEnumSiteCategories.h"
#include "platform/xml/XmlDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrix {

// Enumerates, in file order, the names of the categories in which one site
// (named by SetSite) is selected; a category that lists the site twice is
// named twice. The categories are those of the document of a given
// `categories` node; without one, the categories file is read at the first
// Reset that names a site, and its `config/categories` element is held from
// then on.
class CEnumSiteCategoriesImpl : public TEnumStringImpl<IEnumSiteCategories> {
public:
    // A new enumerator without a site name, holding its own reference to the
    // document of `categories` (which may be null).
    static HRESULT Create(IEnumSiteCategories** ppenum, const xml::XmlNode& categories,
                          const std::string& categoriesFile);

    CEnumSiteCategoriesImpl(std::string categoriesFile, const xml::XmlNode& categories,
                            std::string site);

    HRESULT Reset() override;
    HRESULT Clone(IEnumString** ppenum) override;
    HRESULT SetSite(const char* site) override;

protected:
    ~CEnumSiteCategoriesImpl() override = default;
    bool FetchNext(std::string& item) override;

private:
    HRESULT Collect();

    const std::string m_categoriesFile;
    // The document is held so that the node stays valid.
    std::optional<xml::XmlDocument> m_document;
    xml::XmlNode m_categories;
    std::vector<std::string> m_names;
    ULONG m_index = 0;
    std::string m_site;
};

} // namespace kestrix
