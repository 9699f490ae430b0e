#pragma once

#include "runtime/formdesc.h"

#include <QStringList>
#include <functional>
#include <vector>

class DoubleClicks;
class QObject;
class QWidget;

// Builds the Qt objects of element number `element` of a form from its row,
// as children of `parent`, its texts in `families`: a label (for a control
// array, one label per member at the member's index, and none at an index
// no member has), a text box, a button, or a one-shot timer. Each is placed
// at its fixed place, in its font and colours, shown or hidden, and named as
// its row names it. `clicked` runs with the member's index (-1 for a plain
// element) on a click of a label or a button, and on a timer's tick. The
// labels tell a double click from two clicks with `judge`, which all the
// labels of one window share.
std::vector<QObject *> buildElement(int element, const ElementDesc &row, QWidget *parent, const QStringList &families,
                                    DoubleClicks &judge, const std::function<void(int index)> &clicked);
