#pragma once

#include "core/document/CKestrixDoc.h"
#include "core/document/CKestrixDocHost.h"
#include "core/pool/CThreadPoolBase.h" // complete, for the holder's inline constructor
#include "core/pool/CThreadPoolHolder.h"
#include "core/results/CResultsProcessor.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrix::test {

// The document's host over a real results thread: the application pool, a file dialog
// answered by the test, errors recorded instead of shown.
class ResultsDocHost;

// Ends a closed document over a real results thread in the one safe order: the results
// thread, the document, the results processor, the host's pool; then the application
// in the hub and the site database the test installed.
void EndResultsDoc(std::unique_ptr<CKestrixDoc>& doc, std::unique_ptr<CResultsProcessor>& results,
                   ResultsDocHost& host);

class ResultsDocHost : public CKestrixDocHost {
public:
    explicit ResultsDocHost(CResultsProcessor& results)
        : m_results(results) {}
    IThreadPool* GetApplicationPool() override { return appPool.GetPool(); }
    CSearchThreadPoolEvents* GetResultsPoolListener() override { return &m_results; }
    CNotifier<CResultsProcessorEvents>* GetResultsEvents() override { return &m_results; }
    bool IsResultsIdle() override { return m_results.IsIdle(); }
    CResultsProcessor* GetResultsProcessor() override { return &m_results; }
    bool AskFileName(const FileDialog& dialog, std::string& path) override;
    // Also from the home page's thread.
    void ShowDocumentError(const std::string& text) override;
    std::vector<std::string> Errors() const;

    CThreadPoolHolder appPool;
    // The next file dialog's answer; empty: cancelled.
    std::string answer;
    std::vector<FileDialog> dialogs;

private:
    CResultsProcessor& m_results;
    mutable std::mutex m_lock;
    std::vector<std::string> m_errors;
};

} // namespace kestrix::test
