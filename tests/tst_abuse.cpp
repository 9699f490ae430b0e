// The program under abuse: far more presses than a person can make, a run
// past the end of the sequence, huge and odd text in the boxes, Start pressed
// over and over. Nothing may crash, wrap or read outside the digit array (the
// sanitizer build runs these too).
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace Form1;

namespace {

struct Rig {
    Program program;
    QtForm &form = program.form();
    const DrillState &state = program.state();

    Rig() { program.show(); }

    void click(Ctl c) { QTest::mouseClick(form.widget(c), Qt::LeftButton); }
    QString text(Ctl c) const { return QString::fromStdString(form.text(c)); }
    int digit(int i) const { return i >= 0 && i < DrillState::kSize ? state.Digits[i] : 0; }
    int rightKey() const { return (digit(state.Position) + digit(state.Position + 1)) % 10; }
    // Lets the pending advance run now instead of 100 ms from now; false, with
    // a warning, if the strip does not move on by one within a second.
    [[nodiscard]] bool advanceNow()
    {
        const int position = state.Position;
        form.armTimer(Timer2, 0);
        if (QTest::qWaitFor([&] { return state.Position == position + 1; }, 1000))
            return true;
        qWarning("the advance timer fired for 0 ms, and the strip stands at %d", state.Position);
        return false;
    }
    // Ends the run now, through the run timer's own event; false, with a
    // warning, if the rating does not show within a second.
    [[nodiscard]] bool endRun()
    {
        form.armTimer(Timer1, 0);
        if (QTest::qWaitFor([this] { return form.widget(Label3)->isVisible(); }, 1000))
            return true;
        qWarning("the run timer fired for 0 ms, and no rating shows");
        return false;
    }
};

void paste(QWidget *box, const QString &text)
{
    box->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void type(QWidget *box, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
}

} // namespace

class AbuseTest : public QObject {
    Q_OBJECT
private slots:
    void fiftyThousandPresses();
    void sixHundredAdvances();
    void hugeAndOddText();
    void startOverAndOver();
};

void AbuseTest::fiftyThousandPresses()
{
    Rig rig;
    rig.click(Command1);
    // No advance runs while no event is handled, so every press judges the
    // same pair: the counters climb to their largest value and stay there.
    const int right = rig.rightKey(), wrong = (right + 1) % 10;
    for (int i = 0; i < 50000; ++i)
        rig.click({Label1, wrong});
    QCOMPARE(rig.state.ErrorCount, 32767);
    for (int i = 0; i < 40000; ++i)
        rig.click({Label1, right});
    QCOMPARE(rig.state.CorrectCount, 32767);
    QCOMPARE(rig.state.ErrorCount, 32767);
    QVERIFY(rig.advanceNow());
    QVERIFY(rig.endRun());
    QCOMPARE(rig.text(Text10), QStringLiteral("エラー回数 32767回"));
    QCOMPARE(rig.text(Text11), QStringLiteral("正解回数 32767回"));
    QCOMPARE(rig.text(Text9), QStringLiteral("計算回数 1回／分"));
    QCOMPARE(rig.text(Label3), QStringLiteral("間違いが多すぎます。スピードも大切ですがもう少し慎重に計算しましょう。"));
}

void AbuseTest::sixHundredAdvances()
{
    Rig rig;
    rig.click(Command1);
    for (int i = 0; i < 600; ++i) {
        rig.click({Label1, rig.rightKey()});
        QVERIFY(rig.advanceNow());
    }
    QCOMPARE(rig.state.Position, 600);
    QCOMPARE(rig.state.CorrectCount, 600);
    for (int box : {Text4, Text1, Text2, Text5, Text6})
        QCOMPARE(rig.text(box), QStringLiteral("0"));
    QVERIFY(rig.endRun());
    QCOMPARE(rig.text(Text9), QStringLiteral("計算回数 600回／分"));
}

void AbuseTest::hugeAndOddText()
{
    Rig rig;
    const QString megabyte(1 << 20, QChar(u'あ'));
    for (int box : {Text4, Text1, Text2, Text5, Text6, Text8, Text7, Text3, Text9, Text11, Text10}) {
        auto *edit = qobject_cast<QLineEdit *>(rig.form.widget(box));
        paste(edit, megabyte);
        QVERIFY(!edit->text().isEmpty());
        type(edit, QStringLiteral("\x01\x07\t\x1b"));
        type(edit, QStringLiteral("😀👍🏽"));
    }
    rig.click(Command1);
    QElapsedTimer clock;
    qint64 slowest = 0;
    for (int i = 0; i < 3; ++i) {
        rig.click({Label1, rig.rightKey()});
        const QString answer = rig.text(Text3);
        clock.start();
        QVERIFY(rig.advanceNow());
        slowest = std::max(slowest, clock.nsecsElapsed());
        QCOMPARE(rig.text(Text7), answer);
    }
    // The text pasted into the answer boxes moved on and out like answers.
    QCOMPARE(rig.text(Text8).size(), 1);
    qInfo("slowest advance with huge text around it: %.2f ms (includes the event loop's turn)", slowest / 1e6);
    QVERIFY(rig.endRun());
    QVERIFY(rig.text(Text9).startsWith(QStringLiteral("計算回数 3回")));
}

void AbuseTest::startOverAndOver()
{
    Rig rig;
    for (int i = 0; i < 1000; ++i) {
        if (i % 2)
            rig.click({Label1, i % 10});    // leaves an advance pending
        rig.click(Command1);
        QCOMPARE(rig.state.Position, 0);
        QCOMPARE(rig.state.CorrectCount + rig.state.ErrorCount, 0);
    }
    // The advance still pending from the last press runs in the newest run.
    QTRY_COMPARE(rig.state.Position, 1);
    for (int i = 0; i < DrillState::kGenerated; ++i) {
        const int d = rig.state.Digits[i];
        QVERIFY(d >= 3 && d <= 9);
        QVERIFY(i < 1 || d != rig.state.Digits[i - 1]);
        QVERIFY(i < 2 || d != rig.state.Digits[i - 2]);
    }
    QCOMPARE(rig.state.Digits[199], 0);
    QCOMPARE(rig.state.Digits[200], 0);
    QVERIFY(rig.form.timer(Timer1)->isActive());
}

QTEST_MAIN(AbuseTest)
#include "tst_abuse.moc"
