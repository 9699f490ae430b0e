#include "colours.h"

#include "runtime/contrast.h"

#include <QLineEdit>
#include <QWidget>

QColor toQColor(Bgr colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The contrast is the plain rule's (runtime/contrast.h), on Qt's colours.
static Bgr toBgr(const QColor &c)
{
    return Bgr(c.blue()) << 16 | Bgr(c.green()) << 8 | Bgr(c.red());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    return ::contrastRatio(toBgr(a), toBgr(b));
}

QColor readableTextOn(const QColor &back)
{
    return toQColor(::readableTextOn(toBgr(back)));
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
