#pragma once

#include "state.h"

#include <cstdint>

class RandomSource;

// One attempt's value for a draw u in [0, 1): v = u * 7 + 3 computed in single
// precision (a rounded product, then a rounded sum), then rounded to the
// nearest integer with ties to even. Gives 3..10; 10 is never accepted.
std::int16_t digitFromDraw(float u);

// Reseeds `random` once, then fills entries 0..198 of `state.Digits` with
// digits 3..9, each different from the one and the two entries before it.
// Each attempt is stored before it is tested; a rejected value is overwritten
// by the next attempt for the same entry. Nothing else is written.
void generateDigits(DrillState &state, RandomSource &random);
