#pragma once

#include "forms.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

// A form as data, the way a form file lists it. Places and sizes are in twips
// (1/1440 inch, 15 to a pixel at 96 dpi); colours are 0x00BBGGRR; strings are
// UTF-8. A colour left empty keeps the platform's standard for that kind, but
// for the text of an element with a background of its own: that text is black
// or white, whichever reads better there, whatever the desktop's theme.

enum class Kind { Label, TextBox, Button, Timer };
enum class Align { Left, Center };

struct FontDesc {
    double points;
    bool bold;
    // Labels only: the distance from one line's baseline to the next, in
    // twips, with the first baseline at the face's ascent; 0 keeps the
    // face's own line spacing.
    int lineTwips = 0;
};

// One member of a control array: its index, caption and horizontal extent.
struct MemberDesc {
    int index;
    const char *caption;
    int left;
    int top;
    int width;
    const char *accessibleName;  // spoken in place of the caption
};

struct ElementDesc {
    const char *name;
    Kind kind;
    int left, top, width, height;
    const char *text;
    FontDesc font;
    std::optional<Bgr> back;
    std::optional<Bgr> fore;
    Align align;
    bool visible;
    // Position in the keyboard focus order; -1 for elements that take no
    // focus. A label takes no focus on the desktop, where its number only
    // keeps its place; in the page a keypad's keys are buttons, which do.
    int tabIndex;
    // What a screen reader says the element is: the name of a text box or a
    // button; for a label, which is named by its caption, the description.
    const char *accessibleName;
    // Timers only: the interval they carry when the form opens (they open disabled).
    int interval = 0;
    // Control arrays only: the members, each sharing the row's other settings.
    std::span<const MemberDesc> members = {};
};

// Where one element, or one member of a control array, goes in another
// arrangement of the same form, in the units of the form's own table: its
// place and size in twips and its text's size in points (the weight stays
// the element's). Everything else of the element stays as its row says.
struct PlaceDesc {
    int element;
    int index;  // the member of a control array; -1 for the element itself
    int left, top, width, height;
    double points;
};

// The same form laid out for a screen of another shape (a phone held
// upright or turned): a client area of its own and a place for every
// element that shows, each member of a control array on its own. Timers
// have none.
struct ArrangementDesc {
    const char *name;
    int clientWidth, clientHeight;
    std::span<const PlaceDesc> places;
};

struct FormDesc {
    const char *name;
    const char *caption;
    int left, top;               // of the outer frame, on the screen
    int clientWidth, clientHeight;
    Bgr back;
    const char *face;            // every element's font face
    FontDesc font;
    const char *const *pointerPicture;  // an XPM picture, as C source holds it
    int pointerHotX, pointerHotY;
    std::span<const ElementDesc> elements;  // indexed by the element's number
    // Elements whose texts a screen reader hears when a handler shows them
    // (where the platform's window does not announce them by itself).
    std::span<const int> announced = {};
    // Labels that show the program's name in colours of its own: its
    // logotype, which contrast rules for text leave alone. Where text is
    // checked for contrast (a page), they are a picture of the name, named
    // by it.
    std::span<const int> logotypes = {};
    // Other arrangements of the same elements, for screens the form as
    // described serves badly (runtime/arrangement.h picks one).
    std::span<const ArrangementDesc> arrangements = {};
};

// The elements that take the keyboard focus, in focus order: the window opens
// with the focus on the first.
inline std::vector<int> focusOrder(const FormDesc &desc)
{
    std::vector<int> order;
    for (int e = 0; e < int(desc.elements.size()); ++e) {
        if (desc.elements[e].tabIndex >= 0)
            order.push_back(e);
    }
    std::ranges::stable_sort(order, {}, [&desc](int e) { return desc.elements[e].tabIndex; });
    return order;
}

constexpr int kTwipsPerPixel = 15;

// Twips to logical pixels (96 dpi; CSS pixels in a page); every twips value
// of our forms is a whole number of pixels.
constexpr int twipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// A point size as the pixel height it has at 96 dpi (11.25 pt -> 15 px), so
// that the text does not depend on the dpi the screen reports.
constexpr int pointsToPixels(double points) { return static_cast<int>(points * 96.0 / 72.0 + 0.5); }
