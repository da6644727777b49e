#include "platform/inet/Transfer.h"

#include "platform/inet/InetError.h"
#include "platform/inet/SessionState.h"
#include "platform/inet/Url.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace kestrix::inet::detail {

namespace {

// Body bytes held for the reader before libcurl is paused, and the level
// below which it is resumed: the body is never held whole.
constexpr std::size_t kHighWater = std::size_t{256} << 10;
constexpr std::size_t kLowWater = std::size_t{64} << 10;
// A header block beyond this is refused, as a body past its cap is.
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;
constexpr long kMaxRedirects = 20;
constexpr int kPollMilliseconds = 1000;

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// libcurl refuses blanks inside an address; browsers send them as %20.
std::string encodeBlanks(std::string_view url) {
    std::string text;
    for (const char c : trim(url)) {
        if (c == ' ') {
            text += "%20";
        } else {
            text += c;
        }
    }
    return text;
}

// Names under "invalid" never exist (RFC 6761): they fail here, so that no
// query for them leaves the machine.
bool isReservedInvalid(std::string host) {
    text::ToLowerAscii(host);
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    return host == "invalid" || host.ends_with(".invalid");
}

// "HTTP/1.1 302 Found" -> 302; 0 when there is no code.
int statusOf(std::string_view line) {
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) {
        return 0;
    }
    int code = 0;
    for (std::size_t i = blank + 1; i < line.size() && i < blank + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
            return 0;
        }
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// Whether a Content-Length value is a number too large for any length type:
// libcurl then reads to the connection's end as if no length were given.
bool lengthOverflows(std::string_view value) {
    value = trim(value);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
        return false; // not a number at all: libcurl refuses the answer itself
    }
    value.remove_prefix(std::min(value.find_first_not_of('0'), value.size()));
    constexpr std::string_view kLargest = "9223372036854775807";
    return value.size() > kLargest.size() || (value.size() == kLargest.size() && value > kLargest);
}

// "Name: value" -> name; empty for anything else.
std::string_view headerName(std::string_view line) {
    const auto colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view{} : trim(line.substr(0, colon));
}

int errorNumberOf(CURLcode result, bool followed) {
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return kErrorTimeout;
    case CURLE_URL_MALFORMAT:
        return kErrorInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return kErrorCannotConnect;
    case CURLE_ABORTED_BY_CALLBACK:
        return kErrorCancelled;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Only a followed Location can name another scheme: the address
        // itself was checked before libcurl saw it.
        return followed ? kErrorRedirectFailed : kErrorInvalidResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return kErrorRedirectFailed;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return kErrorConnectionAborted;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return kErrorInvalidResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return kErrorSecureChannel;
    default:
        return kErrorInternal;
    }
}

template <typename Value> void setOption(CURL* easy, CURLoption option, Value value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
        throw InetError(kErrorInternal, "curl_easy_setopt failed");
    }
}

// A text the handle reports; empty when it has none.
std::string infoText(CURL* easy, CURLINFO info) {
    char* text = nullptr;
    if (curl_easy_getinfo(easy, info, &text) != CURLE_OK || text == nullptr) {
        return {};
    }
    return text;
}

} // namespace

Transfer::Transfer(std::shared_ptr<SessionState> session, Method method, std::string_view url,
                   std::string_view headers, std::string body)
    : m_session(std::move(session))
    , m_body(std::move(body))
    , m_follow(method == Method::Post) {
    const std::string text = encodeBlanks(url);
    const auto parsed = Url::parse(text);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") ||
        parsed->host.empty()) {
        throw InetError(kErrorInvalidUrl, "not an http or https address: " + text);
    }
    m_hostReserved = isReservedInvalid(parsed->host);
    configure(method, text, headers);
    // Last, so that a constructor that throws leaves nothing enlisted.
    if (!m_session->enlist(this)) {
        throw InetError(kErrorCancelled, "the session is closed");
    }
}

Transfer::~Transfer() {
    m_session->unlist(this);
    if (m_inMulti) {
        const CURLMcode result = curl_multi_remove_handle(m_multi.get(), m_easy.get());
        if (result != CURLM_OK) {
            std::fprintf(stderr, "kestrix inet: curl_multi_remove_handle failed: %s\n",
                         curl_multi_strerror(result));
        }
    }
    m_easy.reset();
    m_multi.reset();
}

void Transfer::configure(Method method, const std::string& url, std::string_view headers) {
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
    if (!m_multi || !m_easy) {
        throw InetError(kErrorInternal, "libcurl could not make a transfer");
    }
    CURL* easy = m_easy.get();
    const SessionOptions& options = m_session->options();

    setOption(easy, CURLOPT_URL, url.c_str());
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setOption(easy, CURLOPT_FOLLOWLOCATION, m_follow ? 1L : 0L);
    setOption(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    setOption(easy, CURLOPT_SHARE, m_session->share());
    setOption(easy, CURLOPT_COOKIEFILE, ""); // the cookie engine, in memory only
    setOption(easy, CURLOPT_USERAGENT, m_session->userAgent().c_str());
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    setOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    setOption(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    setOption(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    // The one bound a steady trickle cannot dodge; pump() wakes for libcurl's timers.
    setOption(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.transferTimeout.count()));
    setOption(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl's low-speed check averages over several seconds, so complete
    // silence is caught sooner by pump(); this catches a crawl.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(options.stallTimeout).count();
    setOption(easy, CURLOPT_LOW_SPEED_TIME,
              static_cast<long>(std::max<decltype(seconds)>(seconds, 1)));
    setOption(easy, CURLOPT_ERRORBUFFER, m_errorText);
    setOption(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    setOption(easy, CURLOPT_HEADERDATA, this);
    setOption(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    setOption(easy, CURLOPT_WRITEDATA, this);
    setOption(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    setOption(easy, CURLOPT_XFERINFODATA, this);
    setOption(easy, CURLOPT_NOPROGRESS, 0L);

    const auto add = [&](const std::string& line) {
        curl_slist* head = curl_slist_append(m_headerList.get(), line.c_str());
        if (head == nullptr) {
            throw InetError(kErrorInternal, "out of memory for headers");
        }
        (void)m_headerList.release(); // the same list, or its first node
        m_headerList.reset(head);
    };
    std::string_view rest = headers;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.empty()) {
            add(std::string(line));
        }
    }
    if (method == Method::Post) {
        add("Expect:"); // no 100-continue round trip before the body
        setOption(easy, CURLOPT_POST, 1L);
        setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
        setOption(easy, CURLOPT_POSTFIELDS, m_body.data());
    }
    if (m_headerList) {
        setOption(easy, CURLOPT_HTTPHEADER, m_headerList.get());
    }
}

bool Transfer::cancelled() const noexcept {
    return m_aborted.load() || m_session->closed();
}

void Transfer::throwIfCancelled() const {
    if (cancelled()) {
        throw InetError(kErrorCancelled, "the transfer was aborted");
    }
}

void Transfer::abort() noexcept {
    m_aborted = true;
    curl_multi_wakeup(m_multi.get());
}

void Transfer::send() {
    if (m_sent) {
        // A send that failed fails again; one that succeeded is not repeated.
        if (!m_headersDone) {
            throwIfCancelled();
            throwFailure();
        }
        return;
    }
    throwIfCancelled();
    m_sent = true;
    if (m_hostReserved) {
        m_finished = true;
        m_result = CURLE_COULDNT_RESOLVE_HOST;
        throw InetError(kErrorNameNotResolved, "the host name is reserved as invalid");
    }
    if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK) {
        m_finished = true;
        m_result = CURLE_FAILED_INIT;
        throw InetError(kErrorInternal, "curl_multi_add_handle failed");
    }
    m_inMulti = true;
    m_lastActivity = std::chrono::steady_clock::now();
    while (!m_headersDone && !m_finished) {
        pump();
    }
    throwIfCancelled();
    if (!m_headersDone) {
        if (m_result != CURLE_OK) {
            throwFailure();
        }
        m_headersDone = true;
    }
    if (m_statusCode == 0) {
        long code = 0;
        curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
        m_statusCode = static_cast<int>(code);
    }
}

std::size_t Transfer::read(char* buffer, std::size_t size) {
    send();
    std::size_t count = 0;
    while (count < size) {
        throwIfCancelled();
        if (buffered() > 0) {
            const std::size_t piece = std::min(size - count, buffered());
            std::memcpy(buffer + count, m_buffer.data() + m_bufferHead, piece);
            m_bufferHead += piece;
            count += piece;
            if (m_bufferHead == m_buffer.size()) {
                m_buffer.clear();
                m_bufferHead = 0;
            } else if (m_bufferHead >= kLowWater) {
                m_buffer.erase(0, m_bufferHead);
                m_bufferHead = 0;
            }
            resumeWhenDrained();
            continue;
        }
        if (m_finished) {
            if ((m_result == CURLE_OK && !m_overCap && !m_lengthUnheld) || count > 0) {
                break;
            }
            throwFailure();
        }
        pump();
    }
    return count;
}

void Transfer::resumeWhenDrained() {
    if (!m_paused || buffered() >= kLowWater) {
        return;
    }
    m_paused = false;
    // The pause was the reader's wait, not the server's silence.
    m_lastActivity = std::chrono::steady_clock::now();
    // May hand the held bytes to onBody at once, which can pause again.
    const CURLcode result = curl_easy_pause(m_easy.get(), CURLPAUSE_CONT);
    if (result != CURLE_OK && !m_finished) {
        m_finished = true;
        m_result = result;
    }
}

void Transfer::pump() {
    throwIfCancelled();
    const std::size_t before = buffered();
    const bool headersBefore = m_headersDone;
    int running = 0;
    const CURLMcode performed = curl_multi_perform(m_multi.get(), &running);
    if (performed != CURLM_OK) {
        throw InetError(kErrorInternal, curl_multi_strerror(performed));
    }
    collectDone();
    if (m_finished || buffered() != before || m_headersDone != headersBefore) {
        return;
    }
    throwIfCancelled();
    const auto silent = std::chrono::steady_clock::now() - m_lastActivity;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_session->options().stallTimeout - silent);
    if (left.count() <= 0) {
        m_finished = true;
        m_stalled = true;
        m_result = CURLE_OPERATION_TIMEDOUT;
        return;
    }
    // Returns early when a socket is ready, libcurl's own timer runs out, or
    // abort() wakes it.
    const int wait = static_cast<int>(std::min<std::int64_t>(left.count(), kPollMilliseconds));
    const CURLMcode polled = curl_multi_poll(m_multi.get(), nullptr, 0, wait, nullptr);
    if (polled != CURLM_OK) {
        throw InetError(kErrorInternal, curl_multi_strerror(polled));
    }
}

void Transfer::collectDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
            m_finished = true;
            m_result = message->data.result;
        }
    }
}

void Transfer::throwFailure() const {
    throwIfCancelled();
    if (m_overCap) {
        throw InetError(kErrorInternal, "the answer is larger than " +
                                            std::to_string(m_session->options().maxBodySize) +
                                            " bytes");
    }
    if (m_stalled) {
        throw InetError(kErrorTimeout,
                        "nothing arrived for " +
                            std::to_string(m_session->options().stallTimeout.count()) + " ms");
    }
    if (m_headersTooLong) {
        throw InetError(kErrorInvalidResponse, "the answer's headers are too long");
    }
    if (m_result == CURLE_OK && m_lengthUnheld) {
        throw InetError(kErrorInvalidResponse,
                        "the answer's Content-Length is too large to hold: the body cannot be "
                        "known to be whole");
    }
    const std::string text = m_errorText[0] != '\0' ? m_errorText : curl_easy_strerror(m_result);
    throw InetError(errorNumberOf(m_result, m_follow), text);
}

std::size_t Transfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const std::size_t length = size * count;
    if (transfer->cancelled()) {
        return 0;
    }
    transfer->m_lastActivity = std::chrono::steady_clock::now();
    try {
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            // A new answer: after an interim 1xx, or after a followed redirect.
            transfer->m_block.assign(line);
            transfer->m_blockStatus = statusOf(trim(line));
            transfer->m_blockHasLocation = false;
            transfer->m_lengthUnheld = false;
        } else if (transfer->m_headersDone) {
            return length; // trailers after a chunked body
        } else {
            if (transfer->m_block.size() + length > kMaxHeaderBytes) {
                transfer->m_headersTooLong = true;
                return 0;
            }
            transfer->m_block.append(line);
            const std::string_view name = headerName(line);
            if (text::EqualsNoCase(name, "location")) {
                transfer->m_blockHasLocation = true;
            } else if (text::EqualsNoCase(name, "content-length") &&
                       lengthOverflows(line.substr(line.find(':') + 1))) {
                transfer->m_lengthUnheld = true;
            }
        }
        const int status = transfer->m_blockStatus;
        if (trim(line).empty() && !(status >= 100 && status < 200)) {
            transfer->m_rawHeaders = transfer->m_block;
            transfer->m_statusCode = status;
            const bool followed =
                transfer->m_follow && status / 100 == 3 && transfer->m_blockHasLocation;
            if (!followed) {
                transfer->m_headersDone = true;
            }
        }
        return length;
    } catch (...) {
        return 0; // out of memory: no exception may cross libcurl
    }
}

std::size_t Transfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const std::size_t length = size * count;
    if (transfer->cancelled()) {
        return 0;
    }
    transfer->m_headersDone = true;
    transfer->m_lastActivity = std::chrono::steady_clock::now();
    if (transfer->buffered() >= kHighWater) {
        transfer->m_paused = true;
        return CURL_WRITEFUNC_PAUSE; // libcurl keeps these bytes and offers them again
    }
    try {
        const std::size_t cap = transfer->m_session->options().maxBodySize;
        const std::size_t room = cap - std::min(cap, transfer->m_delivered);
        const std::size_t taken = std::min(length, room);
        transfer->m_buffer.append(data, taken);
        transfer->m_delivered += taken;
        if (taken < length) {
            transfer->m_overCap = true;
            return 0; // ends the transfer; the bytes up to the cap are still read
        }
        return length;
    } catch (...) {
        return 0;
    }
}

int Transfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->cancelled() ? 1 : 0;
}

std::optional<std::string> Transfer::header(std::string_view name) const {
    std::string_view rest = m_rawHeaders;
    bool statusLine = true;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (statusLine) {
            statusLine = false;
            continue;
        }
        if (text::EqualsNoCase(headerName(line), name)) {
            return std::string(trim(line.substr(line.find(':') + 1)));
        }
    }
    return std::nullopt;
}

std::string Transfer::redirectUrl() const {
    return infoText(m_easy.get(), CURLINFO_REDIRECT_URL);
}

std::string Transfer::url() const {
    return infoText(m_easy.get(), CURLINFO_EFFECTIVE_URL);
}

std::int64_t Transfer::contentLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
        return -1;
    }
    return static_cast<std::int64_t>(length);
}

} // namespace kestrix::inet::detail
