#pragma once

#include "core/criteria/TEnumStringImpl.h"
#include "interfaces/IEnumString.h"
#include "platform/xml/XmlDocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

// Enumerates, in file order, the names of the selected sites of one category
// of the categories file. The file is read afresh on every Reset; a file that
// is missing or does not parse gives no sites.
class CEnumCategorySitesImpl : public TEnumStringImpl<IEnumString> {
public:
    CEnumCategorySitesImpl(std::string categoriesFile, std::string category);

    HRESULT Reset() override;
    HRESULT Clone(IEnumString** ppenum) override;

protected:
    ~CEnumCategorySitesImpl() override = default;
    bool FetchNext(std::string& item) override;

private:
    const std::string m_categoriesFile;
    const std::string m_category;
    // Keeps the nodes of the selection alive.
    std::optional<xml::XmlDocument> m_document;
    std::vector<xml::XmlNode> m_sites;
    std::size_t m_next = 0;
};

} // namespace kestrix
