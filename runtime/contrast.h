#pragma once

#include "forms.h"

// Contrast of two colours as WCAG 2 defines it, from 1 (none) to 21.
double contrastRatio(Bgr a, Bgr b);

// Black or white, whichever contrasts more with `back`.
Bgr readableTextOn(Bgr back);
