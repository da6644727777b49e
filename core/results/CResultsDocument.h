#pragma once

#include "platform/xml/XmlDocument.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrix {

class IJobSearchInfo;
struct _tagSearchResult;

// The results document of one search (root kxSearchResults): built from the
// criteria when the search starts, then filled site by site. Every value goes
// in through the DOM, never as spliced text, so no name or result text can
// break the document.
//
// Used by one thread at a time (the results thread).
class CResultsDocument {
public:
    // The most results kept under one site entry.
    static constexpr std::size_t kMaxResultsPerSite = 500;

    // What became of one result under one site name.
    struct AddOutcome {
        bool added = false;        // stored under at least one entry of the name
        bool duplicate = false;    // some entry of the name had the link already
        bool newlyLimited = false; // some entry of the name was full and is now canceled
    };

    CResultsDocument() = default;
    CResultsDocument(const CResultsDocument&) = delete;
    CResultsDocument& operator=(const CResultsDocument&) = delete;

    // Builds the document anew: searchInfo with its states, versionInfo, a
    // copy of the first bannerInfo of the configuration file (when it has
    // one), and one category per category with a selected site, listing those
    // sites. A null criteria object gives a document without search facts.
    void Build(IJobSearchInfo* criteria, const std::string& configFile);

    const xml::XmlDocument& GetDocument() const { return m_document; }

    // Site details for every entry of the name: id, home, root, processed "0".
    void SetSiteDetails(std::string_view name, std::string_view id, std::string_view home,
                        std::string_view root);

    // Files the result under every entry of the name: no link twice in one
    // entry, at most kMaxResultsPerSite per entry; a full entry gets
    // canceled = "1" once. `openUrl` is the producing rule's open-root text.
    AddOutcome AddResult(std::string_view name, const _tagSearchResult& result,
                         std::string_view openUrl);

    // processed = "1" and failed = "1" or "0" for every entry of the name.
    void SetSiteProcessed(std::string_view name, bool failed);

    // processed = "1" for every entry still at "0".
    void MarkAllProcessed();

    // The text as XML can hold it: malformed UTF-8 becomes U+FFFD, characters
    // XML 1.0 forbids (most control characters) are dropped.
    static std::string XmlSafe(std::string_view text);

    // Appends `text` to the element as CDATA, split into several sections
    // where it holds "]]>", so that the text reads back whole.
    static bool AppendCData(const xml::XmlNode& element, std::string_view text);

private:
    struct SiteEntry {
        xml::XmlNode element;
        std::unordered_set<std::string> links;
        std::size_t count = 0;
        bool canceled = false;
    };

    // The entries of a name, none when the document lists no such site.
    const std::vector<std::size_t>* Find(std::string_view name) const;
    void AddSiteEntry(const xml::XmlNode& element, const std::string& name);

    xml::XmlDocument m_document;
    std::vector<SiteEntry> m_entries; // in document order
    std::unordered_map<std::string, std::vector<std::size_t>> m_byName;
};

} // namespace kestrix
