#include "placement.h"

#include <algorithm>

namespace {

// One axis: the start of a span of `length` from `start`, moved into the
// span of `areaLength` from `areaStart`; the far end gives way first.
int fitAxis(int start, int length, int areaStart, int areaLength)
{
    return std::max(std::min(start, areaStart + areaLength - length), areaStart);
}

} // namespace

PixelPoint fitWithin(const PixelRect &frame, const PixelRect &area)
{
    return {fitAxis(frame.x, frame.width, area.x, area.width), fitAxis(frame.y, frame.height, area.y, area.height)};
}
