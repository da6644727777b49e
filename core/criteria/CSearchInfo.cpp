#include "core/criteria/CSearchInfo.h"

#include "core/criteria/CEnumSelCategoriesImpl.h"
#include "core/criteria/CEnumStatesImpl.h"
#include "core/criteria/NewObject.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

namespace kestrix {

namespace {

constexpr std::string_view kAllStates = "All States";
constexpr LONG kAllStatesCount = 1000;

std::string_view PostDateAlias(LONG postDate) {
    switch (postDate) {
    case 0:
        return "all";
    case 1:
        return "today";
    case 2:
        return "lastweek";
    case 3:
        return "lastmonth";
    default:
        return {};
    }
}

std::string_view PostDateCaption(LONG postDate) {
    switch (postDate) {
    case 0:
        return "All";
    case 1:
        return "Last Day";
    case 2:
        return "Last 7 Days";
    case 3:
        return "Last 30 Days";
    default:
        return {};
    }
}

std::string_view SearchTypeAlias(LONG searchType) {
    switch (searchType) {
    case 0:
        return "and";
    case 1:
        return "or";
    default:
        return {};
    }
}

// Copies `text` (null meaning empty) before taking the lock, so that readers
// never wait on an allocation, then swaps it in under the lock.
HRESULT StoreText(std::mutex& lock, std::string& target, const char* text) {
    try {
        std::string copy = text != nullptr ? text : "";
        const std::lock_guard guard(lock);
        target = std::move(copy);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

CSearchInfo::CSearchInfo(std::string categoriesFile)
    : m_categoriesFile(std::move(categoriesFile))
    , m_states(kAllStates) {}

HRESULT CSearchInfo::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IJobSearchInfo) {
        IJobSearchInfo* reader = this;
        *ppv = reader;
    } else if (riid == IID_IManageJobSearchInfo) {
        IManageJobSearchInfo* writer = this;
        *ppv = writer;
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

std::string CSearchInfo::Keyword() const {
    const std::lock_guard lock(m_textLock);
    return m_keyword;
}

std::string CSearchInfo::States() const {
    const std::lock_guard lock(m_textLock);
    return m_states;
}

HRESULT CSearchInfo::GetKeyword(std::string* keyword) {
    if (keyword == nullptr) {
        return E_POINTER;
    }
    try {
        *keyword = Keyword();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CSearchInfo::GetSearchType(LONG* searchType) {
    if (searchType == nullptr) {
        return E_POINTER;
    }
    *searchType = m_searchType.load();
    return S_OK;
}

HRESULT CSearchInfo::GetAliasValue(const char* name, std::string* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    const std::string_view alias = name != nullptr ? name : "";
    try {
        if (text::EqualsNoCase(alias, "__keyword")) {
            *value = Keyword();
        } else if (text::EqualsNoCase(alias, "__state")) {
            *value = States();
        } else if (text::EqualsNoCase(alias, "__postdate")) {
            *value = PostDateAlias(m_postDate.load());
        } else if (text::EqualsNoCase(alias, "__searchtype")) {
            *value = SearchTypeAlias(m_searchType.load());
        } else if (text::EqualsNoCase(alias, "__resultscount")) {
            *value = std::to_string(kResultsPerSite);
        } else {
            value->clear();
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CSearchInfo::EnumStates(IEnumString** ppenum) {
    return NewObject(ppenum, [this] { return new CEnumStatesImpl(States()); });
}

HRESULT CSearchInfo::EnumSelCategories(IEnumSelCategories** ppenum) {
    return NewObject(ppenum, [this] { return new CEnumSelCategoriesImpl(m_categoriesFile); });
}

HRESULT CSearchInfo::GetPostDate(LONG* postDate) {
    if (postDate == nullptr) {
        return E_POINTER;
    }
    *postDate = m_postDate.load();
    return S_OK;
}

HRESULT CSearchInfo::GetSitesCount(LONG* sitesCount) {
    if (sitesCount == nullptr) {
        return E_POINTER;
    }
    *sitesCount = m_sitesCount.load();
    return S_OK;
}

HRESULT CSearchInfo::GetStatesCount(LONG* statesCount) {
    if (statesCount == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard lock(m_textLock);
    if (text::EqualsNoCase(m_states, kAllStates)) {
        *statesCount = kAllStatesCount;
    } else if (m_states.empty()) {
        *statesCount = 0;
    } else {
        // A separator in front of the first name does not start a new one.
        *statesCount = 1 + static_cast<LONG>(std::count(m_states.begin() + 1, m_states.end(), '|'));
    }
    return S_OK;
}

HRESULT CSearchInfo::GetPostDateCaption(std::string* caption) {
    if (caption == nullptr) {
        return E_POINTER;
    }
    try {
        *caption = PostDateCaption(m_postDate.load());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CSearchInfo::SetKeyword(const char* keyword) {
    return StoreText(m_textLock, m_keyword, keyword);
}

HRESULT CSearchInfo::SetSearchType(LONG searchType) {
    m_searchType.store(searchType);
    return S_OK;
}

HRESULT CSearchInfo::SetPostDate(LONG postDate) {
    m_postDate.store(postDate);
    return S_OK;
}

HRESULT CSearchInfo::SetStates(const char* states) {
    return StoreText(m_textLock, m_states, states);
}

HRESULT CSearchInfo::IsComplete(std::int16_t* complete) {
    if (complete == nullptr) {
        return E_POINTER;
    }
    bool textsGiven = false;
    {
        const std::lock_guard lock(m_textLock);
        textsGiven = !m_keyword.empty() && !m_states.empty();
    }
    *complete = textsGiven && m_sitesCount.load() != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CSearchInfo::SetSitesCount(LONG sitesCount) {
    m_sitesCount.store(sitesCount);
    return S_OK;
}

} // namespace kestrix
