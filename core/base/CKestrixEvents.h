#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <string>

namespace kestrix {

class CKestrixDoc;
class IJobSearchInfo;
class IManageJobSearchInfo;

// Events of the document (the search controller); the document is the first
// argument. Fired on the thread of whichever source fires them: the UI thread,
// the pools and the results thread.
class CKestrixEvents : public CNotifierEventsBase {
public:
    virtual void OnSearchStarting(CKestrixDoc* /*doc*/) {}
    virtual void FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* /*info*/) {}
    virtual void OnSearchStarted(CKestrixDoc* /*doc*/, IJobSearchInfo* /*info*/) {}
    virtual void OnSearchFinished(CKestrixDoc* /*doc*/, IJobSearchInfo* /*info*/) {}
    virtual void OnSearchDone(CKestrixDoc* /*doc*/) {}
    virtual void OnStopSearch(CKestrixDoc* /*doc*/) {}
    virtual void OnCategoriesUpdating(CKestrixDoc* /*doc*/) {}
    virtual void OnCategoriesUpdated(CKestrixDoc* /*doc*/, bool /*changed*/) {}
    virtual void OnSiteStarted(CKestrixDoc* /*doc*/, long /*started*/, long /*total*/) {}
    virtual void OnSiteFinished(CKestrixDoc* /*doc*/, long /*finished*/, long /*total*/) {}
    virtual void OnHomePageReady(CKestrixDoc* /*doc*/, const std::string& /*path*/) {}
    virtual void OnCategoriesChanged(CKestrixDoc* /*doc*/) {}
    virtual void OnConfigChanged(CKestrixDoc* /*doc*/) {}
    virtual void OnNewSearch(CKestrixDoc* /*doc*/) {}
    virtual void OnSelectionChanged(CKestrixDoc* /*doc*/) {}
    virtual void OnSearchForChanged(CKestrixDoc* /*doc*/, const std::string& /*text*/) {}
    virtual void OnStopSite(CKestrixDoc* /*doc*/, const std::string& /*siteName*/,
                            const std::string& /*siteLink*/) {}
};

} // namespace kestrix
