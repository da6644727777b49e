#include "core/pool/CThreadPoolClient.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrix {

struct CThreadPoolClient::Life {
    std::mutex mutex;
    std::condition_variable idle;
    bool alive = true;
    // One entry per call in progress, by the thread making it (a thread may
    // be inside twice when Execute runs a message loop).
    std::vector<std::thread::id> calls;
};

CThreadPoolClient::CThreadPoolClient()
    : m_life(std::make_shared<Life>()) {}

CThreadPoolClient::CThreadPoolClient(const CThreadPoolClient&)
    : m_life(std::make_shared<Life>()) {}

CThreadPoolClient::~CThreadPoolClient() {
    Revoke();
}

void CThreadPoolClient::Execute(win::WPARAM /*code*/, win::LPARAM /*data*/) {}

void CThreadPoolClient::Revoke() {
    Life& life = *m_life;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lk(life.mutex);
    life.alive = false;
    life.idle.wait(lk, [&] {
        return std::all_of(life.calls.begin(), life.calls.end(),
                           [&](const std::thread::id& t) { return t == self; });
    });
}

CThreadPoolClient::Link::Link(CThreadPoolClient* client)
    : m_client(client)
    , m_life(client != nullptr ? client->m_life : nullptr) {}

bool CThreadPoolClient::Link::Execute(win::WPARAM code, win::LPARAM data) const {
    if (!m_life) {
        return false;
    }
    Life& life = *m_life;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lk(life.mutex);
        if (!life.alive) {
            return false;
        }
        life.calls.push_back(self);
    }
    // Leaves the call list however Execute ends, so a waiting Revoke goes on.
    struct Leave {
        Life& life;
        std::thread::id self;
        ~Leave() {
            std::lock_guard<std::mutex> lk(life.mutex);
            life.calls.erase(std::find(life.calls.begin(), life.calls.end(), self));
            life.idle.notify_all();
        }
    } leave{life, self};
    m_client->Execute(code, data);
    return true;
}

} // namespace kestrix
