#pragma once

#include "formdesc.h"

#include <vector>

// Laying a form out for the room a screen gives it: as described, or in one
// of its other arrangements scaled to fill the room. Sizes are in logical
// pixels (CSS pixels in a page); plain code, for any toolkit.

// A room to lay a client area out in, once a window's frame and whatever
// the screen keeps for itself (a notch, a home indicator) are taken off.
struct Room {
    double width, height;
};

// One element, or one member of a control array, where an arrangement puts
// it: its box, on whole pixels, and its text's pixel height.
struct PlacedElement {
    int element;
    int index;  // -1 for the element itself
    int left, top, width, height;
    double textPixels;
    // From one line's baseline to the next; 0: the face's own. Only the
    // window as described sets lines closer (its notice's five lines in
    // 73 px); an arrangement's boxes have room for the face's own spacing.
    double linePixels = 0;
};

struct Arrangement {
    const ArrangementDesc *desc;  // null: the form as described
    double scale;                 // of the arrangement's own table
    int clientWidth, clientHeight;
    std::vector<PlacedElement> places;
};

// The smallest target a finger can be expected to hit, in logical pixels.
constexpr double kTouchTargetPixels = 44;

// The form as described, at the size its table gives.
Arrangement describedArrangement(const FormDesc &desc);

// The smallest side of a key (a member of a control array) of the form as
// described, scaled to the largest size at which its client area fits the
// room.
double describedKeyPixels(const FormDesc &desc, Room room);

// Whether a touch screen's room is one the form as described serves badly:
// one where, however it is scaled, its keys would be smaller than a finger's
// target. Such a room takes one of the form's arrangements, where it has any.
bool wantsArrangement(const FormDesc &desc, Room room);

// The form's arrangement that fills the room at the largest scale (upright
// on an upright screen, turned on a turned one), scaled to fit it; the form
// as described where it has none.
Arrangement arrangeFor(const FormDesc &desc, Room room);

// One arrangement scaled by `scale`: every place rounded to whole pixels by
// its edges, so that equal gaps stay within a pixel of each other, and every
// text size scaled alike.
Arrangement scaledArrangement(const ArrangementDesc &arrangement, double scale);
