#pragma once

#include <array>
#include <cstdint>

// The whole state of the drill. The program keeps one, zeroed at start, for
// the life of the process; the handlers read and write it directly.
struct DrillState {
    static constexpr int kSize = 201;       // entries 0..200
    static constexpr int kGenerated = 199;  // a Start writes entries 0..198

    std::array<std::int16_t, kSize> Digits{};
    std::int16_t CorrectCount = 0;
    std::int16_t ErrorCount = 0;
    // Index of the first digit of the current pair: the advances since Start.
    std::int16_t Position = 0;
};
