#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <wx/app.h>

namespace kestrix {

// A window's liveness for work that comes back to it from another thread: Post runs a
// continuation on the UI thread, and skips it when the owner of the guard is gone by
// then. Post may be called from any thread; the guard is made and destroyed on the UI
// thread, with its owner.
class CUiGuard {
public:
    CUiGuard() = default;
    ~CUiGuard() { *m_alive = false; }
    CUiGuard(const CUiGuard&) = delete;
    CUiGuard& operator=(const CUiGuard&) = delete;

    // A copy of the guard's token, taken on the UI thread, for the other thread to post
    // with.
    class Token {
    public:
        template <class F> void Post(F continuation) const {
            if (wxTheApp == nullptr) {
                return;
            }
            wxTheApp->CallAfter(
                [alive = m_alive, continuation = std::move(continuation)]() mutable {
                    if (*alive) {
                        continuation();
                    }
                });
        }

    private:
        friend class CUiGuard;
        explicit Token(std::shared_ptr<std::atomic<bool>> alive)
            : m_alive(std::move(alive)) {}
        std::shared_ptr<std::atomic<bool>> m_alive;
    };

    Token GetToken() const { return Token(m_alive); }

private:
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace kestrix
