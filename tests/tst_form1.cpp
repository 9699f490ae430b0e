// The main window's description: the element table's own invariants.
#include "window/form1.h"

#include <QRect>
#include <QTest>

using namespace Form1;

namespace {

struct Placed {
    QString name;
    QRect twips;
};

// The places of the elements shown together in one of the window's three
// phases: opened, during a run, and after a run.
enum class Phase { Opened, Run, After };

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
    return false;
}

QList<Placed> placed(Phase phase)
{
    QList<Placed> out;
    for (const ElementDesc &row : description().elements) {
        if (row.kind == Kind::Timer || !shownIn(row.name, phase))
            continue;
        if (row.members.empty()) {
            out.append({QString::fromUtf8(row.name), QRect(row.left, row.top, row.width, row.height)});
        } else {
            for (const MemberDesc &m : row.members)
                out.append({QStringLiteral("%1(%2)").arg(row.name).arg(m.index), QRect(m.left, m.top, m.width, row.height)});
        }
    }
    return out;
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
};

void Form1Test::rowsMatchTheirNumbers()
{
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

QTEST_APPLESS_MAIN(Form1Test)
#include "tst_form1.moc"
