#include "sequence.h"

#include "runtime/random.h"

// This file is built with floating-point contraction off: a fused multiply-add
// would round u * 7 + 3 once instead of twice and change which draws give
// which digit.
std::int16_t digitFromDraw(float u)
{
    const float product = u * 7.0f;
    const float v = product + 3.0f;
    // v lies in [3, 10]: truncation is the floor, and v - floor(v) is exact.
    const int whole = static_cast<int>(v);
    const float fraction = v - static_cast<float>(whole);
    const bool up = fraction > 0.5f || (fraction == 0.5f && whole % 2 != 0);
    return static_cast<std::int16_t>(up ? whole + 1 : whole);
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
