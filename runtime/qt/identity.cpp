#include "identity.h"

#include <QStandardPaths>
#include <QWidget>

#ifdef ROMACHIKA_X11
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

QString desktopFileName(const QString &entryId, [[maybe_unused]] const QString &name)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryId + QStringLiteral(".desktop"));
    return entry.isEmpty() ? name : entryId;
#else
    // No desktop here reads desktop entries or shows the id: it stays as it is.
    return entryId;
#endif
}

void setWindowClass([[maybe_unused]] QWidget *window, [[maybe_unused]] const char *name)
{
#ifdef ROMACHIKA_X11
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // Qt sets the class as it creates the native window, so that comes first;
    // a window manager reads it when the window is mapped.
    QByteArray text(name);
    XClassHint hint{text.data(), text.data()};
    XSetClassHint(display, window->winId(), &hint);
    XFlush(display);
#endif
}
