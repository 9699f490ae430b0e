#pragma once

#include <QByteArrayView>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <functional>
#include <optional>

// A pointer picture drawn for one screen.
struct PointerImage {
    QImage image;     // in device pixels, carrying its device pixel ratio
    QPoint hotSpot;   // the image pixel the pointer points with, in device pixels
};

// The pointer size, in logical pixels, used when the desktop names none.
constexpr int kDefaultPointerSize = 32;

// A picture in XPM form, as C source holds it. Pictures of one character a
// pixel whose colours are "#rrggbb" or None (transparent black) are read
// directly into an indexed image; any other XPM goes to Qt's own reader, which
// parses every pixel through a colour lookup.
QImage readXpm(const char *const *xpm);

// Draws `picture` at a pointer size: its larger side becomes `size` logical
// pixels, that is size x dpr device pixels, smoothly scaled from the full
// picture with its aspect kept. Every pixel comes out opaque or transparent
// (and black), as in the picture, and `hotSpot` lands on the pixel that
// covers the middle of the picture's hot spot pixel.
PointerImage drawPointer(const QImage &picture, QPoint hotSpot, qreal size, qreal dpr);

// The pointer size a desktop sets: XCURSOR_SIZE when it holds one, else the X
// resource Xcursor.size from the resource text (as in the RESOURCE_MANAGER
// property). Sizes outside 1..256 count as none.
std::optional<int> pointerSizeSetting(QByteArrayView xcursorSize, QByteArrayView xResources);

// The desktop's pointer size in logical pixels on a screen of ratio dpr:
// XCURSOR_SIZE, else on X11 the X resource Xcursor.size, else, where the build
// has the portal (Linux), the desktop portal's cursor-size. X11 sizes its
// pointers in screen (device) pixels; the portal's size and XCURSOR_SIZE
// elsewhere are logical. kDefaultPointerSize when the desktop says nothing.
// On Windows: the size chosen in the system's settings, else the system's
// standard pointer size.
qreal desktopPointerSize(qreal dpr);

// Runs `onChange` whenever the desktop's pointer size setting changes while
// the program runs, for as long as `context` lives. Where no change can be
// seen (no portal in the build or on the session bus), never.
void followPointerSize(QObject *context, std::function<void()> onChange);

// The window's pointer: `picture` drawn at the desktop's pointer size for a
// screen of ratio dpr, its hot spot given in the units the platform takes.
QCursor pointerCursor(const QImage &picture, QPoint hotSpot, qreal dpr);
