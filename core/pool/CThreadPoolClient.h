#pragma once

#include "platform/win/WinTypes.h"

#include <memory>

namespace kestrix {

// An object that gives work to the pools. Its kinds of work are told apart by
// the code; the data is whatever the code says it is.
//
// Work items reach their client through a Link, which calls the client only
// while it lives: once Revoke has run (at the latest in this destructor), no
// item calls it again, and an item running on another thread is waited for.
// A class whose Execute may run on another thread than the one that destroys
// it calls Revoke first in its most-derived destructor; the base destructor's
// call comes too late for that, as the derived parts are gone by then.
class CThreadPoolClient {
public:
    class Link;

    CThreadPoolClient();
    // A copy is a client of its own: items of the original do not call it.
    CThreadPoolClient(const CThreadPoolClient&);
    CThreadPoolClient& operator=(const CThreadPoolClient&) { return *this; }

    // On the thread that runs the item: a pool thread, or the thread that
    // made a message-kind item. Empty by default.
    virtual void Execute(win::WPARAM code, win::LPARAM data);

    virtual ~CThreadPoolClient();

protected:
    // From here on no work item calls this object. Waits until calls running
    // on other threads have returned; a call on this thread (the client ending
    // itself from inside Execute) is not waited for. The wait delivers nothing,
    // so a client must not be destroyed on a thread that its running item is
    // waiting for (a sent message, say).
    void Revoke();

private:
    struct Life;
    std::shared_ptr<Life> m_life;
};

// A work item's hold on its client.
class CThreadPoolClient::Link {
public:
    Link() = default;
    explicit Link(CThreadPoolClient* client);

    // Calls the client's Execute unless the client has been revoked (or there
    // is none); answers whether it was called. Exceptions from the client
    // pass through.
    bool Execute(win::WPARAM code, win::LPARAM data) const;

private:
    CThreadPoolClient* m_client = nullptr;
    std::shared_ptr<Life> m_life;
};

} // namespace kestrix
