#include "core/base/CKestrixHub.h"

#include "core/base/CKestrixEventsListener.h"

#include <utility>

namespace kestrix {

CKestrixHub& CKestrixHub::Get() {
    static CKestrixHub* hub = new CKestrixHub;
    return *hub;
}

template <class List, class F> bool CKestrixHub::Use(List* CKestrixHub::*list, F&& use) {
    List* target = nullptr;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        target = this->*list;
        if (!target) {
            return false;
        }
        ++m_users;
    }
    struct Done {
        CKestrixHub& hub;
        ~Done() {
            std::lock_guard<std::mutex> lk(hub.m_lock);
            if (--hub.m_users == 0) {
                hub.m_idle.notify_all();
            }
        }
    } done{*this};
    use(*target);
    return true;
}

void CKestrixHub::InstallApplication(CKestrixApp* app, CNotifier<CKestrixAppEvents>* listeners) {
    std::unique_lock<std::mutex> lk(m_lock);
    m_idle.wait(lk, [&] { return m_users == 0; });
    m_app = app;
    m_appListeners = listeners;
}

void CKestrixHub::RemoveApplication() {
    std::unique_lock<std::mutex> lk(m_lock);
    m_app = nullptr;
    m_appListeners = nullptr;
    m_started.store(false, std::memory_order_release);
    m_idle.wait(lk, [&] { return m_users == 0; });
}

CKestrixApp* CKestrixHub::GetApplication() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_app;
}

void CKestrixHub::FireAppStarted() {
    m_started.store(true, std::memory_order_release);
    CKestrixApp* const app = GetApplication();
    Use(&CKestrixHub::m_appListeners, [&](CNotifier<CKestrixAppEvents>& listeners) {
        listeners.Fire([&](CKestrixAppEvents* listener) {
            if (auto* joined = dynamic_cast<CKestrixEventsListener*>(listener)) {
                DeliverAppStarted(joined);
            } else {
                listener->OnAppStarted(app);
            }
        });
    });
}

void CKestrixHub::DeliverAppStarted(CKestrixEventsListener* listener) {
    if (listener->m_appStartedSeen.exchange(true)) {
        return;
    }
    listener->OnAppStarted(GetApplication());
}

void CKestrixHub::InstallDocument(CKestrixDoc* doc, CNotifier<CKestrixEvents>* listeners,
                                  std::function<bool()> isStopRequested) {
    std::function<bool()> old;
    std::unique_lock<std::mutex> lk(m_lock);
    m_idle.wait(lk, [&] { return m_users == 0; });
    m_doc = doc;
    m_docListeners = listeners;
    old = std::exchange(m_docStopRequested, std::move(isStopRequested));
}

void CKestrixHub::RemoveDocument() {
    std::function<bool()> old;
    std::unique_lock<std::mutex> lk(m_lock);
    m_doc = nullptr;
    m_docListeners = nullptr;
    m_idle.wait(lk, [&] { return m_users == 0; });
    old = std::exchange(m_docStopRequested, nullptr);
}

CKestrixDoc* CKestrixHub::GetDocument() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_doc;
}

bool CKestrixHub::HasDocument() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_docListeners != nullptr;
}

void CKestrixHub::JoinApplication(CKestrixAppEvents* listener) {
    Use(&CKestrixHub::m_appListeners,
        [&](CNotifier<CKestrixAppEvents>& listeners) { listeners.Register(listener); });
}

void CKestrixHub::LeaveApplication(CKestrixAppEvents* listener) {
    Use(&CKestrixHub::m_appListeners,
        [&](CNotifier<CKestrixAppEvents>& listeners) { listeners.Unregister(listener); });
}

std::optional<bool> CKestrixHub::JoinDocument(CKestrixEvents* listener) {
    std::optional<bool> stop;
    Use(&CKestrixHub::m_docListeners, [&](CNotifier<CKestrixEvents>& listeners) {
        listeners.Register(listener);
        // Read while the document cannot be removed: Remove waits for us.
        stop = m_docStopRequested ? m_docStopRequested() : false;
    });
    return stop;
}

void CKestrixHub::LeaveDocument(CKestrixEvents* listener) {
    Use(&CKestrixHub::m_docListeners,
        [&](CNotifier<CKestrixEvents>& listeners) { listeners.Unregister(listener); });
}

} // namespace kestrix
