#include "core/http/CBytesStream.h"

#include <algorithm>
#include <cstring>

namespace kestrix {

CBytesStream::CBytesStream(std::uint32_t capacity)
    : m_data(capacity > 0 ? std::make_unique<std::uint8_t[]>(capacity) : nullptr)
    , m_capacity(capacity) {}

CBytesStream::~CBytesStream() = default;

bool CBytesStream::Append(const void* bytes, std::uint32_t count) {
    if (count == 0 || bytes == nullptr) {
        return false;
    }
    const std::uint32_t room = kMaxSize - std::min(kMaxSize, m_used);
    const std::uint32_t taken = std::min(count, room);
    if (taken == 0) {
        return false;
    }
    const std::uint64_t needed = std::uint64_t{m_used} + taken;
    if (needed > m_capacity) {
        // Ten times the piece beyond the need; once the buffer holds more
        // than forty pieces' worth, a quarter of what it holds, so that a
        // large page read in small pieces is still copied only a few times.
        const std::uint64_t grown =
            needed + std::max<std::uint64_t>(std::uint64_t{kGrowthFactor} * count, m_used / 4);
        const auto capacity = static_cast<std::uint32_t>(
            std::max<std::uint64_t>(needed, std::min<std::uint64_t>(grown, kMaxSize)));
        // make_unique<T[]> value-initialises: the new block is zero-filled.
        auto block = std::make_unique<std::uint8_t[]>(capacity);
        if (m_used > 0) {
            std::memcpy(block.get(), m_data.get(), m_used);
        }
        m_data = std::move(block);
        m_capacity = capacity;
    }
    std::memcpy(m_data.get() + m_used, bytes, taken);
    m_used += taken;
    return taken == count;
}

void CBytesStream::Reset() {
    if (m_used > 0) {
        std::memset(m_data.get(), 0, m_used);
    }
    m_used = 0;
}

bool CBytesStream::GetData(const std::uint8_t*& data, std::uint32_t& size) const {
    if (m_used == 0) {
        data = nullptr;
        size = 0;
        return false;
    }
    data = m_data.get();
    size = m_used;
    return true;
}

} // namespace kestrix
