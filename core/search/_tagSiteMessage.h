#pragma once

#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "interfaces/IJobSearchInfo.h"
#include "platform/com/ComPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kestrix {

// One engine event of one page, carried to another thread (the results thread,
// the view). The sender makes it and posts it; the receiver owns it. Nothing in
// it refers into a site-definition document, so it outlives the request.
//
// The page is shared, never copied: every record of one page holds the same
// immutable text, so thousands of results of a page cost one page of memory.
struct _tagSiteMessage {
    // The fetched page as received, before clean-up; null when nothing was
    // fetched. Immutable, so any thread may read it.
    std::shared_ptr<const std::string> page;
    _tagUrlInfo request;                      // copy of the page's request
    std::unique_ptr<_tagParseRule> rule;      // copy of the rule, or none
    std::unique_ptr<_tagSearchResult> result; // copy of the result, or none
    ComPtr<IJobSearchInfo> criteria;          // one reference held
    std::uint32_t tickCount = 0;              // the site number

    _tagSiteMessage() = default;

    // A deep copy: its own rule and result, one more reference on the criteria,
    // the same page.
    _tagSiteMessage(const _tagSiteMessage& other)
        : page(other.page)
        , request(other.request)
        , rule(other.rule ? std::make_unique<_tagParseRule>(*other.rule) : nullptr)
        , result(other.result ? std::make_unique<_tagSearchResult>(*other.result) : nullptr)
        , criteria(other.criteria)
        , tickCount(other.tickCount) {}

    _tagSiteMessage(_tagSiteMessage&& other) noexcept = default;

    _tagSiteMessage& operator=(const _tagSiteMessage& other) {
        if (this != &other) {
            _tagSiteMessage copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    _tagSiteMessage& operator=(_tagSiteMessage&& other) noexcept = default;

    // The page text; empty when nothing was fetched.
    const std::string& PageText() const {
        static const std::string empty;
        return page ? *page : empty;
    }
};

} // namespace kestrix
