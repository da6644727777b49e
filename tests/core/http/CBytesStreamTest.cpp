#include "core/http/CBytesStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

std::string Contents(const CBytesStream& stream) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!stream.GetData(data, size)) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

TEST(CBytesStream, GrowsOnceByTenTimesThePieceBeyondTheNeed) {
    CBytesStream stream(8192);
    const std::string piece(255, 'p');
    std::vector<std::uint32_t> capacities;
    for (int i = 0; i < 33; ++i) {
        ASSERT_TRUE(stream.Append(piece.data(), 255));
        if (capacities.empty() || capacities.back() != stream.GetCapacity()) {
            capacities.push_back(stream.GetCapacity());
        }
    }
    // 32 pieces fit 8192; the 33rd needs 8415 and gets 8415 + 10 x 255.
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{8192, 10965}));
    EXPECT_EQ(stream.GetSize(), 33u * 255u);
    EXPECT_EQ(Contents(stream), std::string(33 * 255, 'p'));
}

TEST(CBytesStream, GrownBlockKeepsTheBytesAndIsZeroFilledBeyondThem) {
    CBytesStream stream(4);
    ASSERT_TRUE(stream.Append("abcd", 4));
    ASSERT_TRUE(stream.Append("ef", 2));
    ASSERT_EQ(stream.GetCapacity(), 6u + 20u);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetData(data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "abcdef");
    for (std::uint32_t i = size; i < stream.GetCapacity(); ++i) {
        EXPECT_EQ(data[i], 0) << "at " << i;
    }
}

TEST(CBytesStream, EmptyAppendsAndEmptyStreamsAnswerFalse) {
    CBytesStream stream(16);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 7;
    EXPECT_FALSE(stream.GetData(data, size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(stream.Append("x", 0));
    EXPECT_FALSE(stream.Append(nullptr, 3));
    EXPECT_EQ(stream.GetSize(), 0u);

    CBytesStream none; // no block at all yet
    EXPECT_FALSE(none.GetData(data, size));
    ASSERT_TRUE(none.Append("xy", 2));
    EXPECT_EQ(Contents(none), "xy");
}

TEST(CBytesStream, ResetZeroesTheUsedBytesAndKeepsTheBlock) {
    CBytesStream stream(8);
    ASSERT_TRUE(stream.Append("secret", 6));
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetData(data, size));
    const std::uint8_t* block = data;

    stream.Reset();
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetCapacity(), 8u);
    EXPECT_FALSE(stream.GetData(data, size));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(block[i], 0);
    }
    ASSERT_TRUE(stream.Append("new", 3));
    EXPECT_EQ(Contents(stream), "new");
}

TEST(CBytesStream, LargePagesReadInSmallPiecesAreCopiedOnlyAFewTimes) {
    CBytesStream stream(8192);
    const std::string piece(255, 'x');
    int growths = 0;
    std::uint32_t capacity = stream.GetCapacity();
    while (stream.GetSize() + 255 <= (4u << 20)) {
        ASSERT_TRUE(stream.Append(piece.data(), 255));
        if (stream.GetCapacity() != capacity) {
            ++growths;
            capacity = stream.GetCapacity();
        }
    }
    // Growth by a fixed 2550 bytes would copy the page about 1600 times.
    EXPECT_LT(growths, 40);
}

TEST(CBytesStream, StopsAtTheCapKeepingWhatFits) {
    CBytesStream stream(8192);
    const std::string chunk(1 << 20, 'c');
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(stream.Append(chunk.data(), static_cast<std::uint32_t>(chunk.size())));
    }
    const std::string tail((1 << 20) + 10, 't');
    EXPECT_FALSE(stream.Append(tail.data(), static_cast<std::uint32_t>(tail.size())));
    EXPECT_EQ(stream.GetSize(), CBytesStream::kMaxSize);
    EXPECT_LE(stream.GetCapacity(), CBytesStream::kMaxSize);
    EXPECT_FALSE(stream.Append("x", 1));
    EXPECT_EQ(stream.GetSize(), CBytesStream::kMaxSize);

    const std::string kept = Contents(stream);
    EXPECT_EQ(kept.substr(0, 15u << 20), std::string(15u << 20, 'c'));
    EXPECT_EQ(kept.substr(15u << 20), std::string(1u << 20, 't'));
}

} // namespace
} // namespace kestrix
