// Paints the window's pointer picture, a hand with the index finger raised,
// and writes it as XPM: 144 x 139 pixels, the hand opaque, every other pixel
// transparent and black, the fingertip the one opaque pixel of row 37, at
// column 51. Run once by hand (`draw_pointer window/pointer.xpm`); the XPM,
// C source the program compiles in and Qt reads without an image plugin, is
// the asset the program ships.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;

    constexpr int kTipX = 51, kTipY = 37;
    QImage image(144, 139, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor skin(246, 204, 164), shade(222, 170, 128), line(112, 64, 40), nail(252, 226, 214);
    p.setPen(QPen(line, 2));

    // Folded middle, ring and little fingers, drawn behind the palm.
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(60, 70, 19, 30), 9, 9);
    p.drawRoundedRect(QRectF(77, 74, 18, 28), 9, 9);
    p.drawRoundedRect(QRectF(93, 80, 16, 25), 8, 8);

    // Palm and wrist.
    p.setBrush(skin);
    QPainterPath palm;
    palm.moveTo(41, 84);
    palm.cubicTo(40, 100, 42, 118, 54, 128);
    palm.lineTo(56, 138);
    palm.lineTo(100, 138);
    palm.lineTo(102, 126);
    palm.cubicTo(111, 116, 112, 102, 108, 92);
    palm.lineTo(41, 84);
    p.drawPath(palm);

    // Raised index finger, its rounded tip at the top.
    p.drawRoundedRect(QRectF(kTipX - 9, kTipY, 19, 62), 9, 9);
    p.setBrush(nail);
    p.drawRoundedRect(QRectF(kTipX - 5, kTipY + 4, 11, 12), 5, 5);

    // Thumb, bent across the front of the palm.
    p.setBrush(skin);
    QPainterPath thumb;
    thumb.moveTo(44, 90);
    thumb.cubicTo(30, 84, 18, 92, 24, 102);
    thumb.cubicTo(34, 110, 56, 112, 70, 106);
    thumb.cubicTo(74, 100, 62, 94, 44, 90);
    p.drawPath(thumb);
    p.end();

    // One-bit mask: opaque or transparent, and transparent pixels black.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const bool opaque = qAlpha(c) >= 128 && (y > kTipY || (y == kTipY && x == kTipX));
            image.setPixel(x, y, opaque ? (c | 0xFF000000u) : 0u);
        }
    }
    image.setPixel(kTipX, kTipY, line.rgb());
    // Qt names the array after nothing in particular; the program includes it
    // as pointer_xpm.
    QBuffer xpm;
    xpm.open(QIODevice::WriteOnly);
    if (!image.save(&xpm, "XPM"))
        return 1;
    QByteArray text = xpm.data();
    const qsizetype open = text.indexOf("static char *"), brace = text.indexOf('{');
    if (open < 0 || brace < open)
        return 1;
    text.replace(open, brace + 1 - open, "static const char *const pointer_xpm[] = {");
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() ? 0 : 1;
}
