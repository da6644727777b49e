#include "tests/support/ResultsDocHost.h"

#include "core/base/CKestrixHub.h"
#include "core/search/CSiteDatabase.h"

namespace kestrix::test {

void EndResultsDoc(std::unique_ptr<CKestrixDoc>& doc, std::unique_ptr<CResultsProcessor>& results,
                   ResultsDocHost& host) {
    results->Quit(2000);
    doc.reset();
    results.reset();
    host.appPool.Destroy();
    CKestrixHub::Get().RemoveApplication();
    CSiteDatabase::Get().SetSource(nullptr);
}

bool ResultsDocHost::AskFileName(const FileDialog& dialog, std::string& path) {
    dialogs.push_back(dialog);
    path = answer;
    return !answer.empty();
}

void ResultsDocHost::ShowDocumentError(const std::string& text) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_errors.push_back(text);
}

std::vector<std::string> ResultsDocHost::Errors() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_errors;
}

} // namespace kestrix::test
