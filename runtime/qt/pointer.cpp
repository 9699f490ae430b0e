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

} // namespace

QImage readXpm(const char *const *xpm)
{
    const RgbaPicture picture = readXpmPicture(xpm);
    return picture.width > 0 ? toQImage(picture) : QImage(xpm);
}

PointerImage drawPointer(const QImage &picture, QPoint hotSpot, qreal size, qreal dpr)
{
    const PointerPicture drawn =
        drawPointerPicture(toRgbaPicture(picture), hotSpot.x(), hotSpot.y(), std::max(1, qRound(size * dpr)));
    QImage image = toQImage(drawn.picture);
    image.setDevicePixelRatio(dpr);
    return {image, QPoint(drawn.hotX, drawn.hotY)};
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
