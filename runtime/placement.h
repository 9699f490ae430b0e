#pragma once

// A rectangle in logical pixels: where a window or an area lies on a screen.
struct PixelRect {
    int x, y, width, height;
};

struct PixelPoint {
    int x, y;
    friend bool operator==(const PixelPoint &, const PixelPoint &) = default;
};

// Where a window whose outer rectangle, frame included, would lie at `frame`
// goes within `area`, the part of its screen that windows may take (the
// screen less taskbars, panels and docks). A frame that lies wholly inside
// stays exactly where it is; one that sticks out is moved just enough to lie
// inside. A frame wider or taller than the area keeps its left or top edge on
// the area's, so that the window's title and its upper part are always on the
// screen, and what does not fit is cut off at the right or the bottom.
// Any unit will do, as long as both rectangles use the same.
PixelPoint fitWithin(const PixelRect &frame, const PixelRect &area);
