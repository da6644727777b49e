#include "tests/support/ResultsDocHost.h"

namespace kestrix::test {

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
