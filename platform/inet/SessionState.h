#pragma once

// Private to platform/inet: what a session's transfers share. Transfers hold
// it by shared_ptr, so a file that outlives its Session stays sound (it only
// finds the session closed).

#include "platform/inet/CurlHandles.h"
#include "platform/inet/Session.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace kestrix::inet::detail {

class Transfer;

class SessionState {
public:
    SessionState(std::string userAgent, SessionOptions options);
    ~SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    const std::string& userAgent() const { return m_userAgent; }
    const SessionOptions& options() const { return m_options; }
    // Cookies, host names, TLS sessions and idle connections of the session.
    CURLSH* share() const { return m_share.get(); }

    bool closed() const noexcept { return m_closed.load(); }
    // Aborts every enlisted transfer; later enlist() calls fail. Any thread.
    void close() noexcept;

    // A transfer is enlisted while its handles exist, so that close() reaches
    // it; false once the session is closed.
    bool enlist(Transfer* transfer);
    void unlist(Transfer* transfer) noexcept;

private:
    // Called by libcurl on whichever thread runs a transfer of the session.
    static void lockShare(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void unlockShare(CURL* handle, curl_lock_data data, void* self);

    std::string m_userAgent;
    SessionOptions m_options;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_shareLocks;
    SharePtr m_share;

    std::atomic<bool> m_closed{false};
    std::mutex m_transfersLock; // guards m_transfers against close() from other threads
    std::vector<Transfer*> m_transfers;
};

} // namespace kestrix::inet::detail
