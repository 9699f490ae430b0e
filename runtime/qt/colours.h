#pragma once

#include "runtime/formdesc.h"

#include <QColor>
#include <QPalette>

class QWidget;

// The form's colours on Qt widgets, and the contrast that keeps their texts
// readable whatever the desktop's theme.

QColor toQColor(Bgr colour);

// Contrast of two colours as WCAG 2 defines it, from 1 (none) to 21.
double contrastRatio(const QColor &a, const QColor &b);

// Black or white, whichever contrasts more with `back`.
QColor readableTextOn(const QColor &back);

// Gives `w` a colour of its own in `role`, so that it no longer follows the
// desktop's palette there.
void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour);

// Sets an element's own background. An element whose text colour is the
// platform's (`standardFore`) would keep the desktop's text colour, which a
// dark theme makes light, whatever background the form gives it; so with its
// own background it takes black or white text, whichever reads better there.
void setBack(QWidget *w, Bgr colour, bool standardFore);

// Gives a new element the colours of its row; a colour the row leaves empty
// stays the platform's.
void setColours(QWidget *w, const ElementDesc &row);
