// How late the handlers' timers fire, on the real Qt form (offscreen):
// 1 000 advances, each timed from the keypad press to the advance handler,
// and ten run timers of 60 s armed a little apart and running side by side.
// Prints the delay past the interval: minimum, median, p99 and maximum.
#include "drill/drill.h"
#include "runtime/qt/qtform.h"
#include "runtime/random.h"
#include "window/form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Form1;

namespace {

void report(const char *what, std::vector<double> lateMs)
{
    std::sort(lateMs.begin(), lateMs.end());
    const auto at = [&lateMs](double q) { return lateMs[std::min(lateMs.size() - 1, std::size_t(q * lateMs.size()))]; };
    std::printf("%s (%zu): delay past the interval min %+.3f ms, median %+.3f ms, p99 %+.3f ms, max %+.3f ms\n",
                what, lateMs.size(), lateMs.front(), at(0.5), at(0.99), lateMs.back());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int advances = argc > 1 ? std::atoi(argv[1]) : 1000;

    QElapsedTimer clock;
    clock.start();

    // Ten run timers, each on a form of its own, armed 97 ms apart.
    std::vector<std::unique_ptr<QtForm>> forms;
    std::vector<double> runLate;
    for (int i = 0; i < 10; ++i) {
        auto form = std::make_unique<QtForm>(description());
        QtForm *f = form.get();
        QTimer::singleShot(97 * i, [f, &clock, &runLate] {
            const qint64 armed = clock.nsecsElapsed();
            f->bind(Timer1, [f, armed, &clock, &runLate](int) {
                runLate.push_back((clock.nsecsElapsed() - armed) / 1e6 - 60000);
                f->disarmTimer(Timer1);
            });
            f->armTimer(Timer1, 60000);
        });
        forms.push_back(std::move(form));
    }

    // Advances: a press, then the next one 0..50 ms after each advance.
    DrillState state;
    ClockRandom random;
    QtForm form(description());
    Drill drill(state, form, random);
    std::vector<double> advanceLate;
    std::mt19937 gap(7);
    qint64 pressedAt = 0;
    auto press = [&] {
        if (state.Position > 150)
            drill.Command1_Click();
        pressedAt = clock.nsecsElapsed();
        drill.Label1_Click(static_cast<std::int16_t>(state.Digits[0] % 10));
    };
    form.bind(Timer2, [&](int) {
        advanceLate.push_back((clock.nsecsElapsed() - pressedAt) / 1e6 - 100);
        drill.Timer2_Timer();
        if (int(advanceLate.size()) < advances)
            QTimer::singleShot(int(gap() % 51), Qt::PreciseTimer, press);
    });
    drill.Command1_Click();
    press();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (int(advanceLate.size()) >= advances && runLate.size() == 10)
            QCoreApplication::quit();
    });
    poll.start(200);
    app.exec();

    report("advance, press to advance, 100 ms", advanceLate);
    report("run timer, 60 000 ms", runLate);
    return 0;
}
