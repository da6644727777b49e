#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace kestrix {

// The writing side of a search's criteria, used by the program's listeners
// while they fill the criteria before a search. Texts are UTF-8; a null text
// is the empty text. Every method answers S_OK (E_POINTER for a null
// out-pointer) and may be called from any thread.
class IManageJobSearchInfo : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{42567D7B-4689-4E1F-AE08-E1D4211C1372}");

    virtual HRESULT SetKeyword(const char* keyword) = 0;
    // Stored unchecked.
    virtual HRESULT SetSearchType(LONG searchType) = 0;
    // Stored unchecked.
    virtual HRESULT SetPostDate(LONG postDate) = 0;
    // "All States", or state names joined by "|".
    virtual HRESULT SetStates(const char* states) = 0;
    // 1 when the keyword and the states are not empty and some site is
    // selected, else 0.
    virtual HRESULT IsComplete(std::int16_t* complete) = 0;
    virtual HRESULT SetSitesCount(LONG sitesCount) = 0;
};

inline constexpr const IID& IID_IManageJobSearchInfo = IManageJobSearchInfo::iid;

} // namespace kestrix
