#pragma once

#include "runtime/placement.h"

class QWidget;

// Shows a top-level window with the outer top left of its frame at
// `described` (logical pixels of the desktop), moved just enough to lie
// within its screen's available area; where it fits there, it stays exactly
// there.
void showFitted(QWidget *window, PixelPoint described);
