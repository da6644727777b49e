#include "platform/inet/SessionState.h"

#include "platform/inet/Transfer.h"

#include <algorithm>
#include <stdexcept>

namespace kestrix::inet::detail {

SessionState::SessionState(std::string userAgent, SessionOptions options)
    : m_userAgent(std::move(userAgent))
    , m_options(options) {
    ensureCurlGlobal();
    m_share.reset(curl_share_init());
    if (!m_share) {
        throw std::runtime_error("curl_share_init failed");
    }
    CURLSH* share = m_share.get();
    bool ok =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &SessionState::lockShare) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &SessionState::unlockShare) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK;
    for (const curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS,
                                      CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT}) {
        ok = ok && curl_share_setopt(share, CURLSHOPT_SHARE, data) == CURLSHE_OK;
    }
    if (!ok) {
        throw std::runtime_error("curl_share_setopt failed");
    }
}

SessionState::~SessionState() = default;

void SessionState::lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SessionState*>(self)->m_shareLocks[static_cast<std::size_t>(data)].lock();
}

void SessionState::unlockShare(CURL*, curl_lock_data data, void* self) {
    static_cast<SessionState*>(self)->m_shareLocks[static_cast<std::size_t>(data)].unlock();
}

void SessionState::close() noexcept {
    std::lock_guard lock(m_transfersLock);
    m_closed = true;
    for (Transfer* transfer : m_transfers) {
        transfer->abort();
    }
}

bool SessionState::enlist(Transfer* transfer) {
    std::lock_guard lock(m_transfersLock);
    if (m_closed) {
        return false;
    }
    m_transfers.push_back(transfer);
    return true;
}

void SessionState::unlist(Transfer* transfer) noexcept {
    std::lock_guard lock(m_transfersLock);
    std::erase(m_transfers, transfer);
}

} // namespace kestrix::inet::detail
