#pragma once

#include "core/base/CNotifier.h"
#include "core/search/CXmlConfigProcessorEvents.h"

#include <memory>
#include <string>

namespace kestrix {

class CSiteDocument;

// Reads one document of the site-definition language, a site file or the site
// database, and announces its `website` elements to its listeners.
class CXmlConfigProcessor {
public:
    // `siteFile`: the file to read; empty (or a path that names no file) for the
    // site database.
    explicit CXmlConfigProcessor(std::string siteFile);
    CXmlConfigProcessor(const CXmlConfigProcessor&) = delete;
    CXmlConfigProcessor& operator=(const CXmlConfigProcessor&) = delete;
    virtual ~CXmlConfigProcessor();

    // Announces every `website` at any depth, in document order (OnWebsiteFound
    // with mapped = false).
    virtual void EnumerateWebsites(const CSiteDocument& document);
    // Loads the document and runs EnumerateWebsites on it; nothing when it does not
    // load.
    virtual void Process();

    const std::string& GetSiteFile() const { return m_siteFile; }
    CNotifier<CXmlConfigProcessorEvents>& GetDefinitionEvents() { return m_definitionEvents; }

protected:
    // The site file when it exists, else the shared site database; null when neither
    // loads.
    std::shared_ptr<const CSiteDocument> LoadDocument() const;
    void FireWebsiteFound(const std::string& siteFile, const std::string& link,
                          const std::string& friendlyName, bool mapped);

private:
    CNotifier<CXmlConfigProcessorEvents> m_definitionEvents;
    std::string m_siteFile;
};

} // namespace kestrix
