// Where the window opens: the rule that keeps it within the screen's
// available area, and the window placed by it on laptop-sized screens.
#include "runtime/placement.h"
#include "runtime/qt/qtform.h"
#include "window/form1.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>

using namespace Form1;

namespace {

// The screens of tests/offscreen-laptops.json, by their names' order.
QList<QScreen *> laptopScreens()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    std::ranges::sort(screens, {}, &QScreen::name);
    return screens;
}

// The laptop screens come from the offscreen platform, which Windows (Wine)
// does not have.
#if defined(Q_OS_WIN)
constexpr const char *kNoOffscreenScreens =
    "Windows has one screen here: the window on Wine's desktop is tested by tests/windows/installer.py";
#else
constexpr const char *kNoOffscreenScreens = nullptr;
#endif

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void fitWithin_data();
    void fitWithin();
    void opensOnLaptopScreens_data();
    void opensOnLaptopScreens();
};

void PlacementTest::fitWithin_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("placed");
    const QRect fullHd(0, 0, 1920, 1040);   // 1920 x 1080 less a 40 px taskbar
    const QRect laptop(0, 0, 1366, 728);    // 1366 x 768 less a 40 px taskbar
    QTest::addRow("fits: stays") << QRect(221, 114, 495, 569) << fullHd << QPoint(221, 114);
    QTest::addRow("fills the area exactly: stays") << QRect(0, 0, 1366, 728) << laptop << QPoint(0, 0);
    QTest::addRow("bottom on the area's bottom: stays") << QRect(221, 159, 495, 569) << laptop << QPoint(221, 159);
    QTest::addRow("one pixel too low: up by one") << QRect(221, 160, 495, 569) << laptop << QPoint(221, 159);
    QTest::addRow("right on the area's right: stays") << QRect(871, 114, 495, 569) << laptop << QPoint(871, 114);
    QTest::addRow("one pixel too far right: left by one") << QRect(872, 114, 495, 569) << laptop << QPoint(871, 114);
    // The outer rectangles seen under Windows at 1366 x 768 and 125 %, in
    // device pixels, with and without a taskbar.
    QTest::addRow("taller than the area: top on the area's top")
        << QRect(272, 143, 622, 738) << laptop << QPoint(272, 0);
    QTest::addRow("no taskbar: up just enough") << QRect(272, 143, 622, 738) << QRect(0, 0, 1366, 768) << QPoint(272, 30);
    QTest::addRow("17 px under the taskbar: up by 17") << QRect(332, 171, 747, 886) << fullHd << QPoint(332, 154);
    QTest::addRow("taskbar on the left: right just enough")
        << QRect(20, 114, 495, 569) << QRect(48, 0, 1318, 768) << QPoint(48, 114);
    QTest::addRow("taskbar at the top: down just enough")
        << QRect(221, 10, 495, 569) << QRect(0, 40, 1366, 728) << QPoint(221, 40);
    QTest::addRow("past the bottom right corner: up and left")
        << QRect(1000, 300, 495, 569) << laptop << QPoint(871, 159);
    QTest::addRow("above and left of the area: down and right")
        << QRect(-50, -20, 495, 569) << laptop << QPoint(0, 0);
    QTest::addRow("wider and taller than the area: top left on the area's")
        << QRect(221, 114, 495, 569) << QRect(0, 0, 400, 300) << QPoint(0, 0);
    // A second screen left of and above the main one.
    const QRect leftAbove(-1920, -1080, 1920, 1040);
    QTest::addRow("fits on a screen at negative coordinates: stays")
        << QRect(-1700, -900, 495, 569) << leftAbove << QPoint(-1700, -900);
    QTest::addRow("sticks out of a screen at negative coordinates")
        << QRect(-300, 114, 495, 569) << leftAbove << QPoint(-495, -609);
}

void PlacementTest::fitWithin()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, placed);
    const PixelPoint got = ::fitWithin({frame.x(), frame.y(), frame.width(), frame.height()},
                                       {area.x(), area.y(), area.width(), area.height()});
    QCOMPARE(QPoint(got.x, got.y), placed);
}

void PlacementTest::opensOnLaptopScreens_data()
{
    QTest::addColumn<int>("screen");     // of laptopScreens()
    QTest::addColumn<QPoint>("placed");  // the frame's top left, from the screen's
    if (kNoOffscreenScreens)
        QSKIP(kNoOffscreenScreens);
    // On the offscreen platform, a window's frame adds 2 px on every side:
    // 491 x 565 inside, 495 x 569 outside, at 221, 114 where it fits. Qt
    // scales 1366 x 768 at 125 % to 1093 x 614 logical pixels and at 150 %
    // to 911 x 512. Qt 6.4's offscreen screens are wholly available (their
    // configuration cannot reserve a strip), so a screen 40 px shorter stands
    // for one whose bottom 40 px a taskbar takes.
    QTest::addRow("1920 x 1080 at 100 %%: where it is") << 0 << QPoint(221, 114);
    QTest::addRow("1366 x 768 at 125 %%: up to the bottom") << 1 << QPoint(221, 45);
    QTest::addRow("1366 x 768 at 150 %%: at the top, its foot cut") << 2 << QPoint(221, 0);
    QTest::addRow("1366 x 728 at 125 %%: up to the bottom") << 3 << QPoint(221, 13);
    QTest::addRow("1366 x 728 at 150 %%: at the top, its foot cut") << 4 << QPoint(221, 0);
    QTest::addRow("1920 x 1040 at 150 %%: where it is") << 5 << QPoint(221, 114);
}

// The window as the program opens it, with its described place moved by the
// screen's own place, so that it opens on that screen: its frame ends up at
// the place expected, and the keypad, Start and Quit lie on the screen.
void PlacementTest::opensOnLaptopScreens()
{
    QFETCH(int, screen);
    QFETCH(QPoint, placed);
    const QList<QScreen *> screens = laptopScreens();
    QVERIFY2(screens.size() == 6 && screens[1]->geometry().size() == QSize(1093, 614),
             "needs QT_QPA_PLATFORM=offscreen:configfile=tests/offscreen-laptops.json");
    QScreen *on = screens[screen];
    FormDesc desc = description();
    desc.left += on->geometry().x() * kTwipsPerPixel;
    desc.top += on->geometry().y() * kTwipsPerPixel;
    QtForm form(desc);
    QWidget *window = form.window();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->screen(), on);
    QCOMPARE(window->size(), QSize(491, 565));
    QCOMPARE(window->frameGeometry().topLeft() - on->geometry().topLeft(), placed);
    const QRect area = on->availableGeometry();
    auto onScreen = [&](Ctl c) {
        const QWidget *w = form.widget(c);
        return area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    };
    for (int key = 0; key <= 9; ++key)
        QVERIFY2(onScreen({Label1, key}), qPrintable(QStringLiteral("key %1").arg(key)));
    QVERIFY(onScreen(Label4));
    QVERIFY(onScreen(Command1));
    QVERIFY(onScreen(Command2));
}

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
