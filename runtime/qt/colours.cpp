#include "colours.h"

#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

QColor toQColor(Bgr colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

static double relativeLuminance(const QColor &c)
{
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextOn(const QColor &back)
{
    const QColor black(0, 0, 0), white(255, 255, 255);
    return contrastRatio(black, back) >= contrastRatio(white, back) ? black : white;
}

void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    // A new palette costs a palette-change pass over the widget; the same
    // colour set again changes nothing on the screen. A colour that is only
    // inherited must still be set, or it would follow the desktop's palette.
    if (w->palette().isBrushSet(QPalette::Active, role) && w->palette().color(role) == colour)
        return;
    QPalette palette = w->palette();
    palette.setColor(role, colour);
    w->setPalette(palette);
}

namespace {

// The roles an element's two colours take: a text box paints on Base with
// Text, a label or a button on Window with WindowText.
struct Roles {
    QPalette::ColorRole back, fore;
};

Roles rolesOf(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w))
        return {QPalette::Base, QPalette::Text};
    return {QPalette::Window, QPalette::WindowText};
}

} // namespace

void setBack(QWidget *w, Bgr colour, bool standardFore)
{
    const Roles roles = rolesOf(w);
    const QColor back = toQColor(colour);
    setColour(w, roles.back, back);
    if (standardFore)
        setColour(w, roles.fore, readableTextOn(back));
}

void setColours(QWidget *w, const ElementDesc &row)
{
    if (row.back)
        setBack(w, *row.back, !row.fore);
    if (row.fore)
        setColour(w, rolesOf(w).fore, toQColor(*row.fore));
}
