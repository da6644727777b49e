#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <string>

namespace kestrix {

class CResultsProcessor;
struct _tagSiteMessage;

// Events of the results thread, fired on that thread; the processor is the
// first argument.
class CResultsProcessorEvents : public CNotifierEventsBase {
public:
    virtual void OnResultsPageWritten(CResultsProcessor* /*processor*/,
                                      const std::string& /*path*/) {}
    virtual void OnResultAdded(CResultsProcessor* /*processor*/, _tagSiteMessage* /*message*/) {}
    virtual void OnResultsCompleted(CResultsProcessor* /*processor*/) {}
    virtual void OnSiteLimitReached(CResultsProcessor* /*processor*/,
                                    const std::string& /*siteName*/,
                                    const std::string& /*siteLink*/) {}
};

} // namespace kestrix
