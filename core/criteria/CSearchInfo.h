#pragma once

#include "core/base/RefCount.h"
#include "interfaces/IJobSearchInfo.h"
#include "interfaces/IManageJobSearchInfo.h"

#include <atomic>
#include <mutex>
#include <string>

namespace kestrix {

// The criteria of one search, behind both its reading interface
// (IJobSearchInfo) and its writing one (IManageJobSearchInfo), with one
// reference count for the whole object. Created with `new`, count 1 for the
// creator.
//
// Search threads read the criteria while plug-ins, which can reach the writing
// interface through QueryInterface, may still set them: the texts are kept
// under a lock and every reader gets its own copy.
class CSearchInfo : public RefCount, public IJobSearchInfo, public IManageJobSearchInfo {
public:
    // The per-site result limit of a search, the value of "__resultscount".
    static constexpr LONG kResultsPerSite = 500;

    // `categoriesFile`: the full path of the categories file, which the
    // category enumerators read.
    explicit CSearchInfo(std::string categoriesFile);

    // IUnknown (either interface): IUnknown and IJobSearchInfo answer the
    // IJobSearchInfo part, IManageJobSearchInfo its own part.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return RefCount::AddRef(); }
    ULONG Release() override { return RefCount::Release(); }

    // IJobSearchInfo
    HRESULT GetKeyword(std::string* keyword) override;
    HRESULT GetSearchType(LONG* searchType) override;
    HRESULT GetAliasValue(const char* name, std::string* value) override;
    HRESULT EnumStates(IEnumString** ppenum) override;
    HRESULT EnumSelCategories(IEnumSelCategories** ppenum) override;
    HRESULT GetPostDate(LONG* postDate) override;
    HRESULT GetSitesCount(LONG* sitesCount) override;
    HRESULT GetStatesCount(LONG* statesCount) override;
    HRESULT GetPostDateCaption(std::string* caption) override;

    // IManageJobSearchInfo
    HRESULT SetKeyword(const char* keyword) override;
    HRESULT SetSearchType(LONG searchType) override;
    HRESULT SetPostDate(LONG postDate) override;
    HRESULT SetStates(const char* states) override;
    HRESULT IsComplete(std::int16_t* complete) override;
    HRESULT SetSitesCount(LONG sitesCount) override;

protected:
    ~CSearchInfo() override = default;

private:
    std::string Keyword() const;
    std::string States() const;

    const std::string m_categoriesFile;
    mutable std::mutex m_textLock; // guards m_keyword and m_states
    std::string m_keyword;
    std::string m_states;
    std::atomic<LONG> m_searchType{0};
    std::atomic<LONG> m_postDate{0};
    std::atomic<LONG> m_sitesCount{0};
};

} // namespace kestrix
