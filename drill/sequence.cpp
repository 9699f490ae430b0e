#include "sequence.h"

#include "runtime/random.h"

#include <cmath>

// This file is built with floating-point contraction off: a fused multiply-add
// would round u * 7 + 3 once instead of twice and change which draws give
// which digit.
std::int16_t digitFromDraw(float u)
{
    const float product = u * 7.0f;
    const float v = product + 3.0f;
    // v lies in [3, 10], where v - floor(v) is exact.
    float whole = std::floor(v);
    const float fraction = v - whole;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(whole, 2.0f) != 0.0f))
        whole += 1.0f;
    return static_cast<std::int16_t>(whole);
}

void generateDigits(DrillState &state, RandomSource &random)
{
    auto &d = state.Digits;
    random.rtcRandomize();
    auto accepted = [&d](int i) {
        if (d[i] < 3 || d[i] > 9)
            return false;
        return (i < 1 || d[i] != d[i - 1]) && (i < 2 || d[i] != d[i - 2]);
    };
    for (int i = 0; i < DrillState::kGenerated; ++i) {
        do
            d[i] = digitFromDraw(random.rtcRandomNext());
        while (!accepted(i));
    }
}
