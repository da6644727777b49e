#pragma once

// Private to platform/inet: one request driven through its own multi handle
// on the thread that sends and reads it, so that abort() can wake it at once.

#include "platform/inet/CurlHandles.h"
#include "platform/inet/Session.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix::inet::detail {

class SessionState;

class Transfer {
public:
    // Throws InetError for an address that is not http or https, or when the
    // session is closed.
    Transfer(std::shared_ptr<SessionState> session, Method method, std::string_view url,
             std::string_view headers, std::string body);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void send();
    std::size_t read(char* buffer, std::size_t size);
    void abort() noexcept; // any thread

    int statusCode() const { return m_statusCode; }
    const std::string& rawHeaders() const { return m_rawHeaders; }
    std::optional<std::string> header(std::string_view name) const;
    std::string redirectUrl() const;
    std::string url() const;
    std::int64_t contentLength() const;

private:
    // libcurl's callbacks; they run on the thread that sends or reads, inside
    // curl_multi_perform or curl_easy_pause.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    void configure(Method method, const std::string& url, std::string_view headers);
    bool cancelled() const noexcept;
    void throwIfCancelled() const;
    // One round of work: lets libcurl move, then waits for the sockets when
    // nothing came of it.
    void pump();
    void collectDone();
    [[noreturn]] void throwFailure() const;
    std::size_t buffered() const { return m_buffer.size() - m_bufferHead; }
    void resumeWhenDrained();

    std::shared_ptr<SessionState> m_session;
    std::string m_body;
    SlistPtr m_headerList;
    MultiPtr m_multi;
    EasyPtr m_easy;
    char m_errorText[CURL_ERROR_SIZE] = {};
    bool m_follow = false;
    bool m_hostReserved = false;
    bool m_inMulti = false;

    std::atomic<bool> m_aborted{false};

    // Touched only by the thread that sends and reads (and the callbacks).
    bool m_sent = false;
    bool m_headersDone = false;
    bool m_finished = false;
    CURLcode m_result = CURLE_OK;
    bool m_overCap = false;
    bool m_headersTooLong = false;
    bool m_lengthUnheld = false; // the final answer's Content-Length overflows
    bool m_paused = false;
    bool m_stalled = false;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::string m_block; // the header block being received
    int m_blockStatus = 0;
    bool m_blockHasLocation = false;
    std::string m_rawHeaders; // the last complete final block
    int m_statusCode = 0;
    std::string m_buffer; // received body bytes not yet read, from m_bufferHead on
    std::size_t m_bufferHead = 0;
    std::size_t m_delivered = 0;
};

} // namespace kestrix::inet::detail
