#pragma once

#include "runtime/formdesc.h"

#include <QCursor>
#include <QImage>
#include <QPoint>

class QWidget;

// A pointer picture drawn for one screen.
struct PointerImage {
    QImage image;     // in device pixels, carrying its device pixel ratio
    QPoint hotSpot;   // the image pixel the pointer points with, in device pixels
};

// A picture in XPM form, as C source holds it. Pictures of one character a
// pixel whose colours are "#rrggbb" or None (transparent black) are read as
// the page reads them (runtime/pointerpicture.h); any other XPM goes to Qt's
// own reader, which parses every pixel through a colour lookup.
QImage readXpm(const char *const *xpm);

// Draws `picture` at a pointer size as the page draws it
// (runtime/pointerpicture.h): its larger side becomes `size` logical pixels,
// that is size x dpr device pixels, each the area-weighted mean of the
// picture pixels it covers, the aspect kept. Every pixel comes out opaque or
// transparent (and black), as in the picture, and `hotSpot` lands on the
// pixel that covers the middle of the picture's hot spot pixel.
PointerImage drawPointer(const QImage &picture, QPoint hotSpot, qreal size, qreal dpr);

// The window's pointer: the XPM picture `xpm` drawn as drawPointer draws
// it, at the desktop's pointer size for a screen of ratio dpr, its hot spot
// given in the units the platform takes.
QCursor pointerCursor(const char *const *xpm, QPoint hotSpot, qreal dpr);

// Gives a form's window the form's pointer, drawn for the screen it is on at
// the desktop's pointer size, and draws it anew whenever that size changes
// or becomes known (the portal answers late), for as long as the window
// lives.
void setFormPointer(QWidget *window, const FormDesc &desc);

// From when the window has its native window (it shows) on: draws its
// pointer anew whenever it moves to another screen, whose pixel ratio may
// differ.
void followScreens(QWidget *window, const FormDesc &desc);
