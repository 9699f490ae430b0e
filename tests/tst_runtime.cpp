// The runtime's number texts, random source and pointer drawing.
#include "runtime/contrast.h"
#include "runtime/doubleclick.h"
#include "runtime/numtext.h"
#include "runtime/pointerpicture.h"
#include "runtime/qt/colours.h"
#include "runtime/qt/identity.h"
#include "runtime/qt/pointer.h"
#include "runtime/qt/pointersize.h"
#include "runtime/random.h"
#include "window/form1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// The mean colour of the opaque picture pixels that one pointer pixel covers
// (at least the one under its corner), per channel; invalid where none is
// opaque.
QColor meanUnder(const QImage &picture, const QImage &pointer, int x, int y)
{
    // The span of picture pixels under one pointer pixel comes from integer scaling: with a
    // 144-wide picture and a 32-wide pointer, x = 1 covers columns 1 * 144 / 32 = 4 up to 2 * 144
    // / 32 = 9, exclusive.
    const int left = x * picture.width() / pointer.width(), top = y * picture.height() / pointer.height();
    // The max with left + 1 keeps at least one picture pixel when the pointer is larger than the
    // picture: at 288 wide, x = 0 gives left 0 and right 0, raised to 1.
    const int right = std::max(left + 1, (x + 1) * picture.width() / pointer.width());
    const int bottom = std::max(top + 1, (y + 1) * picture.height() / pointer.height());
    // Channels are summed as doubles and rounded only once, in the mean at the end.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int v = top; v < bottom; ++v) {
        for (int u = left; u < right; ++u) {
            const QRgb p = picture.pixel(u, v);
            // Transparent picture pixels hold no colour of the hand and are left out; if all are,
            // n stays 0 and an invalid QColor comes back, which the caller tests with isValid.
            if (qAlpha(p) == 0)
                continue;
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    return n ? QColor(qRound(r / n), qRound(g / n), qRound(b / n)) : QColor();
}

} // namespace

class RuntimeTest : public QObject {
    Q_OBJECT
private slots:
    void numberTexts_data();
    void numberTexts();
    void doubleClicks_data();
    void doubleClicks();
    void unitFloatStaysBelowOne_data();
    void unitFloatStaysBelowOne();
    void clockRandomDrawsAndReseeds();
    void pcg32KnownAnswers();
    void contrast_data();
    void contrast();
    void pointerDrawnAtPointerSize_data();
    void pointerDrawnAtPointerSize();
    void pointerSizeSetting_data();
    void pointerSizeSetting();
    void xpmReadAsQtReadsIt_data();
    void xpmReadAsQtReadsIt();
    void pointerDrawnFromXpmRows_data();
    void pointerDrawnFromXpmRows();
    void desktopFileNameFollowsTheInstalledEntry_data();
    void desktopFileNameFollowsTheInstalledEntry();
};

// Each value is checked in two forms: with a space where a minus would stand, and plain. The rows
// reach both ends of the 16-bit range, -32768 and 32767.
void RuntimeTest::numberTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("withSign");
    QTest::addColumn<QString>("plain");
    QTest::addRow("positive") << 57 << " 57" << "57";
    QTest::addRow("zero keeps its sign space") << 0 << " 0" << "0";
    QTest::addRow("single digit") << 7 << " 7" << "7";
    QTest::addRow("negative takes the sign place") << -3 << "-3" << "-3";
    QTest::addRow("largest") << 32767 << " 32767" << "32767";
    QTest::addRow("smallest") << -32768 << "-32768" << "-32768";
}

void RuntimeTest::numberTexts()
{
    QFETCH(int, value);
    QFETCH(QString, withSign);
    QFETCH(QString, plain);
    // The int column is cast to std::int16_t for both calls; every row lies within that range, so
    // the cast keeps each value unchanged.
    QCOMPARE(QString::fromStdString(rtcVarStrFromVar(static_cast<std::int16_t>(value))), withSign);
    QCOMPARE(QString::fromStdString(intToText(static_cast<std::int16_t>(value))), plain);
}

void RuntimeTest::doubleClicks_data()
{
    // Presses as key@ms, judged with a double-click time of 500 ms; "2nd"
    // marks a double click's second press, "1" a single click; x@ms is a
    // press elsewhere in the window (a button, a text box), judged "-".
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("judged");
    // The helper splits both strings on spaces, so presses and judged hold one entry per press, in
    // the same order.
    auto row = [](const char *name, const QString &presses, const QString &judged) {
        QTest::addRow("%s", name) << presses.split(u' ') << judged.split(u' ');
    };
    row("one press", "7@0", "1");
    row("two quick presses on one key", "7@0 7@120", "1 2nd");
    row("a third quick press is a single click again", "7@0 7@120 7@240", "1 2nd 1");
    row("four quick presses: two double clicks", "7@0 7@100 7@200 7@300", "1 2nd 1 2nd");
    row("quick presses on key A, key B and key A again", "3@0 5@60 3@120", "1 1 1");
    row("A, B, B: only B's second press", "3@0 5@60 5@120", "1 1 2nd");
    // These rows set the boundary: a gap of exactly 500 ms counts as a double click, 501 ms does
    // not, and a press timed earlier than the one before (900 after 1000) is a single click.
    row("at the double-click time exactly", "7@1000 7@1500", "1 2nd");
    row("just past the double-click time", "7@1000 7@1501", "1 1");
    row("a clock that went back", "7@1000 7@900", "1 1");
    // A new judge takes the first press of key 0 at 0 ms as a single click and the second as a
    // double click's second press, so its starting state is not read as an earlier press of key 0.
    row("index 0 and no press before", "0@0 0@0", "1 2nd");
    row("key A, Start and key A again", "5@0 x@150 5@300", "1 - 1");
    row("a press elsewhere, then a double click", "x@0 5@100 5@200", "- 1 2nd");
}

void RuntimeTest::doubleClicks()
{
    QFETCH(QStringList, presses);
    QFETCH(QStringList, judged);
    // One judge serves the whole row, since each verdict depends on the press before it.
    DoubleClicks judge;
    QStringList got;
    for (const QString &press : presses) {
        const QStringList keyAt = press.split(u'@');
        // A press marked "x" calls elsewhere() and records "-"; after it, the next key press
        // stands alone, as in "5@0 x@150 5@300" judged "1 - 1".
        if (keyAt[0] == u'x') {
            judge.elsewhere();
            got << QStringLiteral("-");
            continue;
        }
        // The key index and the time in ms come from either side of "@", and 500 is passed as the
        // double-click time.
        got << (judge.isSecond(keyAt[0].toInt(), keyAt[1].toULongLong(), 500) ? QStringLiteral("2nd") : QStringLiteral("1"));
    }
    QCOMPARE(got, judged);
}

void RuntimeTest::unitFloatStaysBelowOne_data()
{
    // The rows show that only the top 24 bits count: 0xFF gives 0, 0x80000000 gives 0.5, and all
    // ones gives 1 - 2^-24, the largest float below one.
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<float>("expected");
    QTest::addRow("all zero") << quint32(0) << 0.0f;
    QTest::addRow("low byte ignored") << quint32(0xFF) << 0.0f;
    QTest::addRow("half") << quint32(0x80000000u) << 0.5f;
    QTest::addRow("all ones is just below one") << quint32(0xFFFFFFFFu) << 1.0f - 0x1p-24f;
}

void RuntimeTest::unitFloatStaysBelowOne()
{
    QFETCH(quint32, bits);
    QFETCH(float, expected);
    QCOMPARE(unitFloat(bits), expected);
}

void RuntimeTest::clockRandomDrawsAndReseeds()
{
    ClockRandom random;
    // qFatal stops the run at once from inside the lambda, where QVERIFY, which returns from the
    // function it is written in, cannot be used.
    auto drawSome = [&random] {
        std::vector<float> draws;
        for (int i = 0; i < 1000; ++i) {
            const float u = random.rtcRandomNext();
            // Written as a negation so that a NaN draw fails too, since every comparison with NaN
            // is false.
            if (!(u >= 0.0f && u < 1.0f))
                qFatal("draw %g outside [0, 1)", double(u));
            draws.push_back(u);
        }
        return draws;
    };
    // Each batch is drawn right after reseeding; the second reseed follows the first within
    // moments, and its batch must still differ.
    random.rtcRandomize();
    const auto first = drawSome();
    // Spread over the whole range: 1000 uniform draws average 0.5 with a
    // standard deviation of 0.009 and reach below 0.02 and above 0.98; the
    // check fails by chance about once in 20 million runs.
    const auto [low, high] = std::ranges::minmax(first);
    const double mean = std::accumulate(first.begin(), first.end(), 0.0) / double(first.size());
    QVERIFY2(qAbs(mean - 0.5) < 0.05 && low < 0.02f && high > 0.98f,
             qPrintable(QStringLiteral("draws from %1 to %2, mean %3").arg(low).arg(high).arg(mean)));
    random.rtcRandomize();
    const auto second = drawSome();
    // Reseeding from the clock starts a different sequence, even right away.
    QVERIFY(first != second);
}

void RuntimeTest::pcg32KnownAnswers()
{
    // The reference implementation's demo: seed 42, stream 54.
    Pcg32 engine(42, 54);
    const std::vector<std::uint32_t> expected{0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    std::vector<std::uint32_t> got;
    // The engine's first outputs after construction are compared in order, one per expected value.
    for (std::size_t i = 0; i < expected.size(); ++i)
        got.push_back(engine.next());
    QCOMPARE(got, expected);
}

void RuntimeTest::contrast_data()
{
    QTest::addColumn<QColor>("back");
    QTest::addColumn<double>("againstBlack");
    QTest::addColumn<QColor>("readable");
    // againstBlack is each background's contrast ratio with black; readable is the text colour
    // expected on that background.
    const QColor black(0, 0, 0), white(255, 255, 255);
    // WCAG 2 figures: (L1 + 0.05) / (L2 + 0.05) with sRGB luminances.
    QTest::addRow("white") << white << 21.0 << black;
    QTest::addRow("black against itself") << black << 1.0 << white;
    // Worked: magenta's luminance is 0.2126 + 0.0722 = 0.2848, giving (0.2848 + 0.05) / 0.05 =
    // 6.70 against black but only 1.05 / 0.3348 = 3.14 against white, so black text is expected.
    QTest::addRow("magenta") << QColor(255, 0, 255) << 6.70 << black;
    QTest::addRow("light cyan") << QColor(128, 255, 255) << 17.67 << black;
    QTest::addRow("mid grey") << QColor(128, 128, 128) << 5.32 << black;
    // Pure blue reaches 2.44 against black but 1.05 / 0.1222 = 8.59 against white; in each row
    // here, readable is the colour that gives the higher ratio.
    QTest::addRow("pure blue") << QColor(0, 0, 255) << 2.44 << white;
    QTest::addRow("navy") << QColor(0, 0, 128) << 1.31 << white;
}

void RuntimeTest::contrast()
{
    QFETCH(QColor, back);
    QFETCH(double, againstBlack);
    QFETCH(QColor, readable);
    QVERIFY2(std::abs(contrastRatio(back, QColor(0, 0, 0)) - againstBlack) < 0.01,
             qPrintable(QString::number(contrastRatio(back, QColor(0, 0, 0)))));
    // Swapping the two colours must give the same ratio, because the formula divides the lighter
    // luminance by the darker.
    QCOMPARE(contrastRatio(QColor(0, 0, 0), back), contrastRatio(back, QColor(0, 0, 0)));
    QCOMPARE(readableTextOn(back), readable);
    // The same with colours as the form's description holds them (0x00BBGGRR).
    const auto bgr = [](const QColor &c) { return Bgr(c.blue()) << 16 | Bgr(c.green()) << 8 | Bgr(c.red()); };
    QVERIFY(std::abs(contrastRatio(bgr(back), Bgr(0)) - againstBlack) < 0.01);
    QCOMPARE(readableTextOn(bgr(back)), bgr(readable));
}

void RuntimeTest::pointerDrawnAtPointerSize_data()
{
    // The plain rows draw through drawPointerPicture from the XPM rows, and the others through
    // drawPointer on a QImage; both sets expect the same sizes and hot spots.
    QTest::addColumn<bool>("plain");  // drawn without Qt, as in the page
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QPoint>("hotSpot");
    // 144 x 139 with its larger side made size x dpr device pixels; the hot
    // spot is the device pixel under the middle of picture pixel (51, 37).
    for (const bool plain : {false, true}) {
        // row adds the name and the plain column, then returns the address of the row, so the
        // dereferenced result takes the remaining columns with <<.
        auto row = [plain](const char *name) { return &(QTest::addRow("%s%s", plain ? "without Qt: " : "", name) << plain); };
        *row("32 px, the default, scale 1") << 32.0 << 1.0 << QSize(32, 31) << QPoint(11, 8);
        *row("32 px, the default, scale 2") << 32.0 << 2.0 << QSize(64, 62) << QPoint(22, 16);
        *row("32 px, scale 1.5") << 32.0 << 1.5 << QSize(48, 46) << QPoint(17, 12);
        *row("32 px, scale 3") << 32.0 << 3.0 << QSize(96, 93) << QPoint(34, 25);
        *row("24 px, scale 1") << 24.0 << 1.0 << QSize(24, 23) << QPoint(8, 6);
        *row("24 px, scale 2") << 24.0 << 2.0 << QSize(48, 46) << QPoint(17, 12);
        *row("48 px, scale 1") << 48.0 << 1.0 << QSize(48, 46) << QPoint(17, 12);
        *row("48 px, scale 2") << 48.0 << 2.0 << QSize(96, 93) << QPoint(34, 25);
        *row("40 px, scale 1") << 40.0 << 1.0 << QSize(40, 39) << QPoint(14, 10);
        *row("24 X pixels on a screen of scale 2") << 12.0 << 2.0 << QSize(24, 23) << QPoint(8, 6);
    }
}

void RuntimeTest::pointerDrawnAtPointerSize()
{
    QFETCH(bool, plain);
    QFETCH(double, size);
    QFETCH(double, dpr);
    QFETCH(QSize, pixels);
    QFETCH(QPoint, hotSpot);
    // The conversion to ARGB32 makes pixel() give comparable QRgb values; the size check backs the
    // fixed 144 and 139 in the source mapping below.
    const QImage picture = QImage(Form1::description().pointerPicture).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(144, 139));

    PointerImage pointer;
    if (plain) {
        // qRound(size * dpr) turns the size into device pixels for the plain path, for example 32
        // * 1.5 = 48.
        const PointerPicture drawn = drawPointerPicture(readXpmPicture(Form1::description().pointerPicture), 51, 37,
                                                        qRound(size * dpr));
        const RgbaPicture &p = drawn.picture;
        // The RGBA bytes are wrapped with a stride of four bytes per pixel and then converted to a
        // new ARGB32 image, so pointer.image does not point into drawn once this block ends.
        pointer.image = QImage(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888)
                            .convertToFormat(QImage::Format_ARGB32);
        pointer.hotSpot = {drawn.hotX, drawn.hotY};
    } else {
        pointer = drawPointer(picture, {51, 37}, size, dpr);
        // Only the Qt path has a device pixel ratio to check; the plain picture carries none.
        QCOMPARE(pointer.image.devicePixelRatio(), dpr);
    }
    const QImage &image = pointer.image;
    QCOMPARE(image.size(), pixels);
    QCOMPARE(pointer.hotSpot, hotSpot);

    // One-bit transparency, the fingertip under the hot spot, and the hand
    // where the picture has it: each device pixel against the picture pixel
    // under its middle; and smoothly scaled: an opaque pixel in about the
    // mean colour of the picture pixels it covers.
    int topmost = -1, agree = 0, coloured = 0;
    double colourError = 0;
    QList<int> topColumns;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each pixel must be fully transparent or fully opaque, and each transparent one must
            // be zero in all channels, as checked next.
            QVERIFY2(qAlpha(p) == 0 || qAlpha(p) == 255, qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(qAlpha(p)).arg(x).arg(y)));
            if (qAlpha(p) == 0)
                QCOMPARE(p, 0u);
            // This maps the middle of device pixel x to a picture column: at 32 px wide, x = 11
            // gives int(11.5 * 144 / 32) = 51, the hot spot's column.
            const QPoint source(int((x + 0.5) * 144 / image.width()), int((y + 0.5) * 139 / image.height()));
            // This counts pixels whose opacity matches the picture pixel under them; 95% must
            // match, which leaves room for outline pixels that scaling shifts.
            agree += (qAlpha(p) != 0) == (qAlpha(picture.pixel(source)) != 0);
            if (qAlpha(p) == 0)
                continue;
            if (const QColor mean = meanUnder(picture, image, x, y); mean.isValid()) {
                colourError += (qAbs(qRed(p) - mean.red()) + qAbs(qGreen(p) - mean.green()) + qAbs(qBlue(p) - mean.blue())) / 3.0;
                ++coloured;
            }
            // The first opaque pixel in scan order sets the topmost row, and every opaque column
            // in that row is collected as the fingertip.
            if (topmost < 0)
                topmost = y;
            if (y == topmost)
                topColumns << x;
        }
    }
    // The hot spot must lie within one pixel of the fingertip's row and of one of its columns, so
    // a click lands where the finger points.
    QVERIFY2(qAbs(pointer.hotSpot.y() - topmost) <= 1, qPrintable(QStringLiteral("topmost opaque row %1").arg(topmost)));
    QVERIFY2(std::ranges::any_of(topColumns, [&](int x) { return qAbs(x - pointer.hotSpot.x()) <= 1; }),
             qPrintable(QStringLiteral("hot spot column %1, fingertip columns %2 to %3")
                            .arg(pointer.hotSpot.x()).arg(topColumns.first()).arg(topColumns.last())));
    const int all = image.width() * image.height();
    QVERIFY2(agree >= all * 0.95, qPrintable(QStringLiteral("%1 of %2 pixels match the picture").arg(agree).arg(all)));
    // Mean difference per channel, of 255: 3 to 8 when averaged; 14 to 21 for
    // pointers of 24 to 48 px when the nearest picture pixel is taken instead.
    const double meanError = colourError / coloured;
    // The bound of 10 lies between the averaged range and the nearest-pixel range given above, so
    // nearest-pixel scaling would fail here.
    QVERIFY2(meanError < 10, qPrintable(QStringLiteral("colours %1 off the picture's on average").arg(meanError, 0, 'f', 1)));
}

void RuntimeTest::pointerSizeSetting_data()
{
    QTest::addColumn<QByteArray>("xcursorSize");
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<int>("expected");  // 0: none set
    // These desktop resources hold other keys around Xcursor.size; only that line's 40 may count.
    const QByteArray desktop = "Xft.dpi:\t96\nXcursor.size:\t40\nXcursor.theme:\tAdwaita\n";
    QTest::addRow("nothing set") << QByteArray() << QByteArray() << 0;
    // The rows fix the order: a positive XCURSOR_SIZE wins; otherwise the last Xcursor.size line
    // is used; "large", 0, -24 and 100000 count as unset; "myXcursor.size" does not match.
    QTest::addRow("XCURSOR_SIZE") << QByteArray("48") << QByteArray() << 48;
    QTest::addRow("XCURSOR_SIZE before the resource") << QByteArray("24") << desktop << 24;
    QTest::addRow("resource when XCURSOR_SIZE is unset") << QByteArray() << desktop << 40;
    QTest::addRow("resource when XCURSOR_SIZE is no number") << QByteArray("large") << desktop << 40;
    QTest::addRow("resource on a last line without line end") << QByteArray() << QByteArray("Xft.dpi:\t96\nXcursor.size: 36") << 36;
    QTest::addRow("later resource line wins") << QByteArray() << QByteArray("Xcursor.size:\t24\nXcursor.size:\t48\n") << 48;
    QTest::addRow("spaces around the number") << QByteArray(" 32\n") << QByteArray() << 32;
    QTest::addRow("zero is no size") << QByteArray("0") << QByteArray() << 0;
    QTest::addRow("negative is no size") << QByteArray("-24") << QByteArray() << 0;
    QTest::addRow("absurd size") << QByteArray("100000") << QByteArray() << 0;
    QTest::addRow("other resources only") << QByteArray() << QByteArray("Xcursor.theme:\tAdwaita\nXft.dpi:\t192\n") << 0;
    QTest::addRow("another resource ending alike") << QByteArray() << QByteArray("myXcursor.size:\t40\n") << 0;
}

void RuntimeTest::pointerSizeSetting()
{
    QFETCH(QByteArray, xcursorSize);
    QFETCH(QByteArray, resources);
    QFETCH(int, expected);
    // expected 0 stands for an empty optional, so presence is compared first and the number only
    // when there is one.
    const std::optional<int> size = ::pointerSizeSetting(xcursorSize, resources);
    QCOMPARE(size.has_value(), expected != 0);
    if (size)
        QCOMPARE(*size, expected);
}

// The program's own XPM reading gives the pixels Qt's reader gives, for the
// pointer picture and for pictures outside what it reads itself.
void RuntimeTest::xpmReadAsQtReadsIt_data()
{
    // Each first string is the XPM header: width, height, number of colours and characters per
    // pixel; the colour lines and pixel rows follow.
    static const char *const twoColours[] = {"3 2 2 1", ". c None", "x c #102030", ".x.", "x.x"};
    static const char *const twoCharacters[] = {"2 1 2 2", ".. c None", "xx c #ff0000", "..xx"};
    static const char *const namedColour[] = {"2 1 2 1", ". c None", "r c red", ".r"};
    QTest::addColumn<const char *const *>("xpm");
    QTest::newRow("the pointer picture") << Form1::description().pointerPicture;
    QTest::newRow("one character a pixel") << static_cast<const char *const *>(twoColours);
    QTest::newRow("two characters a pixel") << static_cast<const char *const *>(twoCharacters);
    QTest::newRow("a named colour") << static_cast<const char *const *>(namedColour);
}

void RuntimeTest::xpmReadAsQtReadsIt()
{
    QFETCH(const char *const *, xpm);
    // Qt's own reader gives the expected image; the isNull check makes sure Qt read it, so two
    // empty images cannot match.
    const QImage expected = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!expected.isNull());
    // Both sides are converted to ARGB32, so only the pixels are compared and not the image
    // formats.
    QCOMPARE(readXpm(xpm).convertToFormat(QImage::Format_ARGB32), expected);
}

void RuntimeTest::pointerDrawnFromXpmRows_data()
{
    // Taller than wide, with a colour that is neither the first nor the last.
    static const char *const tall[] = {"3 5 3 1", ". c None", "a c #ff8000", "b c #0000ff",
                                       ".a.", "aba", "bbb", "ab.", "..a"};
    static const char *const twoCharacters[] = {"2 1 2 2", ".. c None", "xx c #ff0000", "..xx"};
    static const char *const namedColour[] = {"2 1 2 1", ". c None", "r c red", ".r"};
    // The second row has two characters where the header gives a width of three.
    static const char *const shortRow[] = {"3 2 2 1", ". c None", "x c #102030", ".x.", "x."};
    QTest::addColumn<const char *const *>("xpm");
    QTest::addColumn<QPoint>("hotSpot");
    // A row with drawn false expects the program's reader to give a width of 0 or less, for two
    // characters a pixel, a named colour or a short row, even for the two that Qt reads in
    // xpmReadAsQtReadsIt.
    QTest::addColumn<bool>("drawn");  // false: an XPM that is not read
    QTest::newRow("the pointer picture") << Form1::description().pointerPicture << QPoint(51, 37) << true;
    QTest::newRow("taller than wide") << static_cast<const char *const *>(tall) << QPoint(1, 2) << true;
    QTest::newRow("two characters a pixel") << static_cast<const char *const *>(twoCharacters) << QPoint(0, 0) << false;
    QTest::newRow("a named colour") << static_cast<const char *const *>(namedColour) << QPoint(0, 0) << false;
    QTest::newRow("a row too short") << static_cast<const char *const *>(shortRow) << QPoint(0, 0) << false;
}

// Drawn from the XPM's rows, the pointer has the very bytes and hot spot of
// the picture read first and then drawn, at every size from 1 to 3 times the
// picture's.
void RuntimeTest::pointerDrawnFromXpmRows()
{
    QFETCH(const char *const *, xpm);
    QFETCH(QPoint, hotSpot);
    QFETCH(bool, drawn);
    const RgbaPicture picture = readXpmPicture(xpm);
    QCOMPARE(picture.width > 0, drawn);
    // The sizes run from 1 to three times the larger side, which is 1 to 432 for the 144 x 139
    // picture, and each size is compared byte for byte.
    for (int pixels = 1; pixels <= 3 * std::max(picture.width, picture.height); ++pixels) {
        const PointerPicture expected = drawPointerPicture(picture, hotSpot.x(), hotSpot.y(), pixels);
        const PointerPicture got = drawXpmPointer(xpm, hotSpot.x(), hotSpot.y(), pixels);
        QCOMPARE(got.picture.width, expected.picture.width);
        QCOMPARE(got.picture.height, expected.picture.height);
        QVERIFY2(got.picture.rgba == expected.picture.rgba, qPrintable(QStringLiteral("%1 px").arg(pixels)));
        QCOMPARE(QPoint(got.hotX, got.hotY), QPoint(expected.hotX, expected.hotY));
    }
    // For an XPM that is not read, drawXpmPointer is also called directly at 32 px and must give
    // an empty picture.
    if (!drawn)
        QCOMPARE(drawXpmPointer(xpm, 0, 0, 32).picture.width, 0);
}

void RuntimeTest::desktopFileNameFollowsTheInstalledEntry_data()
{
    QTest::addColumn<QString>("userEntry");    // under XDG_DATA_HOME/applications
    QTest::addColumn<QString>("systemEntry");  // under the second folder of XDG_DATA_DIRS
    QTest::addColumn<QString>("expected");
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
    QSKIP("desktop entries are looked up only where desktops read them (Linux)");
#endif
    const QString id = QStringLiteral("com.example.quelbrin.romachika");
    const QString name = QStringLiteral("ロマチカ");
    QTest::newRow("no entry (build tree)") << QString() << QString() << name;
    QTest::newRow("installed for the user") << id << QString() << id;
    QTest::newRow("installed for the system") << QString() << id << id;
    QTest::newRow("only another program's entry") << QStringLiteral("com.example.quelbrin.other") << QString() << name;
    QTest::newRow("an entry of the name only") << name << QString() << name;
}

void RuntimeTest::desktopFileNameFollowsTheInstalledEntry()
{
    QFETCH(QString, userEntry);
    QFETCH(QString, systemEntry);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // home becomes XDG_DATA_HOME, and empty then system become XDG_DATA_DIRS, so a system entry is
    // found only in the second folder of that list.
    const QString home = tmp.filePath(QStringLiteral("home")), empty = tmp.filePath(QStringLiteral("empty")),
                  system = tmp.filePath(QStringLiteral("system"));
    for (const QString &folder : {home, empty, system})
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/applications")));
    // An empty entry name writes no file and counts as success, so rows without an entry still
    // pass the QVERIFY calls below.
    auto place = [](const QString &folder, const QString &entry) {
        QFile file(folder + QStringLiteral("/applications/") + entry + QStringLiteral(".desktop"));
        return entry.isEmpty()
            || (file.open(QIODevice::WriteOnly)
                && file.write("[Desktop Entry]\nType=Application\nName=ロマチカ\nExec=romachika\n") > 0);
    };
    QVERIFY(place(home, userEntry));
    QVERIFY(place(system, systemEntry));
    // Both variables are saved before the lookup and restored right after it, before any check
    // that could end the test early; an empty old value is restored by unsetting the variable.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(empty + u':' + system));
    // The id comes back only when a file named after it exists in either folder; an entry named
    // after the name alone, or another program's id, leaves the name as the result.
    const QString found = desktopFileName(QStringLiteral("com.example.quelbrin.romachika"), QStringLiteral("ロマチカ"));
    for (auto [variable, old] : {std::pair{"XDG_DATA_HOME", oldHome}, std::pair{"XDG_DATA_DIRS", oldDirs}}) {
        if (old.isEmpty())
            qunsetenv(variable);
        else
            qputenv(variable, old);
    }
    QCOMPARE(found, expected);
}

// QTEST_APPLESS_MAIN creates no application object before running the slots.
QTEST_APPLESS_MAIN(RuntimeTest)
#include "tst_runtime.moc"
