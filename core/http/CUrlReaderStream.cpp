#include "core/http/CUrlReaderStream.h"

#include "core/http/UrlTools.h"
#include "platform/inet/InetError.h"
#include "platform/inet/Url.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace kestrix {

namespace {

// The read status of a failed transfer; `status` when the error is none of
// those the statuses name.
int StatusOfError(int code, int status) {
    switch (code) {
    case inet::kErrorCancelled:
        return kReadAborted;
    case inet::kErrorTimeout:
        return kReadTimedOut;
    case inet::kErrorInvalidUrl:
    case inet::kErrorNameNotResolved:
    case inet::kErrorCannotConnect:
        return kReadNotAvailable;
    default:
        return status;
    }
}

bool IsRedirect(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

bool IsWebAddress(const std::string& url) {
    const auto parsed = inet::Url::parse(url);
    return parsed && (parsed->scheme == "http" || parsed->scheme == "https") &&
           !parsed->host.empty();
}

// Where a redirect answer points, made absolute against the address that
// gave it; empty without a Location.
std::string RedirectTarget(const inet::HttpFile& file, const std::string& current) {
    const std::optional<std::string> location = file.header("Location");
    if (!location || location->empty()) {
        return {};
    }
    return ResolveUrl(current, *location);
}

long ToLong(std::int64_t value) {
    return static_cast<long>(std::clamp<std::int64_t>(value, 0, LONG_MAX));
}

std::mutex& OptionsLock() {
    static std::mutex lock;
    return lock;
}

inet::SessionOptions& Options() {
    static inet::SessionOptions options;
    return options;
}

} // namespace

CUrlReaderStream::CUrlReaderStream() = default;

CUrlReaderStream::~CUrlReaderStream() = default;

std::unique_ptr<inet::Session> CUrlReaderStream::OpenSession(const std::string& userAgent) {
    return std::make_unique<inet::Session>(userAgent, GetSessionOptions());
}

inet::SessionOptions CUrlReaderStream::GetSessionOptions() {
    std::lock_guard<std::mutex> lk(OptionsLock());
    return Options();
}

void CUrlReaderStream::SetSessionOptions(const inet::SessionOptions& options) {
    std::lock_guard<std::mutex> lk(OptionsLock());
    Options() = options;
}

std::string CUrlReaderStream::GetUrl() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_url;
}

std::string CUrlReaderStream::GetRoot() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_root;
}

std::string CUrlReaderStream::GetContentType() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_contentType;
}

// Called on any thread, also while the reading thread is blocked in a read.
void CUrlReaderStream::Abort() {
    std::lock_guard<std::mutex> lk(m_lock);
    m_abort = 1;
    if (m_file) {
        m_file->abort();
    }
}

inet::HttpFile* CUrlReaderStream::Track(std::unique_ptr<inet::HttpFile> file) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_file = std::move(file);
    if (AbortRequested()) {
        m_file->abort();
        return nullptr;
    }
    return m_file.get();
}

void CUrlReaderStream::Release() {
    std::unique_ptr<inet::HttpFile> file;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        file = std::move(m_file);
    }
    // Freed outside the lock; Abort can no longer reach it.
}

void CUrlReaderStream::Start(const std::string& url, CBytesStream& buffer) {
    m_abort = 0;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_url = url;
        m_root.clear();
        m_contentType.clear();
    }
    buffer.Reset();
}

int CUrlReaderStream::ReadUrl(inet::Session& session, CBytesStream& buffer, std::string& url,
                              const std::string& headers) {
    int status = kReadFailed;
    try {
        Start(url, buffer);
        const ReleaseGuard release{*this};
        inet::HttpFile* file = OpenWithRedirects(session, url, headers, status);
        if (file != nullptr) {
            try {
                status = ReadBody(*file, buffer);
            } catch (...) {
                url = GetUrl();
                throw;
            }
            url = GetUrl();
        }
    } catch (const inet::InetError& error) {
        status = StatusOfError(error.code(), status);
    } catch (...) {
        // Any other failure leaves the status as it was.
    }
    return status;
}

int CUrlReaderStream::ReadUrl(CBytesStream& buffer, std::string& url, const std::string& headers) {
    std::unique_ptr<inet::Session> session;
    try {
        session = OpenSession(kDefaultUserAgent);
    } catch (...) {
        return kReadFailed;
    }
    const int status = ReadUrl(*session, buffer, url, headers);
    session->close();
    return status;
}

inet::HttpFile* CUrlReaderStream::OpenWithRedirects(inet::Session& session, std::string& url,
                                                    const std::string& headers, int& status) {
    std::string current = url;
    for (int hops = 0;; ++hops) {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_url = current;
        }
        // Made reachable for Abort before the blocking send.
        inet::HttpFile* file = Track(session.openRequest(inet::Method::Get, current, headers));
        if (file == nullptr) {
            status = kReadAborted;
            return nullptr;
        }
        file->send();
        if (!IsRedirect(file->statusCode())) {
            return file;
        }
        const std::string target = RedirectTarget(*file, current);
        Release();
        // No Location, another scheme (file:, ftp: ...) or an endless chain:
        // nothing is read from there.
        if (target.empty() || !IsWebAddress(target) || hops >= kMaxRedirects) {
            status = kReadFailed;
            return nullptr;
        }
        current = target;
        url = target;
    }
}

int CUrlReaderStream::ReadBody(inet::HttpFile& file, CBytesStream& buffer) {
    std::string url = GetUrl();
    const std::string fileUrl = file.url();
    if (!fileUrl.empty() && fileUrl != "http://") {
        url = fileUrl;
    }
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_url = url;
        m_root = GetRootUrl(url);
        m_contentType = file.header("Content-Type").value_or("");
    }

    int status = kReadFailed;
    // The announced length stands for the amount the server said it would
    // send; a body that stops short of it is not complete.
    long lengthKnown = ToLong(file.contentLength());
    long bytesRead = 0;
    bool overflow = false;
    char piece[kPieceSize + 1] = {};
    for (;;) {
        const std::size_t count = file.read(piece, kPieceSize);
        if (count == 0) {
            break;
        }
        if (AbortRequested()) {
            status = kReadAborted;
            break;
        }
        if (!buffer.Append(piece, static_cast<std::uint32_t>(count))) {
            overflow = true; // past the buffer's cap: what fits is kept
            break;
        }
        bytesRead += static_cast<long>(count);
        lengthKnown = std::max(lengthKnown, ToLong(file.contentLength()));
        m_notifier.Fire([&](CUrlReaderStreamEvents* listener) {
            listener->OnReadProgress(this, bytesRead, lengthKnown);
        });
    }
    if (status != kReadAborted && !overflow && bytesRead > 0 && lengthKnown <= bytesRead) {
        status = kReadComplete;
    }
    return status;
}

int CUrlReaderStream::PostForm(inet::Session& session, CBytesStream& buffer, const std::string& url,
                               const std::string& body) {
    if (url.empty()) {
        return kReadFailed;
    }
    int status = kReadFailed;
    try {
        Start(url, buffer);
        // The address must name a server and a path on it.
        const std::size_t scheme = url.find("://");
        const std::size_t path =
            scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
        if (path == std::string::npos || path == scheme + 3) {
            return kReadFailed;
        }
        const ReleaseGuard release{*this};
        inet::HttpFile* file =
            Track(session.openRequest(inet::Method::Post, url, kFormContentType, body));
        if (file == nullptr) {
            return kReadAborted;
        }
        try {
            file->send();
        } catch (...) {
            // A failure before the answer leaves the status failed, unless
            // the send was aborted.
            return AbortRequested() ? kReadAborted : kReadFailed;
        }
        try {
            status = ReadBody(*file, buffer);
        } catch (const inet::InetError& error) {
            status = StatusOfError(error.code(), status);
        }
    } catch (...) {
        // Opening the request failed, or something else did: the status
        // stays as it was.
    }
    return status;
}

} // namespace kestrix
