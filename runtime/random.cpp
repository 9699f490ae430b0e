#include "random.h"

#include <chrono>

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005u;
} // namespace

void Pcg32::reseed(std::uint64_t seed)
{
    state_ = 0;
    next();
    state_ += seed;
    next();
}

std::uint32_t Pcg32::next()
{
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

std::uint64_t systemClockNanoseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void ClockRandom::rtcRandomize()
{
    // Two Starts in quick succession must still get different sequences, so the
    // seed takes every bit of a nanosecond clock, not a coarse tick count. The
    // browser's clock moves in whole milliseconds, though: the count of
    // reseeds, spread by an odd multiplier, keeps two seeds of one tick apart.
    ++reseeds_;
    engine_.reseed(clock_() + reseeds_ * 0x9E3779B97F4A7C15u);
}

float ClockRandom::rtcRandomNext()
{
    return unitFloat(engine_.next());
}
