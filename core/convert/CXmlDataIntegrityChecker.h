#pragma once

namespace kestrix {

// Files every website of the user's site file that no entry of the categories file
// names under the categories file's "Uncategorized" list. Made on the stack by its
// caller; keeps nothing between calls.
class CXmlDataIntegrityChecker {
public:
    CXmlDataIntegrityChecker() = default;
    virtual ~CXmlDataIntegrityChecker() = default;

    // Runs on a pool thread (the document's work item). True when the categories file
    // was saved; a categories file that is missing or does not load is left untouched.
    bool CheckCategories();
};

} // namespace kestrix
