#include "pointersize.h"

#include <QObject>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QGuiApplication>
#endif
#ifdef ROMACHIKA_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#endif
#ifdef ROMACHIKA_PORTAL
#include "portal.h"
#endif

static std::optional<int> sizeFrom(QByteArrayView text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (!ok || size < 1 || size > 256)
        return std::nullopt;
    return size;
}

std::optional<int> pointerSizeSetting(QByteArrayView xcursorSize, QByteArrayView resources)
{
    if (auto size = sizeFrom(xcursorSize))
        return size;
    // One "name:\tvalue" per line; the last definition of a name wins.
    std::optional<int> found;
    qsizetype start = 0;
    while (start < resources.size()) {
        qsizetype end = resources.indexOf('\n', start);
        if (end < 0)
            end = resources.size();
        const QByteArrayView line = resources.sliced(start, end - start);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed() == QByteArrayView("Xcursor.size"))
            found = sizeFrom(line.sliced(colon + 1));
        start = end + 1;
    }
    return found;
}

#ifdef Q_OS_WIN
// Windows keeps the pointer size a user chooses (Settings, Accessibility,
// Mouse pointer) as CursorBaseSize, in pixels at 96 dpi, that is in logical
// pixels; without it the system's standard pointer size holds.
qreal desktopPointerSize(qreal)
{
    DWORD chosen = 0;
    DWORD bytes = sizeof chosen;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Cursors", L"CursorBaseSize", RRF_RT_REG_DWORD, nullptr,
                     &chosen, &bytes) == ERROR_SUCCESS
        && chosen >= 1 && chosen <= 256)
        return chosen;
    return GetSystemMetricsForDpi(SM_CXCURSOR, USER_DEFAULT_SCREEN_DPI);
}
#else
// The X server's resource text, as the desktop merged it at log-in. Xlib read
// it when the display was opened, so this costs no round trip.
static QByteArray xResources()
{
#ifdef ROMACHIKA_X11
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display *display = x11->display()) {
            if (const char *text = XResourceManagerString(display))
                return QByteArray(text);
        }
    }
#endif
    return {};
}

qreal desktopPointerSize(qreal dpr)
{
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QByteArray environment = qgetenv("XCURSOR_SIZE");
    const std::optional<int> setting = pointerSizeSetting(environment, x11 ? xResources() : QByteArray());
    if (setting)
        return x11 ? *setting / dpr : *setting;
#ifdef ROMACHIKA_PORTAL
    if (const std::optional<int> portal = PortalSettings::instance()->pointerSize())
        return *portal;
#endif
    return kDefaultPointerSize;
}
#endif

void followPointerSize([[maybe_unused]] QObject *context, [[maybe_unused]] std::function<void()> onChange)
{
#ifdef ROMACHIKA_PORTAL
    PortalSettings *portal = PortalSettings::instance();
    QObject::connect(portal, &PortalSettings::pointerSizeChanged, context, std::move(onChange));
    portal->ask();
#endif
}
