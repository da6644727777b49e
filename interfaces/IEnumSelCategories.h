#pragma once

#include "interfaces/IEnumString.h"

namespace kestrix {

// Enumerates the names of the categories that hold at least one selected
// site, in file order.
class IEnumSelCategories : public IEnumString {
public:
    static constexpr IID iid = GuidLiteral("{42567D7B-4689-4E1F-AE08-E1D4211C1370}");

    // A new enumerator of the selected sites of the category that Next handed
    // out last (of no category before the first Next).
    virtual HRESULT EnumCurrentSites(IEnumString** ppenum) = 0;
};

inline constexpr const IID& IID_IEnumSelCategories = IEnumSelCategories::iid;

} // namespace kestrix
