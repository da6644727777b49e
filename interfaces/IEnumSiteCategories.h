#pragma once

#include "interfaces/IEnumString.h"

namespace kestrix {

// Enumerates the names of the categories in which one site is selected, in
// file order. Yields nothing until SetSite names a site.
class IEnumSiteCategories : public IEnumString {
public:
    static constexpr IID iid = GuidLiteral("{42567D7B-4689-4E1F-AE08-E1D4211C1369}");

    // A new site name restarts the enumeration from the categories; the same
    // name again hands out the names already found from the first one.
    // A null text is the empty name.
    virtual HRESULT SetSite(const char* site) = 0;
};

inline constexpr const IID& IID_IEnumSiteCategories = IEnumSiteCategories::iid;

} // namespace kestrix
