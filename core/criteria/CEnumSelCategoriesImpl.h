#pragma once

#include "core/criteria/TEnumStringImpl.h"
#include "interfaces/IEnumSelCategories.h"
#include "platform/xml/XmlDocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

// Enumerates, in file order, the names of the categories of the categories
// file that hold at least one selected site. The category handed out last is
// the current one, whose sites EnumCurrentSites enumerates. The file is read
// afresh on every Reset; a file that is missing or does not parse gives none.
class CEnumSelCategoriesImpl : public TEnumStringImpl<IEnumSelCategories> {
public:
    explicit CEnumSelCategoriesImpl(std::string categoriesFile);

    HRESULT Reset() override;
    HRESULT Clone(IEnumString** ppenum) override;
    HRESULT EnumCurrentSites(IEnumString** ppenum) override;

protected:
    ~CEnumSelCategoriesImpl() override = default;
    bool FetchNext(std::string& item) override;

private:
    const std::string m_categoriesFile;
    // Keeps the nodes of the list alive.
    std::optional<xml::XmlDocument> m_document;
    std::vector<xml::XmlNode> m_categories;
    std::size_t m_next = 0;
};

} // namespace kestrix
