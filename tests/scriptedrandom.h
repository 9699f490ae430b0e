#pragma once

#include "runtime/random.h"

#include <deque>
#include <random>
#include <vector>

// Gives the scripted draws first, then an endless seeded sequence, so that a
// test scripts only the draws it is about.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(unsigned seed = 1) : engine_(seed) {}

    void script(const std::vector<float> &list) { script_.insert(script_.end(), list.begin(), list.end()); }
    // A draw that gives `digit` (3..10) in one attempt.
    static float drawFor(int digit) { return (float(digit) - 3.0f + 0.25f) / 7.0f; }
    void scriptDigits(const std::vector<int> &digits)
    {
        for (int d : digits)
            script_.push_back(drawFor(d));
    }

    void rtcRandomize() override { ++randomizeCalls; }
    float rtcRandomNext() override
    {
        ++draws;
        if (script_.empty())
            return unitFloat(static_cast<std::uint32_t>(engine_()));
        const float u = script_.front();
        script_.pop_front();
        return u;
    }

    bool scriptUsed() const { return script_.empty(); }

    int randomizeCalls = 0;
    int draws = 0;

private:
    std::deque<float> script_;
    std::mt19937 engine_;
};
