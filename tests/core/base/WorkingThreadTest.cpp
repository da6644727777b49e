#include "core/base/CWorkingThread.h"
#include "core/base/CWorkingThreadCo.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace kestrix {
namespace {

using win::DWORD;
using win::Event;
using win::INFINITE;
using win::WAIT_OBJECT_0;

// What a worker's steps record; shared, so a test can read it after the
// worker is gone.
struct Record {
    std::atomic<int> inits{0};
    std::atomic<int> doIts{0};
    std::atomic<int> timeouts{0};
    std::atomic<int> exits{0};
    std::atomic<int> stepsAfterAbandon{0};
    std::atomic<bool> abandoned{false};
    std::atomic<win::ThreadId> doItThread{0};
    Event doItRan{false, false};
    Event timedOut{false, false};
    Event insideSlowDoIt{true, false};
    Event releaseSlowDoIt{true, false};
    Event slowDoItReturned{true, false};
    bool slowDoIt = false;
    bool failInit = false;
};

class CRecordingWorker : public CWorkingThreadCo {
public:
    explicit CRecordingWorker(std::shared_ptr<Record> record)
        : m_record(std::move(record)) {}
    ~CRecordingWorker() override { Stop(); }

    bool OnInit(DWORD& timeout) override {
        Note();
        ++m_record->inits;
        return !m_record->failInit && CWorkingThreadCo::OnInit(timeout);
    }
    bool OnDoIt() override {
        // Only the shared record is touched: this may outlive the object.
        const std::shared_ptr<Record> record = m_record;
        ++record->doIts;
        record->doItThread = win::GetCurrentThreadId();
        if (record->slowDoIt) {
            record->insideSlowDoIt.Set();
            record->releaseSlowDoIt.Wait(INFINITE);
            record->slowDoItReturned.Set();
            return true;
        }
        record->doItRan.Set();
        return true;
    }
    bool OnTimeout(DWORD& /*timeout*/) override {
        Note();
        ++m_record->timeouts;
        m_record->timedOut.Set();
        return true;
    }
    void GetTimeout(DWORD& timeout) override {
        Note();
        CWorkingThreadCo::GetTimeout(timeout);
    }
    void OnExit(DWORD lastResult, DWORD& exitCode) override {
        Note();
        ++m_record->exits;
        CWorkingThreadCo::OnExit(lastResult, exitCode);
    }

private:
    void Note() {
        if (m_record->abandoned) {
            ++m_record->stepsAfterAbandon;
        }
    }
    std::shared_ptr<Record> m_record;
};

TEST(WorkingThread, StartedTwiceRunsOneThread) {
    auto record = std::make_shared<Record>();
    CRecordingWorker worker(record);
    ASSERT_TRUE(worker.Start());
    const win::ThreadId first = worker.GetThreadId();
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(worker.GetThreadId(), first);
    EXPECT_TRUE(worker.Stop());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(record->inits.load(), 1);
    EXPECT_EQ(record->exits.load(), 1);
}

TEST(WorkingThread, StopWithoutAThreadReturnsAtOnce) {
    auto record = std::make_shared<Record>();
    CRecordingWorker worker(record);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(worker.Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(worker.GetThreadId(), 0u);
    EXPECT_EQ(record->inits.load(), 0);
}

TEST(WorkingThread, DoItRunsOnTheWorkerAndTimeoutsTick) {
    auto record = std::make_shared<Record>();
    CRecordingWorker worker(record);
    EXPECT_EQ(worker.SetTimeout(5), CWorkingThread::kDefaultTimeoutMs);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.DoIt());
    ASSERT_EQ(record->doItRan.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(record->doItThread.load(), worker.GetThreadId());
    EXPECT_NE(record->doItThread.load(), win::GetCurrentThreadId());
    ASSERT_EQ(record->timedOut.Wait(10000), WAIT_OBJECT_0);
    worker.Stop();
    EXPECT_EQ(record->exits.load(), 1);
}

TEST(WorkingThread, FailedInitEndsTheThreadAndItCanBeStartedAgain) {
    auto record = std::make_shared<Record>();
    record->failInit = true;
    CRecordingWorker worker(record);
    ASSERT_TRUE(worker.Start());
    for (int i = 0; i < 10000 && worker.IsRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(record->exits.load(), 1);
    EXPECT_EQ(record->timeouts.load(), 0);
    record->failInit = false;
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(record->inits.load(), 2);
}

// A worker stuck in its work past the stop wait is left to finish: the object
// may go, and once the work returns no further step runs on it. (Takes the
// stop wait of 5 s.)
TEST(WorkingThread, WorkerStuckPastTheStopWaitIsLeftToFinish) {
    auto record = std::make_shared<Record>();
    record->slowDoIt = true;
    auto worker = std::make_unique<CRecordingWorker>(record);
    ASSERT_TRUE(worker->Start());
    worker->DoIt();
    ASSERT_EQ(record->insideSlowDoIt.Wait(10000), WAIT_OBJECT_0);

    const auto start = std::chrono::steady_clock::now();
    worker.reset(); // Stop gives up after its wait; the object goes
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(CWorkingThread::kStopWaitMs - 100));
    record->abandoned = true;

    record->releaseSlowDoIt.Set();
    ASSERT_EQ(record->slowDoItReturned.Wait(10000), WAIT_OBJECT_0);
    // Give a wrong follow-up step every chance to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(record->stepsAfterAbandon.load(), 0);
    EXPECT_EQ(record->exits.load(), 0);
}

} // namespace
} // namespace kestrix
