#include "core/engine/CEngineState.h"

#include "core/engine/CTextTools.h"
#include "interfaces/IJobSearchInfo.h"
#include "platform/inet/Session.h"

#include <functional>

namespace kestrix {

namespace {

std::uint64_t HashOf(const std::string& address) {
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    return std::hash<std::string>{}(address);
}

} // namespace

// Out of line, where the criteria's class is complete.
CEngineState::CEngineState() = default;
CEngineState::~CEngineState() = default;

void CEngineState::SetCriteria(IJobSearchInfo* criteria) {
    m_criteria.reset(criteria);
}

void CEngineState::Stop() {
    m_stopped.store(true, std::memory_order_release);
    const std::lock_guard<std::mutex> guard(m_sessionLock);
    if (m_session != nullptr) {
        m_session->close();
    }
}

void CEngineState::SetSessionInUse(inet::Session* session) {
    const std::lock_guard<std::mutex> guard(m_sessionLock);
    m_session = session;
    // A stop that came before the session was set still ends its fetches.
    if (m_session != nullptr && IsStopped()) {
        m_session->close();
    }
}

bool CEngineState::AddAcceptedLink(const std::string& link) {
    return AddAcceptedKey(CTextTools::LowerAscii(link));
}

bool CEngineState::AddAcceptedKey(const std::string& lowerCaseLink) {
    return m_acceptedLinks.insert(lowerCaseLink).second;
}

void CEngineState::Enqueue(std::unique_ptr<_tagUrlInfo> request) {
    std::string address = request->url;
    m_queuedAddresses.insert(address);
    m_queue.emplace_back(std::move(request), std::move(address));
}

_tagUrlInfo* CEngineState::Head() const {
    return m_queue.empty() ? nullptr : m_queue.front().first.get();
}

void CEngineState::PopHead() {
    if (m_queue.empty()) {
        return;
    }
    const auto found = m_queuedAddresses.find(m_queue.front().second);
    if (found != m_queuedAddresses.end()) {
        m_queuedAddresses.erase(found);
    }
    m_queue.pop_front();
}

void CEngineState::ClearQueue() {
    m_queue.clear();
    m_queuedAddresses.clear();
    m_followedPages = 0;
}

bool CEngineState::TakeFollowedPage() {
    if (m_followedPages >= kMaxFollowedPages) {
        return false;
    }
    ++m_followedPages;
    return true;
}

void CEngineState::AddFetched(const std::string& address) {
    m_fetchedHashes.insert(HashOf(address));
}

bool CEngineState::IsFetchedOrQueued(const std::string& address) const {
    if (m_fetchedHashes.count(HashOf(address)) != 0 || m_queuedAddresses.count(address) != 0) {
        return true;
    }
    const _tagUrlInfo* head = Head();
    return head != nullptr && head->url == address;
}

} // namespace kestrix
