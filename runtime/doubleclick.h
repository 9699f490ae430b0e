#pragma once

#include <cstdint>

// Tells a double click's second press from a single click, among a set of
// keys that share one pointer: a press is a double click's second when the
// press before it, anywhere in the window, was on the same key, within the
// double-click time, and was itself a single click. So quick presses on key
// A, key B and key A again are three single clicks, so are key A, Start and
// key A again, and a third quick press on one key is a single click again.
class DoubleClicks {
public:
    // The press on `key` at `atMs` (a clock that never goes back), judged with
    // a double-click time of `intervalMs`: true for a double click's second.
    bool isSecond(int key, std::uint64_t atMs, std::uint64_t intervalMs);
    // A press on anything but a key: the next press on a key is a single
    // click.
    void elsewhere();

private:
    bool any_ = false;  // a press was seen
    int lastKey_ = 0;
    std::uint64_t lastAt_ = 0;
    bool lastWasSecond_ = false;
};
