// The runtime's timers as the handlers use them: one-shot delays that count
// anew when re-armed, never fire early and stay silent once disarmed.
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Form1;

class TimersTest : public QObject {
    Q_OBJECT
private slots:
    void rearmedTimerFiresOnceAfterTheLastArming();
    void startArmsAndRearmsTheRunTimer();
    void realAdvanceAfterAPress();
};

void TimersTest::rearmedTimerFiresOnceAfterTheLastArming()
{
    QtForm form(description());
    QElapsedTimer clock;
    qint64 lastArmed = 0, firedAt = 0;
    int fired = 0;
    bool rearmed = false, lateRearm = false;
    form.bind(Timer2, [&](int) {
        ++fired;
        firedAt = clock.nsecsElapsed();
    });
    // A round re-arms the 100 ms advance 60 ms after arming it. On a busy
    // machine the re-arm may come only after the first arming has fired: that
    // round tells nothing about the timer and is done again.
    constexpr int kRounds = 5, kMaxTries = 50;
    int done = 0, void_ = 0;
    for (int attempt = 0; attempt < kMaxTries && done < kRounds; ++attempt) {
        fired = 0;
        rearmed = lateRearm = false;
        clock.start();
        form.armTimer(Timer2, 100);
        QTimer::singleShot(60, Qt::PreciseTimer, form.window(), [&] {
            lastArmed = clock.nsecsElapsed();
            lateRearm = fired > 0;
            form.armTimer(Timer2, 100);
            rearmed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(rearmed && fired >= 1, 5000);
        if (lateRearm) {
            // Let the second arming run out before the next round.
            QTRY_VERIFY_WITH_TIMEOUT(!form.timer(Timer2)->isActive(), 5000);
            qInfo("round void: the re-arm ran %.1f ms after the arming, once the timer had fired", lastArmed / 1e6);
            ++void_;
            continue;
        }
        QCOMPARE(fired, 1);
        QVERIFY2(firedAt - lastArmed >= 100'000'000,
                 qPrintable(QStringLiteral("fired %1 ns after the last arming").arg(firedAt - lastArmed)));
        QVERIFY(!form.timer(Timer2)->isActive());
        ++done;
    }
    if (done < kRounds)
        QSKIP(qPrintable(QStringLiteral("the machine is too busy: %1 of %2 rounds void, the re-arm each time late")
                             .arg(void_).arg(void_ + done)));
    // A one-shot: nothing follows the last tick; and a timer disarmed before
    // its time never ticks. A check that nothing happens has no condition to
    // wait for, so it watches for 2.5 intervals.
    fired = 0;
    QTest::qWait(250);
    QCOMPARE(fired, 0);
    form.armTimer(Timer2, 100);
    form.disarmTimer(Timer2);
    QTest::qWait(250);
    QCOMPARE(fired, 0);
}

void TimersTest::startArmsAndRearmsTheRunTimer()
{
    Program program;
    QTimer *run = program.form().timer(Timer1);
    QVERIFY(!run->isActive());
    program.form().widget(Command1)->setFocus();
    QTest::mouseClick(program.form().widget(Command1), Qt::LeftButton);
    QVERIFY(run->isActive());
    QCOMPARE(run->interval(), 60000);
    QCOMPARE(run->timerType(), Qt::PreciseTimer);
    // Once the run timer has counted 300 ms down, Start again counts the
    // minute anew: what remains then is at least the minute less the time the
    // click and the check took. Where those took 300 ms or more, the two
    // cannot be told apart and the round is done again.
    for (int attempt = 0;; ++attempt) {
        QTRY_VERIFY(run->remainingTime() <= 59700);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(program.form().widget(Command1), Qt::LeftButton);
        const int remaining = run->remainingTime();
        const qint64 took = clock.elapsed();
        QVERIFY(run->isActive());
        if (took < 300) {
            // remainingTime() rounds to whole milliseconds.
            QVERIFY2(remaining >= 60000 - took - 1,
                     qPrintable(QStringLiteral("%1 ms left %2 ms after Start").arg(remaining).arg(took)));
            break;
        }
        qInfo("round void: the click and the check took %lld ms", took);
        if (attempt == 9)
            QSKIP("the machine is too busy: ten clicks on Start each took 300 ms or more");
    }
}

void TimersTest::realAdvanceAfterAPress()
{
    Program program;
    QTest::mouseClick(program.form().widget(Command1), Qt::LeftButton);
    const QString second = QString::fromStdString(program.form().text(Text2));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(program.form().widget({Label1, 4}), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(program.form().text(Text3)), QStringLiteral("4"));
    QTRY_COMPARE(program.state().Position, 1);
    QVERIFY(clock.elapsed() >= 100);
    QCOMPARE(QString::fromStdString(program.form().text(Text1)), second);
    QCOMPARE(QString::fromStdString(program.form().text(Text7)), QStringLiteral("4"));
    QCOMPARE(QString::fromStdString(program.form().text(Text3)), QString());
}

QTEST_MAIN(TimersTest)
#include "tst_timers.moc"
