#pragma once

#include "app/startup/CInetCheckFlow.h"
#include "app/startup/IInetCheckView.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kestrix::test {

// The check dialog's window as a list of what was done to it, and a stand-in for the
// UI thread: dispatched tasks wait in a queue until the test runs them.
class RecordingCheckView : public IInetCheckView {
public:
    void SetCaption(const std::string& caption) override { Record("caption " + caption); }
    void SetStatus(const std::string& status) override { Record("status " + status); }
    void SetProgress(int percent) override { Record("progress " + std::to_string(percent)); }
    void ShowError(const std::string& text) override {
        Record("error " + text);
        m_closed = true; // the user can only press Close
    }
    void EndDialog(bool ok) override {
        Record(ok ? "end OK" : "end Cancel");
        m_closed = true;
    }

    CInetCheckFlow::Dispatcher Dispatcher() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            m_wake.notify_all();
        };
    }

    // Runs dispatched tasks, as the UI thread would, until the dialog ends or shows an
    // error (or the time is up).
    void RunUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        Run(limit, true);
    }
    // Runs whatever is dispatched for a while, closed or not.
    void RunFor(std::chrono::milliseconds limit) { Run(limit, false); }

    std::vector<std::string> Log() const { return m_log; }

private:
    void Run(std::chrono::milliseconds limit, bool untilClosed) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!untilClosed || !m_closed) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                if (!m_wake.wait_until(lock, deadline, [this] { return !m_tasks.empty(); })) {
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    void Record(std::string entry) { m_log.push_back(std::move(entry)); }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    // Touched only on the test's thread, which stands for the UI thread.
    std::vector<std::string> m_log;
    bool m_closed = false;
};

} // namespace kestrix::test
