#pragma once

#include <cstdint>
#include <vector>

// A picture as RGBA bytes, row by row from the top left, not premultiplied.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Reads a picture in XPM form, as C source holds it, of one character a
// pixel whose colours are "#rrggbb" or None (transparent black). Any other
// form gives an empty picture.
RgbaPicture readXpmPicture(const char *const *xpm);

struct PointerPicture {
    RgbaPicture picture;
    int hotX = 0;  // the pixel the pointer points with
    int hotY = 0;
};

// Draws `picture` as a pointer whose larger side is `devicePixels`, its aspect
// kept: each pixel takes the area-weighted mean of the picture pixels it
// covers, and comes out opaque where the hand covers at least half of it,
// else transparent black, as in the picture. The hot spot lands on the pixel
// that covers the middle of picture pixel (hotX, hotY).
PointerPicture drawPointerPicture(const RgbaPicture &picture, int hotX, int hotY, int devicePixels);

// drawPointerPicture(readXpmPicture(xpm), ...), the same pixels, drawn from
// the XPM's rows in place. An XPM readXpmPicture does not read gives an
// empty picture.
PointerPicture drawXpmPointer(const char *const *xpm, int hotX, int hotY, int devicePixels);
