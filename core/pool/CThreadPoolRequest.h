#pragma once

#include "core/base/CTimerable.h"
#include "core/base/TInterfaceImpl.h"
#include "core/pool/CThreadPoolClient.h"
#include "core/pool/IThreadPool.h"
#include "core/pool/IThreadPoolRequest.h"
#include "platform/win/WinTypes.h"

namespace kestrix {

// A work item: calls its client's Execute (code, data) once, on a pool
// thread, and then frees itself.
//
// Made with new; the creator keeps no reference. The item queues itself on
// the given pool, or on the application pool when none is given, and the one
// reference belongs to whoever runs it. An item that cannot be queued never
// runs and is freed. A client that is gone (revoked) by the time the item runs
// is not called.
//
// The message-kind variants run in the creating thread's message loop
// instead, through the item's hidden window and message kMessageId.
class CThreadPoolRequest : public TInterfaceImpl<IThreadPoolRequest, 1>, public CTimerable {
public:
    static constexpr win::UINT kMessageId = 1026;

    CThreadPoolRequest(CThreadPoolClient* client, win::WPARAM code, win::LPARAM data,
                       IThreadPool* pool = nullptr);

    ULONG AddRef() override { return RefCount::AddRef(); }
    ULONG Release() override { return RefCount::Release(); }

    // On a pool thread. The client's failures are dropped.
    HRESULT Execute() override;

    // On the thread that made the item, for message kMessageId: runs the
    // client with the message's code and data, then releases the item.
    void OnMessage(const win::Message* msg) override;

protected:
    ~CThreadPoolRequest() override;

    // Builds the item without queueing it; the most-derived constructor then
    // calls Queue as its last step, so no other thread sees it half-built.
    struct Unqueued {};
    CThreadPoolRequest(Unqueued, CThreadPoolClient* client, win::WPARAM code, win::LPARAM data);

    // Hands the item over to whoever runs it; false when nobody took it.
    virtual bool Submit(IThreadPool* pool);
    // Submit; an item that nobody took is freed once its constructor is done.
    void Queue(IThreadPool* pool);
    // Posts kMessageId to the item's hidden window on the calling thread.
    bool PostToCreator();

private:
    class Ticket;
    void RunClient(win::WPARAM code, win::LPARAM data);

    CThreadPoolClient::Link m_client;
    win::LPARAM m_data;
    win::WPARAM m_code;
    win::UINT m_msgId = kMessageId;
};

} // namespace kestrix
