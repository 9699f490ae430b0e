#include "pointer.h"

#include "pointersize.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <cstring>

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

QCursor pointerCursor(const QImage &picture, QPoint hotSpot, qreal dpr)
{
    const PointerImage pointer = drawPointer(picture, hotSpot, desktopPointerSize(dpr), dpr);
    // Qt's X11 platform puts a pixmap pointer's hot spot in the pixmap's own
    // (device) pixels; the others take it in logical pixels.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QPoint spot = x11 ? pointer.hotSpot
                            : QPoint(int(pointer.hotSpot.x() / dpr), int(pointer.hotSpot.y() / dpr));
    return QCursor(QPixmap::fromImage(pointer.image), spot.x(), spot.y());
}

static void drawFormPointer(QWidget *window, const FormDesc &desc)
{
    // Compiled in as XPM, the picture is read without a file or an image
    // plugin: Qt would try the plugins of every image format on a picture
    // file, loading them and their libraries.
    window->setCursor(pointerCursor(readXpm(desc.pointerPicture), {desc.pointerHotX, desc.pointerHotY},
                                    window->devicePixelRatio()));
}

void setFormPointer(QWidget *window, const FormDesc &desc)
{
    drawFormPointer(window, desc);
    followPointerSize(window, [window, &desc] { drawFormPointer(window, desc); });
}

void followScreens(QWidget *window, const FormDesc &desc)
{
    QObject::connect(window->windowHandle(), &QWindow::screenChanged, window,
                     [window, &desc] { drawFormPointer(window, desc); });
}
