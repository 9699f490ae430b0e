#pragma once

#include "runtime/formdesc.h"

#include <QFont>
#include <QStringList>

class QWidget;

// The families a form's texts are drawn in: the named face first, under its
// Japanese and its English name; where it is missing, the first of the
// platform's stand-ins that the system has. Font fallback covers any
// character the chosen face lacks.
QStringList fontFamilies(const char *face);

// The font of an element: its size as pixels at 96 dpi, whatever the screen.
QFont fontFor(const QStringList &families, FontDesc desc);

// Font merging draws a character the element's face lacks from another font,
// at the price of a font engine of its own for each size. Where the face has
// every character of an element's text, as of the program's own texts, the
// element draws from the face alone; a text with a character the face lacks
// (or a system without the face) turns merging back on. So does a weight the
// face lacks: drawn alone, a bold made from a regular face counts as regular.
// Only for labels and buttons, whose text is only ever what the program sets:
// text boxes, where a user may type or paste anything, keep merging
// throughout.
void mergeFontsAsNeeded(QWidget *w, const QString &text);
