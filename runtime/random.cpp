#include "random.h"

#include <chrono>

void ClockRandom::rtcRandomize()
{
    // Two Starts in quick succession must still get different sequences, so the
    // seed takes every bit of a nanosecond clock, not a coarse tick count.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::seed_seq seq{static_cast<std::uint32_t>(ns), static_cast<std::uint32_t>(ns >> 32)};
    engine_.seed(seq);
}

float ClockRandom::rtcRandomNext()
{
    return unitFloat(static_cast<std::uint32_t>(engine_()));
}
