#include "core/results/CResultsPacing.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace kestrix {
namespace {

TEST(CResultsPacing, PausesInProportionToTheInsertionWithTheFamilysCap) {
    const struct {
        bool isNT;
        std::int32_t insertionMs;
        std::int32_t pauseMs;
    } cases[] = {
        {true, 20, 30},
        {true, 200, 150},
        {true, 100, 150},
        {true, 99, 148}, // 148.5, cut to a whole number
        {true, 1, 1},
        {true, CResultsPacing::kInitialInsertionMs, 15},
        {true, 0, 0},
        {true, -5, 0},
        {true, std::numeric_limits<std::int32_t>::max(), 150},
        {false, 20, 200},
        {false, 30, 250},
        {false, 25, 250},
        {false, 24, 240},
        {false, CResultsPacing::kInitialInsertionMs, 100},
        {false, 0, 0},
        {false, std::numeric_limits<std::int32_t>::max(), 250},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CResultsPacing(row.isNT).PauseFor(row.insertionMs), row.pauseMs)
            << (row.isNT ? "NT " : "9x ") << row.insertionMs << " ms";
    }
}

} // namespace
} // namespace kestrix
