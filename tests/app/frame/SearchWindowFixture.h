#pragma once

#include "app/frame/CToolBarSearchFor.h"
#include "core/base/CKestrixHub.h"
#include "core/base/CNotifier.h"
#include "core/document/CKestrixDoc.h"
#include "core/document/CKestrixDocHost.h"
#include "core/results/CResultsProcessor.h"
#include "platform/win/MessageQueue.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ResultsDocHost.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxFrame;

namespace kestrix::test {

// A program tree in a temporary folder (shipped web folder, a configuration with a
// history, two selected sites: "alpha" answered by the loopback server with two jobs,
// "slow" stalled until the server goes), the document with the results thread, and a
// frame holding the search tool bar, the application started.
class SearchWindowFixture {
public:
    SearchWindowFixture();
    ~SearchWindowFixture();

    // Runs the GUI loop and the UI thread's message queue until `done`.
    bool Pump(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void PumpFor(std::chrono::milliseconds duration);
    std::string ResultsXml() const;
    std::string ConfigFile() const;

    TempDir root;
    ScopedConfigHome configHome;
    LoopbackServer server;
    win::MessageQueue queue;
    std::unique_ptr<CResultsProcessor> results;
    ResultsDocHost host;
    CNotifier<CKestrixAppEvents> appListeners;
    std::unique_ptr<CKestrixDoc> doc;
    wxFrame* frame = nullptr;
    CToolBarSearchFor* bar = nullptr;
    // Pages the results thread wrote, results it announced.
    std::atomic<int> pagesWritten{0};
    std::atomic<int> resultsAdded{0};

private:
    class Pages;
    std::unique_ptr<Pages> m_pages;
};

} // namespace kestrix::test
