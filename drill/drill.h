#pragma once

#include "state.h"

#include <cstdint>

class Forms;
class RandomSource;

// The drill's four event handlers over the shared state. They touch the window
// only through `form`, the runtime's operations on Form1, and keep no state
// of their own.
class Drill {
public:
    Drill(DrillState &state, Forms &form, RandomSource &random);

    // Start: a new sequence, the run layout, counters at 0, the first four
    // digits, and the run timer armed for 60 s from now.
    void Command1_Click();
    // Keypad key `Index` (its digit): judge it against the current pair, count
    // it, show it and arm the advance for 100 ms from now.
    void Label1_Click(std::int16_t Index);
    // Advance: the strip and the answer row move on by one.
    void Timer2_Timer();
    // End of the run: results, their colours and the rating message.
    void Timer1_Timer();

private:
    // Entries outside 0..200 read as 0, like the never-written 199 and 200, so
    // a run with more advances than the sequence has pairs goes on showing 0.
    std::int16_t digitAt(int index) const;
    void showDigit(int box, int index);

    DrillState &s_;
    Forms &form_;
    RandomSource &random_;
};
