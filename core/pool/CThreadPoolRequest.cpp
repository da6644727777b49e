#include "core/pool/CThreadPoolRequest.h"

#include "core/base/CException.h"
#include "core/pool/CThreadPoolHolder.h"
#include "platform/com/ComPtr.h"
#include "platform/win/MessageQueue.h"

#include <vector>

namespace kestrix {

namespace {

// Items of this thread that nobody took. An item cannot free itself inside
// its own constructor, so it is freed here once that has returned: when this
// thread makes its next item, or when the thread ends.
class UnqueuedItems {
public:
    UnqueuedItems() = default;
    UnqueuedItems(const UnqueuedItems&) = delete;
    UnqueuedItems& operator=(const UnqueuedItems&) = delete;
    ~UnqueuedItems() { FreeAll(); }

    void Add(IThreadPoolRequest* item) {
        m_items.emplace_back(); // may throw: then nothing is released in the constructor
        m_items.back().attach(item);
    }
    void FreeAll() {
        // Released outside the list: an item's destructor may make a new item.
        std::vector<ComPtr<IThreadPoolRequest>> items;
        items.swap(m_items);
    }

private:
    std::vector<ComPtr<IThreadPoolRequest>> m_items;
};

UnqueuedItems& ThreadUnqueued() {
    thread_local UnqueuedItems items;
    return items;
}

} // namespace

// The reference of an item posted to its own window. A message that is
// dropped before delivery (its thread's queue closed) frees its payload, and
// so the item, which then never runs.
class CThreadPoolRequest::Ticket {
public:
    Ticket() = default;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    // Takes over the item's reference once the post has gone through: a refused
    // post must not free an item whose constructor is still running.
    void Arm(CThreadPoolRequest* item) { m_item.attach(item); }
    // Delivery: the item runs, then its reference goes.
    ComPtr<CThreadPoolRequest> Take() { return std::move(m_item); }

private:
    ComPtr<CThreadPoolRequest> m_item;
};

CThreadPoolRequest::CThreadPoolRequest(CThreadPoolClient* client, win::WPARAM code,
                                       win::LPARAM data, IThreadPool* pool)
    : CThreadPoolRequest(Unqueued{}, client, code, data) {
    Queue(pool);
}

CThreadPoolRequest::CThreadPoolRequest(Unqueued, CThreadPoolClient* client, win::WPARAM code,
                                       win::LPARAM data)
    : m_client(client)
    , m_data(data)
    , m_code(code) {
    // Earlier items of this thread that nobody took have finished building.
    ThreadUnqueued().FreeAll();
}

CThreadPoolRequest::~CThreadPoolRequest() {
    DestroyTimerWindow();
}

bool CThreadPoolRequest::Submit(IThreadPool* pool) {
    if (pool == nullptr) {
        pool = CThreadPoolHolder::GetApplicationPool();
    }
    return pool != nullptr && SUCCEEDED(pool->QueueRequest(this));
}

void CThreadPoolRequest::Queue(IThreadPool* pool) {
    bool taken = false;
    try {
        taken = Submit(pool);
    } catch (...) {
        taken = false;
    }
    if (!taken) {
        ThreadUnqueued().Add(this);
    }
}

bool CThreadPoolRequest::PostToCreator() {
    const win::HWND hwnd = CreateTimerWindow();
    if (hwnd == 0) {
        return false; // this thread has no message loop to run the item in
    }
    auto payload = std::make_unique<win::PayloadOf<Ticket>>();
    Ticket& ticket = payload->value;
    if (!win::PostMessage(hwnd, m_msgId, m_code, m_data, std::move(payload))) {
        return false;
    }
    // Only this thread delivers or drops the message, and it is busy here.
    ticket.Arm(this);
    return true;
}

void CThreadPoolRequest::RunClient(win::WPARAM code, win::LPARAM data) {
    try {
        m_client.Execute(code, data);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // A failing client must not take its thread down.
    }
}

HRESULT CThreadPoolRequest::Execute() {
    RunClient(m_code, m_data);
    return S_OK;
}

void CThreadPoolRequest::OnMessage(const win::Message* msg) {
    if (msg == nullptr || msg->message != m_msgId) {
        return;
    }
    // The message carries the item's reference; dropping it frees the item and its
    // window, from inside the window's handler.
    ComPtr<CThreadPoolRequest> self;
    if (Ticket* ticket = win::PayloadAs<Ticket>(*msg)) {
        self = ticket->Take();
    }
    RunClient(msg->wParam, static_cast<win::LPARAM>(msg->lParam));
}

} // namespace kestrix
