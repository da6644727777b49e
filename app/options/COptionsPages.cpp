#include "app/options/COptionsPages.h"

#include <utility>

namespace kestrix {

int COptionsPages::AddPage(std::string title, bool hasWindow) {
    if (!hasWindow) {
        return -1;
    }
    m_titles.push_back(std::move(title));
    return GetCount() - 1;
}

bool COptionsPages::Select(int n) {
    if (!IsValidPage(n)) {
        return false;
    }
    if (n == m_current) {
        return true;
    }
    if (n > m_current && !m_next) {
        return false;
    }
    m_current = n;
    m_back = m_current != 0;
    UpdateNext();
    return true;
}

void COptionsPages::UpdateNext() {
    m_next = m_searching ? m_current < static_cast<int>(m_plugInsPage) : m_current < GetCount() - 1;
}

void COptionsPages::OnSearchStarting() {
    m_searching = true;
    UpdateNext();
    if (m_current > static_cast<int>(m_plugInsPage)) {
        Select(0);
    }
}

void COptionsPages::OnSearchDone() {
    m_searching = false;
    UpdateNext();
}

} // namespace kestrix
