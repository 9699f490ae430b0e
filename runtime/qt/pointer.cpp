#include "pointer.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef ROMACHIKA_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#ifdef ROMACHIKA_PORTAL
#include "portal.h"
#endif

namespace {

std::optional<int> sizeFrom(QByteArrayView text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (!ok || size < 1 || size > 256)
        return std::nullopt;
    return size;
}

#ifndef Q_OS_WIN
// The X server's resource text, as the desktop merged it at log-in. Xlib read
// it when the display was opened, so this costs no round trip.
QByteArray xResources()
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
#endif

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

QImage readXpm(const char *const *xpm)
{
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1
        || width < 1 || height < 1 || colours < 1 || colours > 256)
        return QImage(xpm);
    QList<QRgb> table(256, 0);
    for (int i = 1; i <= colours; ++i) {
        const QByteArrayView line(xpm[i]);
        const QByteArrayView value = line.size() > 4 && line.sliced(1, 3) == QByteArrayView(" c ")
            ? line.sliced(4).trimmed() : QByteArrayView();
        bool ok = false;
        if (value == QByteArrayView("None"))
            table[uchar(line[0])] = 0;
        else if (value.size() == 7 && value[0] == '#')
            table[uchar(line[0])] = 0xFF000000u | value.sliced(1).toUInt(&ok, 16);
        if (value != QByteArrayView("None") && !ok)
            return QImage(xpm);
    }
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < height; ++y) {
        const char *row = xpm[1 + colours + y];
        if (std::strlen(row) != std::size_t(width))
            return QImage(xpm);
        std::memcpy(image.scanLine(y), row, width);
    }
    return image;
}

PointerImage drawPointer(const QImage &picture, QPoint hotSpot, qreal size, qreal dpr)
{
    const int device = std::max(1, qRound(size * dpr));
    const QSize full = picture.size();
    QSize scaled = full.width() >= full.height()
        ? QSize(device, qRound(qreal(full.height()) * device / full.width()))
        : QSize(qRound(qreal(full.width()) * device / full.height()), device);
    scaled = scaled.expandedTo(QSize(1, 1));

    // Premultiplied, so that the transparent black around the hand does not
    // darken the edge pixels that stay.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    // Back to one-bit transparency: a pixel the hand covers at least half of
    // is opaque.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xFF000000u) : 0u;
    }
    image.setDevicePixelRatio(dpr);

    const QPoint spot(int(std::floor((hotSpot.x() + 0.5) * scaled.width() / full.width())),
                      int(std::floor((hotSpot.y() + 0.5) * scaled.height() / full.height())));
    return {image, spot};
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
qreal desktopPointerSize(qreal dpr)
{
    const bool x11 = onX11();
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
    QObject::connect(PortalSettings::instance(), &PortalSettings::pointerSizeChanged, context, std::move(onChange));
#endif
}

QCursor pointerCursor(const QImage &picture, QPoint hotSpot, qreal dpr)
{
    const PointerImage pointer = drawPointer(picture, hotSpot, desktopPointerSize(dpr), dpr);
    // Qt's X11 platform puts a pixmap pointer's hot spot in the pixmap's own
    // (device) pixels; the others take it in logical pixels.
    const QPoint spot = onX11() ? pointer.hotSpot
                                : QPoint(int(pointer.hotSpot.x() / dpr), int(pointer.hotSpot.y() / dpr));
    return QCursor(QPixmap::fromImage(pointer.image), spot.x(), spot.y());
}
