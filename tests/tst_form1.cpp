// The main window's description: the element table's own invariants.
#include "window/form1.h"

#include <QRect>
#include <QTest>

using namespace Form1;

namespace {

// The name carries a key's index in parentheses, such as Label1(4), so that a failing check names
// the exact key.
struct Placed {
    QString name;
    QRect twips;
};

// The places of the elements shown together in one of the window's three
// phases: opened, during a run, and after a run.
enum class Phase { Opened, Run, After };

// Which elements show in each phase. Label3 shows only after a run; the results boxes and Label2
// hide during a run; the keypad (Label1 and Label4) hides after a run. The drill tests check the
// same visibility.
bool shownIn(const char *name, Phase phase)
{
    const QString n = QString::fromUtf8(name);
    const bool keypad = n == u"Label1" || n == u"Label4";
    const bool results = n == u"Text9" || n == u"Text10" || n == u"Text11";
    switch (phase) {
    case Phase::Opened: return n != u"Label3";
    case Phase::Run: return !results && n != u"Label2" && n != u"Label3";
    case Phase::After: return !keypad;
    }
    // Reached only for a value outside the three phases.
    return false;
}

QList<Placed> placed(Phase phase)
{
    QList<Placed> out;
    for (const ElementDesc &row : description().elements) {
        // Timers have no place on the window, so they are skipped whatever the phase.
        if (row.kind == Kind::Timer || !shownIn(row.name, phase))
            continue;
        // An element with members becomes one rect per member, all taking the row's height.
        if (row.members.empty()) {
            out.append({QString::fromUtf8(row.name), QRect(row.left, row.top, row.width, row.height)});
        } else {
            for (const MemberDesc &m : row.members)
                out.append({QStringLiteral("%1(%2)").arg(row.name).arg(m.index), QRect(m.left, m.top, m.width, row.height)});
        }
    }
    return out;
}

// The places an arrangement gives the elements shown in a phase, in twips.
QList<Placed> placedIn(const ArrangementDesc &arrangement, Phase phase)
{
    QList<Placed> out;
    // Arrangement places already list each key separately with its index, and hold no timers, so
    // no expansion or timer filter is needed here.
    for (const PlaceDesc &p : arrangement.places) {
        const char *name = description().elements[p.element].name;
        if (!shownIn(name, phase))
            continue;
        const QString n = p.index < 0 ? QString::fromUtf8(name) : QStringLiteral("%1(%2)").arg(name).arg(p.index);
        out.append({n, QRect(p.left, p.top, p.width, p.height)});
    }
    return out;
}

const ArrangementDesc &arrangementNamed(const QByteArray &name)
{
    for (const ArrangementDesc &a : description().arrangements) {
        if (name == a.name)
            return a;
    }
    // qFatal aborts the test run, so a misspelt name stops at this line instead of returning a
    // reference to nothing.
    qFatal("no arrangement %s", name.constData());
}

QRect placeOf(const ArrangementDesc &arrangement, const QString &name)
{
    // Searching both Opened and After finds every placed element: Label3 shows only after a run,
    // and the keypad only before one. An unknown name yields an empty QRect, which the order
    // checks then fail on.
    for (const Placed &p : placedIn(arrangement, Phase::Opened) + placedIn(arrangement, Phase::After)) {
        if (p.name == name)
            return p.twips;
    }
    return {};
}

} // namespace

class Form1Test : public QObject {
    Q_OBJECT
private slots:
    void rowsMatchTheirNumbers();
    void noOverlapAndInsideTheClientArea_data();
    void noOverlapAndInsideTheClientArea();
    void keypadGrid();
    void everyPlaceIsWholePixels();
    void arrangementsPlaceEveryElementOnce_data();
    void arrangementsPlaceEveryElementOnce();
    void arrangementsNoOverlapAndInside_data();
    void arrangementsNoOverlapAndInside();
    void arrangementsKeepTheWindowsOrder_data();
    void arrangementsKeepTheWindowsOrder();
};

void Form1Test::rowsMatchTheirNumbers()
{
    // The expected order pins the element constants such as Label1 and Text3 that index
    // description().elements elsewhere, so inserting a row anywhere but the end shifts them all.
    const char *names[] = {"Label2", "Text4", "Text1", "Text2", "Text5", "Text6", "Text8", "Text7", "Text3",
                           "Text9", "Text11", "Text10", "Label3", "Label1", "Label4", "Command1", "Command2",
                           "Label5", "Timer1", "Timer2"};
    QCOMPARE(description().elements.size(), std::size(names));
    for (int i = 0; i < ElementCount; ++i)
        QCOMPARE(description().elements[i].name, names[i]);
}

void Form1Test::noOverlapAndInsideTheClientArea_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addRow("opened") << Phase::Opened;
    QTest::addRow("during a run") << Phase::Run;
    QTest::addRow("after a run") << Phase::After;
}

void Form1Test::noOverlapAndInsideTheClientArea()
{
    QFETCH(Phase, phase);
    const QRect client(0, 0, description().clientWidth, description().clientHeight);
    const QList<Placed> shown = placed(phase);
    QVERIFY(shown.size() > 10);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // QRect::contains demands the whole rect inside the client area. QRect::intersects is
        // false for rects that only share an edge, so touching neighbours pass.
        QVERIFY2(client.contains(shown[i].twips), qPrintable(shown[i].name));
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i].twips.intersects(shown[j].twips), qPrintable(shown[i].name + QStringLiteral(" / ") + shown[j].name));
    }
}

void Form1Test::keypadGrid()
{
    const ElementDesc &keypad = description().elements[Label1];
    QCOMPARE(keypad.members.size(), 10u);
    // Keys 1..9 in a numeric keypad's order, 720 twips apart; 0 under 1 and 2.
    for (const MemberDesc &m : keypad.members) {
        QCOMPARE(QString::fromUtf8(m.caption), QString(QChar(0xFF10 + m.index)));
        QCOMPARE(QString::fromUtf8(m.accessibleName), QString::number(m.index));
        if (m.index == 0) {
            QCOMPARE(m.left, 2640);
            QCOMPARE(m.top, 3600 + 3 * 720);
            // 2 * 615 + 105 = 1335 = 720 + 615, so key 0 runs from key 1's left edge to key 2's
            // right edge, the gap between them included.
            QCOMPARE(m.width, 2 * 615 + 105);
            continue;
        }
        const int column = (m.index - 1) % 3, row = 2 - (m.index - 1) / 3;
        QCOMPARE(m.left, 2640 + column * 720);
        QCOMPARE(m.top, 3600 + row * 720);
        QCOMPARE(m.width, 615);
    }
    const ElementDesc &dot = description().elements[Label4];
    QCOMPARE(dot.left, 2640 + 2 * 720);
    QCOMPARE(dot.top, 3600 + 3 * 720);
}

void Form1Test::everyPlaceIsWholePixels()
{
    for (const Placed &p : placed(Phase::Opened) + placed(Phase::After)) {
        for (int v : {p.twips.x(), p.twips.y(), p.twips.width(), p.twips.height()})
            QVERIFY2(v % kTwipsPerPixel == 0, qPrintable(p.name));
    }
}

void Form1Test::arrangementsPlaceEveryElementOnce_data()
{
    QTest::addColumn<QByteArray>("arrangement");
    QTest::addRow("upright") << QByteArray("upright");
    QTest::addRow("turned") << QByteArray("turned");
}

// Every element that can show, and every key, has one place; timers have
// none; and every place is on whole pixels.
void Form1Test::arrangementsPlaceEveryElementOnce()
{
    QFETCH(QByteArray, arrangement);
    QCOMPARE(description().arrangements.size(), 2u);
    const ArrangementDesc &a = arrangementNamed(arrangement);
    QStringList got;
    for (const PlaceDesc &p : a.places) {
        const QString name = QString::fromUtf8(description().elements[p.element].name);
        got.append(p.index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(p.index));
        for (int v : {p.left, p.top, p.width, p.height})
            QVERIFY2(v % kTwipsPerPixel == 0, qPrintable(got.last()));
        // Every place carries its own positive text size in points.
        QVERIFY2(p.points > 0, qPrintable(got.last()));
    }
    got.sort();
    // Every element except the two timers and Label1, whose place is checked key by key in the ten
    // names appended below.
    QStringList wanted{"Label2", "Text4", "Text1", "Text2", "Text5", "Text6", "Text8", "Text7", "Text3", "Text9",
                       "Text11", "Text10", "Label3", "Label4", "Command1", "Command2", "Label5"};
    for (int k = 0; k <= 9; ++k)
        wanted.append(QStringLiteral("Label1(%1)").arg(k));
    wanted.sort();
    QCOMPARE(got, wanted);
}

void Form1Test::arrangementsNoOverlapAndInside_data()
{
    QTest::addColumn<QByteArray>("arrangement");
    QTest::addColumn<Phase>("phase");
    for (const char *a : {"upright", "turned"}) {
        QTest::addRow("%s, opened", a) << QByteArray(a) << Phase::Opened;
        QTest::addRow("%s, during a run", a) << QByteArray(a) << Phase::Run;
        QTest::addRow("%s, after a run", a) << QByteArray(a) << Phase::After;
    }
}

void Form1Test::arrangementsNoOverlapAndInside()
{
    QFETCH(QByteArray, arrangement);
    QFETCH(Phase, phase);
    const ArrangementDesc &a = arrangementNamed(arrangement);
    const QRect client(0, 0, a.clientWidth, a.clientHeight);
    const QList<Placed> shown = placedIn(a, phase);
    QVERIFY(shown.size() > 10);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QVERIFY2(client.contains(shown[i].twips), qPrintable(shown[i].name));
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i].twips.intersects(shown[j].twips), qPrintable(shown[i].name + QStringLiteral(" / ") + shown[j].name));
    }
}

void Form1Test::arrangementsKeepTheWindowsOrder_data()
{
    arrangementsPlaceEveryElementOnce_data();
}

// The window's order holds in each arrangement: the strip left to right with
// the pair larger and higher, the answer box under the pair's gap and the
// older answers to its left, a numeric keypad's grid with 0 under 1 and 2
// and the dot beside it, Start above Quit, the rating where the keypad was;
// the keypad in a thumb's reach (the lower half of an upright screen, the
// right half of a turned one).
void Form1Test::arrangementsKeepTheWindowsOrder()
{
    QFETCH(QByteArray, arrangement);
    const ArrangementDesc &a = arrangementNamed(arrangement);
    auto at = [&a](const char *name) { return placeOf(a, QString::fromLatin1(name)); };
    const QRect t4 = at("Text4"), t1 = at("Text1"), t2 = at("Text2"), t5 = at("Text5"), t6 = at("Text6");
    QVERIFY(t4.right() < t1.left() && t1.right() < t2.left() && t2.right() < t5.left() && t5.right() < t6.left());
    QVERIFY(t1.top() < t4.top() && t1.height() > t4.height() && t1.size() == t2.size());
    const QRect t8 = at("Text8"), t7 = at("Text7"), t3 = at("Text3");
    QVERIFY(t8.right() < t7.left() && t7.right() < t3.left());
    QVERIFY(t3.top() > t1.bottom());
    QVERIFY(t3.left() < t1.right() && t3.right() > t2.left());
    // The midpoint of the gap between the pair: t1.right() + 1 is Text1's exclusive right edge.
    // For example, a right() of 1799 and a left of 1920 give (1800 + 1920) / 2 = 1860.
    const int pairGap = (t1.right() + 1 + t2.left()) / 2;
    QVERIFY(qAbs(t3.center().x() - pairGap) <= kTwipsPerPixel);

    const QRect k7 = at("Label1(7)");
    QVERIFY(k7.width() == k7.height());
    // The same step is used across and down, so the keys must keep one pitch in both directions,
    // as on the window.
    const int step = at("Label1(8)").left() - k7.left();
    for (int k = 1; k <= 9; ++k) {
        const int column = (k - 1) % 3, row = 2 - (k - 1) / 3;
        QCOMPARE(at(qPrintable(QStringLiteral("Label1(%1)").arg(k))),
                 QRect(k7.left() + column * step, k7.top() + row * step, k7.width(), k7.height()));
    }
    // Key 0 spans one step plus a key's width, covering keys 1 and 2's columns like the window's
    // key 0.
    QCOMPARE(at("Label1(0)"), QRect(k7.left(), k7.top() + 3 * step, step + k7.width(), k7.height()));
    QCOMPARE(at("Label4"), QRect(k7.left() + 2 * step, k7.top() + 3 * step, k7.width(), k7.height()));
    const QRect keypad = k7.united(at("Label4"));
    // The rating must cover the keypad's area less half a key at the right and the bottom. The
    // rating therefore sits where the keypad was, without having to reach its far edges.
    QVERIFY(at("Label3").contains(keypad.adjusted(0, 0, -k7.width() / 2, -k7.height() / 2)));
    QVERIFY(at("Command1").bottom() < at("Command2").top());
    // The upright keypad must start in the lower half; the turned one must start in the right
    // half.
    if (arrangement == "upright")
        QVERIFY(keypad.top() >= a.clientHeight / 2);
    else
        QVERIFY(keypad.left() >= a.clientWidth / 2);
}

QTEST_APPLESS_MAIN(Form1Test)
#include "tst_form1.moc"
