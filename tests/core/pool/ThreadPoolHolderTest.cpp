/*
 * Checks the holder that creates, hands out and destroys one thread pool, once for each Windows
 * family. The family is set before the holder creates its pool, because it decides which pool
 * class is made.
 */
#include "PoolTestSupport.h"
#include "core/pool/CThreadPoolHolder.h"

#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

class ThreadPoolHolderTest : public ::testing::TestWithParam<Family> {
protected:
    // Set when the fixture is constructed and put back to NT when it is destroyed, so one test's
    // family does not leak into the next.
    ScopedFamily family{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Families, ThreadPoolHolderTest,
                         ::testing::Values(Family::NT, Family::Win9x),
                         [](const auto& param) { return FamilyName(param.param); });

TEST_P(ThreadPoolHolderTest, MakesThePoolOfTheFamilyOnceAndForgetsItOnDestroy) {
    CThreadPoolHolder holder;
    EXPECT_EQ(holder.GetPool(), nullptr);
    ASSERT_TRUE(holder.Create(3));
    IThreadPool* pool = holder.GetPool();
    ASSERT_NE(pool, nullptr);
    if (GetParam() == Family::NT) {
        EXPECT_NE(dynamic_cast<CThreadPool*>(pool), nullptr);
    } else {
        EXPECT_NE(dynamic_cast<CThreadPool98*>(pool), nullptr);
    }
    IThreadPoolConfig* config = nullptr;
    ASSERT_EQ(pool->QueryInterface(IThreadPoolConfig::iid, reinterpret_cast<void**>(&config)),
              S_OK);
    int size = 0;
    EXPECT_EQ(config->GetSize(&size), S_OK);
    EXPECT_EQ(size, 3);

    EXPECT_TRUE(holder.Create(5)); // a pool exists: nothing changes
    EXPECT_EQ(holder.GetPool(), pool);
    EXPECT_EQ(config->GetSize(&size), S_OK);
    EXPECT_EQ(size, 3);

    ProbeRequest probe;
    ASSERT_EQ(pool->QueueRequest(&probe), S_OK);
    // The probe lives on the stack, so the test waits until the pool has released it before going
    // on to destroy the pool.
    ASSERT_TRUE(Eventually([&] { return probe.releases.load() == 1; }));
    EXPECT_EQ(probe.runs.load(), 1);

    holder.Destroy();
    EXPECT_EQ(holder.GetPool(), nullptr);
    holder.Destroy();
    ASSERT_TRUE(holder.Create(1)); // a new pool after the old one is gone
    EXPECT_NE(holder.GetPool(), nullptr);
}

} // namespace
} // namespace kestrix::test
