// Laying a form out for a screen's room: when a touch screen takes one of the
// form's arrangements, which one, and the sizes a finger and an eye get on
// phones.
#include "runtime/arrangement.h"
#include "window/form1.h"

#include <QRect>
#include <QTest>

namespace {

// A small form: one label, a row of three keys 7 px wide, 3 px apart.
constexpr MemberDesc kKeys[] = {
    {0, "0", 0, 150, 105, "0"},
    {1, "1", 150, 150, 105, "1"},
    {2, "2", 300, 150, 105, "2"},
};
constexpr ElementDesc kElements[] = {
    // Its lines 11 px apart, closer than its face's own.
    {"Label", Kind::Label, 0, 0, 405, 90, "", {9, false, 165}, {}, {}, Align::Left, true, -1, ""},
    {"Keys", Kind::Label, 0, 0, 0, 105, "", {12, false}, {}, {}, Align::Center, true, -1, "", 0, kKeys},
    {"Timer", Kind::Timer, 0, 0, 0, 0, "", {0, false}, {}, {}, Align::Left, false, -1, "", 100},
};
// The same, laid out twice as tall as wide, and twice as wide as tall.
constexpr PlaceDesc kTall[] = {
    {0, -1, 0, 0, 405, 150, 9},
    {1, 0, 0, 300, 105, 105, 12},
    {1, 1, 150, 300, 105, 105, 12},
    {1, 2, 300, 300, 105, 105, 12},
};
constexpr PlaceDesc kWide[] = {
    {0, -1, 0, 0, 300, 300, 9},
    {1, 0, 450, 0, 105, 105, 12},
    {1, 1, 600, 0, 105, 105, 12},
    {1, 2, 750, 0, 105, 105, 12},
};
constexpr ArrangementDesc kArrangements[] = {{"tall", 405, 810, kTall}, {"wide", 900, 450, kWide}};
constexpr FormDesc kSmall{.name = "Small", .caption = "", .left = 0, .top = 0, .clientWidth = 405,
                          .clientHeight = 255, .back = 0, .face = "", .font = {9, false}, .pointerPicture = nullptr,
                          .pointerHotX = 0, .pointerHotY = 0, .elements = kElements, .arrangements = kArrangements};
constexpr FormDesc kSmallAlone{.name = "Small", .caption = "", .left = 0, .top = 0, .clientWidth = 405,
                               .clientHeight = 255, .back = 0, .face = "", .font = {9, false},
                               .pointerPicture = nullptr, .pointerHotX = 0, .pointerHotY = 0, .elements = kElements};

const PlacedElement &find(const Arrangement &a, int element, int index = -1)
{
    for (const PlacedElement &p : a.places) {
        if (p.element == element && p.index == index)
            return p;
    }
    qFatal("element %d(%d) not placed", element, index);
}

QRect rect(const PlacedElement &p)
{
    return QRect(p.left, p.top, p.width, p.height);
}

// A phone's page: what the window's frame takes (a caption bar of 30 px and
// a border of 1 px) and the line under the window (28 px) come off the
// viewport, as do the safe areas.
Room phoneRoom(int width, int height, int insetTop = 0, int insetRight = 0, int insetBottom = 0, int insetLeft = 0)
{
    return {double(width - insetLeft - insetRight - 2), double(height - insetTop - insetBottom - 28 - 32)};
}

} // namespace

using namespace Form1;

class ArrangementTest : public QObject {
    Q_OBJECT
private slots:
    void theDescribedWindowAsItsTableSays();
    void wantedWhereKeysWouldBeUnderAFingersTarget_data();
    void wantedWhereKeysWouldBeUnderAFingersTarget();
    void theArrangementThatFillsTheRoomBest_data();
    void theArrangementThatFillsTheRoomBest();
    void scaledByEdgesOnWholePixels();
    void phoneSizes_data();
    void phoneSizes();
};

void ArrangementTest::theDescribedWindowAsItsTableSays()
{
    const Arrangement a = describedArrangement(kSmall);
    QCOMPARE(a.desc, nullptr);
    QCOMPARE(a.scale, 1.0);
    QCOMPARE(QSize(a.clientWidth, a.clientHeight), QSize(27, 17));
    QCOMPARE(a.places.size(), 4u);  // the label and three keys; no timer
    QCOMPARE(rect(find(a, 0)), QRect(0, 0, 27, 6));
    QCOMPARE(find(a, 0).textPixels, 12.0);
    QCOMPARE(find(a, 0).linePixels, 11.0);
    QCOMPARE(rect(find(a, 1, 2)), QRect(20, 10, 7, 7));
    QCOMPARE(find(a, 1, 2).textPixels, 16.0);
    QCOMPARE(find(a, 1, 2).linePixels, 0.0);
}

void ArrangementTest::wantedWhereKeysWouldBeUnderAFingersTarget_data()
{
    QTest::addColumn<Room>("room");
    QTest::addColumn<bool>("wanted");
    // The window's client area is 491 x 565 px, its keys 41 px: they reach
    // 44 px at a scale of 44 / 41, in a room of 526.9 x 606.3 px.
    QTest::addRow("a computer's screen") << Room{1278, 740} << false;
    QTest::addRow("just wide and tall enough for 44 px keys") << Room{527, 607} << false;
    QTest::addRow("a pixel too narrow") << Room{526, 607} << true;
    QTest::addRow("a pixel too low") << Room{527, 606} << true;
    QTest::addRow("a phone, upright") << phoneRoom(390, 844) << true;
    QTest::addRow("a phone, turned") << phoneRoom(844, 390) << true;
    QTest::addRow("a tablet, upright") << phoneRoom(768, 1024) << false;
}

void ArrangementTest::wantedWhereKeysWouldBeUnderAFingersTarget()
{
    QFETCH(Room, room);
    QFETCH(bool, wanted);
    QCOMPARE(wantsArrangement(description(), room), wanted);
    // A form with no arrangement of its own is always shown as described.
    QVERIFY(!wantsArrangement(kSmallAlone, Room{1, 1}));
    QCOMPARE(arrangeFor(kSmallAlone, Room{1, 1}).desc, nullptr);
}

void ArrangementTest::theArrangementThatFillsTheRoomBest_data()
{
    QTest::addColumn<Room>("room");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<double>("scale");
    // tall: 27 x 54 px, wide: 60 x 30 px.
    QTest::addRow("upright") << Room{54, 108} << QByteArray("tall") << 2.0;
    QTest::addRow("turned") << Room{100, 54} << QByteArray("wide") << 1.666;
    QTest::addRow("square: tall fills more") << Room{60, 60} << QByteArray("tall") << 1.111;
    QTest::addRow("a thin strip") << Room{27, 200} << QByteArray("tall") << 1.0;
}

void ArrangementTest::theArrangementThatFillsTheRoomBest()
{
    QFETCH(Room, room);
    QFETCH(QByteArray, name);
    QFETCH(double, scale);
    const Arrangement a = arrangeFor(kSmall, room);
    QVERIFY(a.desc);
    QCOMPARE(QByteArray(a.desc->name), name);
    QCOMPARE(a.scale, scale);
    QVERIFY(a.clientWidth <= room.width && a.clientHeight <= room.height);
}

// Edges, not sizes, are rounded, so that neighbours never overlap and keep
// their gaps within a pixel: three 7 px keys 3 px apart (30, 40, 50 px from
// the left) at 1.25 run from 37.5, 50, 62.5 to 46.25, 58.75, 71.25 px.
// Text sizes are scaled exactly.
void ArrangementTest::scaledByEdgesOnWholePixels()
{
    const Arrangement a = scaledArrangement(kArrangements[1], 1.25);
    QCOMPARE(QSize(a.clientWidth, a.clientHeight), QSize(75, 38));
    QCOMPARE(rect(find(a, 1, 0)), QRect(38, 0, 8, 9));
    QCOMPARE(rect(find(a, 1, 1)), QRect(50, 0, 9, 9));
    QCOMPARE(rect(find(a, 1, 2)), QRect(63, 0, 8, 9));
    QCOMPARE(rect(find(a, 0)), QRect(0, 0, 25, 25));
    QCOMPARE(find(a, 1, 2).textPixels, 16 * 1.25);
    QCOMPARE(find(a, 0).textPixels, 12 * 1.25);
}

void ArrangementTest::phoneSizes_data()
{
    QTest::addColumn<Room>("room");
    QTest::addColumn<QByteArray>("name");
    QTest::addRow("390 x 844 upright") << phoneRoom(390, 844) << QByteArray("upright");
    QTest::addRow("844 x 390 turned") << phoneRoom(844, 390) << QByteArray("turned");
    QTest::addRow("upright, notch 47 and home indicator 34") << phoneRoom(390, 844, 47, 0, 34, 0) << QByteArray("upright");
    QTest::addRow("turned, notch 47 both sides, home indicator 21") << phoneRoom(844, 390, 0, 47, 21, 47)
                                                                    << QByteArray("turned");
    QTest::addRow("375 x 667 upright") << phoneRoom(375, 667) << QByteArray("upright");
    QTest::addRow("667 x 375 turned") << phoneRoom(667, 375) << QByteArray("turned");
    QTest::addRow("360 x 640 upright") << phoneRoom(360, 640) << QByteArray("upright");
    QTest::addRow("412 x 915 upright") << phoneRoom(412, 915) << QByteArray("upright");
}

// On phones a finger gets keys of 48 px, 8 px apart, Start and Quit 48 px
// high; an eye gets digits of 32 px and no text under 12 px; the window
// fits.
void ArrangementTest::phoneSizes()
{
    QFETCH(Room, room);
    QFETCH(QByteArray, name);
    const Arrangement a = arrangeFor(description(), room);
    QVERIFY(a.desc);
    QCOMPARE(QByteArray(a.desc->name), name);
    QVERIFY(a.clientWidth <= room.width && a.clientHeight <= room.height);
    const int keys[] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 0};
    for (int k : keys) {
        const QRect r = rect(find(a, Label1, k));
        QVERIFY2(r.width() >= 48 && r.height() >= 48, qPrintable(QStringLiteral("key %1: %2 x %3").arg(k).arg(r.width()).arg(r.height())));
    }
    QVERIFY(rect(find(a, Label4)).width() >= 48);
    // Neighbours across and down.
    const int pairs[][2] = {{7, 8}, {8, 9}, {4, 5}, {5, 6}, {1, 2}, {2, 3}, {7, 4}, {4, 1}, {1, 0}, {8, 5}, {5, 2}, {2, 0}};
    for (auto [p, q] : pairs) {
        const QRect r = rect(find(a, Label1, p)), s = rect(find(a, Label1, q));
        const int gap = s.top() > r.bottom() ? s.top() - (r.top() + r.height()) : s.left() - (r.left() + r.width());
        QVERIFY2(gap >= 8, qPrintable(QStringLiteral("keys %1 and %2: %3 px apart").arg(p).arg(q).arg(gap)));
    }
    QVERIFY(rect(find(a, Label4)).left() - (rect(find(a, Label1, 0)).left() + rect(find(a, Label1, 0)).width()) >= 8);
    QVERIFY(find(a, Command1).height >= 48);
    QVERIFY(find(a, Command2).height >= 48);
    for (int digits : {Text4, Text1, Text2, Text5, Text6, Text8, Text7, Text3})
        QVERIFY2(find(a, digits).textPixels >= 32, description().elements[digits].name);
    for (const PlacedElement &p : a.places)
        QVERIFY2(p.textPixels >= 12, description().elements[p.element].name);
    qInfo("%s: scale %.3f, keys %d px, 0 %d px wide, Start %d px high, digits %.1f-%.1f px, notice %.1f px",
          a.desc->name, a.scale, find(a, Label1, 5).width, find(a, Label1, 0).width, find(a, Command1).height,
          find(a, Text4).textPixels, find(a, Text1).textPixels, find(a, Label5).textPixels);
}

QTEST_APPLESS_MAIN(ArrangementTest)
#include "tst_arrangement.moc"
