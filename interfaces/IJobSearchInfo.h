#pragma once

#include "interfaces/IEnumSelCategories.h"
#include "interfaces/IEnumString.h"
#include "platform/com/IUnknown.h"

#include <string>

namespace kestrix {

// The criteria of one search, as the search engine, the results thread and
// plug-ins read them. Texts are UTF-8. A text handed out through a
// std::string* is the caller's own copy; a null out-pointer gives E_POINTER.
// Every method may be called from any thread.
class IJobSearchInfo : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{42567D7B-4689-4E1F-AE08-E1D4211C1371}");

    // The search string as typed (empty when none).
    virtual HRESULT GetKeyword(std::string* keyword) = 0;
    // 0: every word must occur ("and"); 1: any word ("or").
    virtual HRESULT GetSearchType(LONG* searchType) = 0;
    // The value of a site-language alias such as "__keyword" (name compared
    // without regard to case); empty for an unknown name. A null name is empty.
    virtual HRESULT GetAliasValue(const char* name, std::string* value) = 0;
    // A new enumerator of the state names ("All States", or the chosen ones).
    virtual HRESULT EnumStates(IEnumString** ppenum) = 0;
    // A new enumerator of the categories that hold a selected site.
    virtual HRESULT EnumSelCategories(IEnumSelCategories** ppenum) = 0;
    // Posting period: 0 all, 1 today, 2 last 7 days, 3 last 30 days.
    virtual HRESULT GetPostDate(LONG* postDate) = 0;
    // Number of selected sites.
    virtual HRESULT GetSitesCount(LONG* sitesCount) = 0;
    // Number of chosen states; 1000 while "All States" is chosen.
    virtual HRESULT GetStatesCount(LONG* statesCount) = 0;
    // The posting period as shown to the user ("All", "Last Day", ...).
    virtual HRESULT GetPostDateCaption(std::string* caption) = 0;
};

inline constexpr const IID& IID_IJobSearchInfo = IJobSearchInfo::iid;

} // namespace kestrix
