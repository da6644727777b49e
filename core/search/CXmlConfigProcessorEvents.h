#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <string>

namespace kestrix {

class CXmlConfigProcessor;

// Events of a site-definition document's reader, fired on the search-pool
// thread that reads it; the processor is the first argument.
class CXmlConfigProcessorEvents : public CNotifierEventsBase {
public:
    virtual void OnWebsiteFound(CXmlConfigProcessor* /*processor*/, const std::string& /*siteFile*/,
                                const std::string& /*link*/, const std::string& /*friendlyName*/,
                                bool /*mapped*/) {}
};

} // namespace kestrix
