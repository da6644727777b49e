#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrix {

// A growable byte buffer for fetched pages. Blocks are zero-filled when
// allocated. Growth overshoots by ten times the appended amount, or by a
// quarter of the bytes held when that is more, so that a page read in small
// pieces is copied only a few times.
//
// The buffer never holds more than kMaxSize bytes: a page that big is not a
// page, and an endless answer must not exhaust memory.
class CBytesStream {
public:
    static constexpr std::uint32_t kMaxSize = std::uint32_t{16} << 20;
    static constexpr std::uint32_t kGrowthFactor = 10;

    explicit CBytesStream(std::uint32_t capacity = 0);
    virtual ~CBytesStream();
    CBytesStream(const CBytesStream&) = delete;
    CBytesStream& operator=(const CBytesStream&) = delete;

    // False for a count of 0 (or no bytes). Past kMaxSize only the bytes that
    // fit are kept, and the answer is false.
    bool Append(const void* bytes, std::uint32_t count);
    // Zeroes the used bytes; the capacity stays.
    void Reset();
    // False when nothing is stored. The pointer stays valid until the next
    // Append or Reset.
    bool GetData(const std::uint8_t*& data, std::uint32_t& size) const;

    std::uint32_t GetSize() const { return m_used; }
    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_used = 0;
    std::uint32_t m_capacity = 0;
};

} // namespace kestrix
