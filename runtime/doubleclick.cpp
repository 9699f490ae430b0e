/*
 * Remembers only the previous press's key, time and kind; elsewhere() forgets it so the next press
 * is single.
 */
#include "doubleclick.h"

bool DoubleClicks::isSecond(int key, std::uint64_t atMs, std::uint64_t intervalMs)
{
    const bool second = any_ && key == lastKey_ && !lastWasSecond_ && atMs >= lastAt_ && atMs - lastAt_ <= intervalMs;
    any_ = true;
    lastKey_ = key;
    lastAt_ = atMs;
    lastWasSecond_ = second;
    return second;
}

void DoubleClicks::elsewhere()
{
    any_ = false;
}
