#pragma once

#include "platform/xml/XmlDocument.h"

#include <string>

namespace kestrix {

// Puts the search of a saved results document (.kxd) back into the configuration and
// categories files: its search string, posting period, states, categories and sites
// become the selection, and its criteria are kept as the configuration's searchInfo.
//
// The document comes from outside: only the names and values it holds are read, they
// are compared in code and never written into an XPath, and no path or file name is
// taken from it. Both files are changed under their locks (the configuration's first)
// and saved together or not at all.
class CKxdDocumentLoader {
public:
    // Reads the document. False, with the reason, when the file is missing, does not
    // parse, or is not a results document (a root kxSearchResults with a searchInfo).
    bool Load(const std::string& path, std::string* error = nullptr);

    // Selects the document's search in both files. False, with the reason and both files
    // as they were, when either file cannot be read, lacks its root lists, or cannot be
    // saved.
    bool Apply(const std::string& configFile, const std::string& categoriesFile,
               std::string* error = nullptr) const;

    // The document as read, to be shown as the results page.
    const xml::XmlDocument& GetDocument() const { return m_document; }

    static constexpr const char* kRoot = "kxSearchResults";
    static constexpr const char* kSearchInfo = "searchInfo";
    static constexpr const char* kQueryString = "queryString";
    static constexpr const char* kPostDate = "postDate";

private:
    bool ApplyToConfig(const xml::XmlDocument& config, std::string* error) const;
    bool ApplyToCategories(const xml::XmlDocument& categories, std::string* error) const;

    xml::XmlDocument m_document;
    xml::XmlNode m_searchInfo;
};

} // namespace kestrix
