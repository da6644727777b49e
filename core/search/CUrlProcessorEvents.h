#pragma once

#include "core/base/CNotifierEventsBase.h"

namespace kestrix {

class CUrlProcessor;
class IJobSearchInfo;
struct _tagPageContext;
struct _tagParseRule;
struct _tagSearchResult;

// Events of one site-definition processor, fired on the search-pool thread
// that runs it; the processor is the first argument.
class CUrlProcessorEvents : public CNotifierEventsBase {
public:
    virtual void OnProcessingStarted(CUrlProcessor* /*processor*/) {}
    virtual void OnReadingUrl(CUrlProcessor* /*processor*/, _tagPageContext* /*context*/) {}
    virtual void OnProcessingFinished(CUrlProcessor* /*processor*/, IJobSearchInfo* /*info*/) {}
    virtual void OnFirstResult(CUrlProcessor* /*processor*/, _tagPageContext* /*context*/) {}
    virtual void OnPageParsed(CUrlProcessor* /*processor*/, _tagPageContext* /*context*/) {}
    virtual void OnSearchResultFound(CUrlProcessor* /*processor*/, _tagPageContext* /*context*/,
                                     _tagSearchResult* /*result*/, _tagParseRule* /*rule*/) {}
};

} // namespace kestrix
