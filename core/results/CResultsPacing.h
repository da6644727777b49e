#pragma once

#include <cstdint>

namespace kestrix {

// How long the results thread rests after a result was inserted into the live
// page, so that it adds results no faster than the page can show them: in
// proportion to the time the insertion took, with a cap.
class CResultsPacing {
public:
    static constexpr double kFactorNT = 1.5;
    static constexpr std::int32_t kCapNT = 150;
    static constexpr double kFactor9x = 10.0;
    static constexpr std::int32_t kCap9x = 250;
    // The insertion time assumed until the first insertion has been timed.
    static constexpr std::int32_t kInitialInsertionMs = 10;

    explicit CResultsPacing(bool isNT)
        : m_factor(isNT ? kFactorNT : kFactor9x)
        , m_cap(isNT ? kCapNT : kCap9x) {}

    // The pause in milliseconds after an insertion of `insertionMs`: the
    // product cut to a whole number, at most the cap; never negative.
    std::int32_t PauseFor(std::int32_t insertionMs) const;

private:
    double m_factor;
    std::int32_t m_cap;
};

} // namespace kestrix
