// The runtime's timers as the handlers use them: one-shot delays that count
// anew when re-armed, never fire early and stay silent once disarmed.
#include "window/form1.h"
#include "window/program.h"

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
    form.bind(Timer2, [&](int) {
        ++fired;
        firedAt = clock.nsecsElapsed();
    });
    for (int round = 0; round < 5; ++round) {
        fired = 0;
        clock.start();
        form.armTimer(Timer2, 100);
        QTimer::singleShot(60, Qt::PreciseTimer, form.window(), [&] {
            lastArmed = clock.nsecsElapsed();
            form.armTimer(Timer2, 100);
        });
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
        QVERIFY2(firedAt - lastArmed >= 100'000'000,
                 qPrintable(QStringLiteral("fired %1 ns after the last arming").arg(firedAt - lastArmed)));
        QVERIFY(!form.timer(Timer2)->isActive());
    }
    // A one-shot: nothing follows the last tick; and a timer disarmed before
    // its time never ticks. A check that nothing happens has no condition to
    // wait for, so it watches for 2.5 intervals.
    form.armTimer(Timer2, 100);
    form.disarmTimer(Timer2);
    QTest::qWait(250);
    QCOMPARE(fired, 1);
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
    // Once the run timer has counted down, Start again counts the minute anew.
    QTRY_VERIFY(run->remainingTime() <= 59700);
    QTest::mouseClick(program.form().widget(Command1), Qt::LeftButton);
    QVERIFY(run->isActive());
    QVERIFY(run->remainingTime() > 59700);
}

void TimersTest::realAdvanceAfterAPress()
{
    Program program;
    QTest::mouseClick(program.form().widget(Command1), Qt::LeftButton);
    const QString second = program.form().text(Text2);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(program.form().widget({Label1, 4}), Qt::LeftButton);
    QCOMPARE(program.form().text(Text3), QStringLiteral("4"));
    QTRY_COMPARE(program.state().Position, 1);
    QVERIFY(clock.elapsed() >= 100);
    QCOMPARE(program.form().text(Text1), second);
    QCOMPARE(program.form().text(Text7), QStringLiteral("4"));
    QCOMPARE(program.form().text(Text3), QString());
}

QTEST_MAIN(TimersTest)
#include "tst_timers.moc"
