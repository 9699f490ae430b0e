#include "pointer.h"

#include "pointersize.h"
#include "runtime/pointerpicture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace {

QImage toQImage(const RgbaPicture &picture)
{
    return QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888)
        .copy();
}

RgbaPicture toRgbaPicture(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const std::size_t row = std::size_t(rgba.width()) * 4;
    RgbaPicture picture{rgba.width(), rgba.height(), std::vector<std::uint8_t>(row * rgba.height())};
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(&picture.rgba[row * y], rgba.constScanLine(y), row);
    return picture;
}

PointerImage toPointerImage(const PointerPicture &drawn, qreal dpr)
{
    QImage image = toQImage(drawn.picture);
    image.setDevicePixelRatio(dpr);
    return {image, QPoint(drawn.hotX, drawn.hotY)};
}

int devicePixels(qreal size, qreal dpr)
{
    return std::max(1, qRound(size * dpr));
}

} // namespace

QImage readXpm(const char *const *xpm)
{
    const RgbaPicture picture = readXpmPicture(xpm);
    return picture.width > 0 ? toQImage(picture) : QImage(xpm);
}

PointerImage drawPointer(const QImage &picture, QPoint hotSpot, qreal size, qreal dpr)
{
    return toPointerImage(
        drawPointerPicture(toRgbaPicture(picture), hotSpot.x(), hotSpot.y(), devicePixels(size, dpr)), dpr);
}

QCursor pointerCursor(const char *const *xpm, QPoint hotSpot, qreal dpr)
{
    const qreal size = desktopPointerSize(dpr);
    // Compiled in as XPM, the picture is drawn from its rows, without a file
    // or an image plugin (Qt would try the plugins of every image format on
    // a picture file, loading them and their libraries) and without a copy
    // of the whole picture in between.
    PointerImage pointer = toPointerImage(drawXpmPointer(xpm, hotSpot.x(), hotSpot.y(), devicePixels(size, dpr)), dpr);
    if (pointer.image.isNull())
        pointer = drawPointer(readXpm(xpm), hotSpot, size, dpr);
    // Qt's X11 platform puts a pixmap pointer's hot spot in the pixmap's own
    // (device) pixels; the others take it in logical pixels.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QPoint spot = x11 ? pointer.hotSpot
                            : QPoint(int(pointer.hotSpot.x() / dpr), int(pointer.hotSpot.y() / dpr));
    return QCursor(QPixmap::fromImage(pointer.image), spot.x(), spot.y());
}

static void drawFormPointer(QWidget *window, const FormDesc &desc)
{
    window->setCursor(pointerCursor(desc.pointerPicture, {desc.pointerHotX, desc.pointerHotY},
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
