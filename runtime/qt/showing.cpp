#include "showing.h"

#include "hooks.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

// Places the window, with a frame of `frame` around its inside, at its
// described place, moved just enough to lie within its screen's available
// area; where it fits there, it is left alone.
static void fitOnScreen(QWidget *w, PixelPoint described, QMargins frame)
{
    const QSize outer = w->size().grownBy(frame);
    const QRect area = w->screen()->availableGeometry();
    const PixelPoint fitted = fitWithin({described.x, described.y, outer.width(), outer.height()},
                                        {area.x(), area.y(), area.width(), area.height()});
    if (fitted != described)
        w->setGeometry(QRect(QPoint(fitted.x + frame.left(), fitted.y + frame.top()), w->size()));
}

void showFitted(QWidget *w, PixelPoint described)
{
    // Once created, the window knows its frame on most platforms; an
    // X11 window manager adds its frame only as the window shows, so there the
    // window is placed again when it has its frame.
    w->winId();
    const QMargins frame = w->windowHandle()->frameMargins();
    fitOnScreen(w, described, frame);
    new FrameWatch(w->windowHandle(), frame, [w, described](QMargins framed) { fitOnScreen(w, described, framed); });
    w->show();
}
