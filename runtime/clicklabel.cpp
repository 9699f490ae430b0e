#include "clicklabel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

// Qt judges a double click by the time since the last press anywhere, and
// where nothing moves a pointer in between, as with taps on a touch screen,
// by that time alone: a quick tap on a key after a tap on another element
// would arrive as a double click, and the next tap on that key as a single
// one. So the label judges for itself, whatever kind of event Qt delivers: a
// press is a double click's second when the press before it, on any label,
// was this label's own, within the double-click time.
namespace {
// The label that took the latest press: a press on another label in between
// makes the next press here a single click again.
QPointer<ClickLabel> lastPressed;
}

void ClickLabel::press(QMouseEvent *event)
{
    const quint64 at = event->timestamp();
    const bool second = lastPressed == this && lastPressAt_ && !lastWasSecond_ && at >= *lastPressAt_
        && at - *lastPressAt_ <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    lastPressed = this;
    lastPressAt_ = at;
    lastWasSecond_ = second;
    pressed_ = !second && event->button() == Qt::LeftButton;
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    press(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}
