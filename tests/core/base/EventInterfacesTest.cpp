// Every event interface of the system, implemented together by one class as
// the document and the frame do: the operations' names must not clash.
#include "app/CDlgIContentsEvents.h"
#include "app/CEnumKestrixPlugInsEvents.h"
#include "app/CKestrixViewEvents.h"
#include "app/CMaintenanceCenterEvents.h"
#include "app/CPlugInsManagerEvents.h"
#include "core/base/CKestrixAppEvents.h"
#include "core/base/CKestrixEvents.h"
#include "core/files/CDirWalkerEvents.h"
#include "core/http/CUrlReaderStreamEvents.h"
#include "core/results/CResultsProcessorEvents.h"
#include "core/search/CSearchThreadPoolEvents.h"
#include "core/search/CUrlProcessorEvents.h"
#include "core/search/CXmlConfigProcessorEvents.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

class CEverything : public CKestrixEvents,
                    public CKestrixAppEvents,
                    public CUrlProcessorEvents,
                    public CSearchThreadPoolEvents,
                    public CXmlConfigProcessorEvents,
                    public CUrlReaderStreamEvents,
                    public CResultsProcessorEvents,
                    public CDirWalkerEvents,
                    public CKestrixViewEvents,
                    public CPlugInsManagerEvents,
                    public CEnumKestrixPlugInsEvents,
                    public CMaintenanceCenterEvents,
                    public CDlgIContentsEvents {
public:
    void OnDirectory(CDirWalker*, const std::string&, const std::string&, bool& recurse) override {
        recurse = false;
    }
    void OnGetMessageString(CKestrixApp*, std::string& text) override { text = "Ready"; }
    void OnBeforeNavigate(CKestrixView*, const std::string& url, const std::string&,
                          const std::string&, const std::string&, bool& cancel) override {
        cancel = url.empty();
    }
};

// Compiling CEverything is the check that no two interfaces' operations clash; each
// override, called through its own interface, shows that it is that interface's
// operation and not hidden by another of the same name.
TEST(EventInterfaces, OneClassImplementsThemAllWithoutClashes) {
    CEverything object;
    bool recurse = true;
    static_cast<CDirWalkerEvents&>(object).OnDirectory(nullptr, "/a/b", "b", recurse);
    EXPECT_FALSE(recurse);
    std::string text = "idle";
    static_cast<CKestrixAppEvents&>(object).OnGetMessageString(nullptr, text);
    EXPECT_EQ(text, "Ready");
    bool cancel = false, useDefault = true;
    static_cast<CKestrixViewEvents&>(object).OnBeforeNavigate(nullptr, "", "", "", "", cancel);
    static_cast<CKestrixViewEvents&>(object).OnNewWindow(nullptr, cancel, useDefault);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(useDefault); // the default leaves the flags alone
}

} // namespace
} // namespace kestrix
