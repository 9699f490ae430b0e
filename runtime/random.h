#pragma once

#include <cstdint>

// The drill's source of pseudo-random draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Reseeds the generator from the clock.
    virtual void rtcRandomize() = 0;
    // The next draw u, 0 <= u < 1, in single precision.
    virtual float rtcRandomNext() = 0;
};

// Maps a 32-bit draw onto [0, 1) using its top 24 bits, so that every result
// is exactly representable as a float and 1.0 can never come out (unlike
// std::generate_canonical<float>, which may round up to 1.0).
constexpr float unitFloat(std::uint32_t bits)
{
    return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
}

// PCG32 (O'Neill's permuted congruential generator, XSH RR output): good
// statistics, and reseeding is two multiplications, so a Start stays cheap.
class Pcg32 {
public:
    static constexpr std::uint64_t kDefaultStream = 721347520444481703u;

    explicit Pcg32(std::uint64_t seed = 0, std::uint64_t stream = kDefaultStream)
        : increment_(stream << 1u | 1u)
    {
        reseed(seed);
    }
    void reseed(std::uint64_t seed);
    std::uint32_t next();

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_;
};

// Nanoseconds on the system clock since its epoch.
std::uint64_t systemClockNanoseconds();

// Draws from PCG32, reseeded from a clock: by default the system's, which
// moves in nanoseconds on the desktop and in whole milliseconds in a browser.
// Two reseeds that read the same time still start different sequences.
class ClockRandom final : public RandomSource {
public:
    using Clock = std::uint64_t (*)();

    explicit ClockRandom(Clock clock = systemClockNanoseconds) : clock_(clock) {}
    void rtcRandomize() override;
    float rtcRandomNext() override;

private:
    Clock clock_;
    Pcg32 engine_;
    std::uint64_t reseeds_ = 0;
};
