// What each handler costs on the real Qt form (offscreen, window shown).
// Each run times 1 000 calls; the window paints between them, outside the
// timed part. Run with --benchmark_repetitions=N to get medians.
#include "drill/drill.h"
#include "runtime/qt/qtform.h"
#include "runtime/random.h"
#include "window/form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Form1;

namespace {

struct Rig {
    DrillState state;
    ClockRandom random;
    QtForm form{description()};
    Drill drill{state, form, random};
    Rig()
    {
        form.show();
        QCoreApplication::processEvents();
    }
    int rightKey() const
    {
        auto d = [this](int i) { return i >= 0 && i < DrillState::kSize ? state.Digits[i] : 0; };
        return (d(state.Position) + d(state.Position + 1)) % 10;
    }
};

// Made in main, after the application object, and gone before it.
Rig *theRig = nullptr;

Rig &rig()
{
    return *theRig;
}

// Lets the window paint what the handlers changed, outside the timed part.
void settle(benchmark::State &state)
{
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// Outside the timed part: a press on the right key (which arms the advance),
// a new run before the strip runs past the sequence, then painting.
void pressForAdvance(benchmark::State &state, Rig &r, const std::string &answerBoxes = {})
{
    state.PauseTiming();
    r.drill.Label1_Click(static_cast<std::int16_t>(r.rightKey()));
    if (!answerBoxes.empty()) {
        for (int box : {Text3, Text7, Text8})
            r.form.setText(box, answerBoxes);
    }
    if (r.state.Position > 150)
        r.drill.Command1_Click();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_Command1_Click(benchmark::State &state)
{
    Rig &r = rig();
    for (auto _ : state) {
        r.drill.Command1_Click();
        settle(state);
    }
}

void BM_Label1_Click(benchmark::State &state)
{
    Rig &r = rig();
    r.drill.Command1_Click();
    for (auto _ : state) {
        r.drill.Label1_Click(static_cast<std::int16_t>(r.rightKey()));
        state.PauseTiming();
        r.drill.Timer2_Timer();
        if (r.state.Position > 150)
            r.drill.Command1_Click();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Timer2_Timer(benchmark::State &state)
{
    Rig &r = rig();
    r.drill.Command1_Click();
    for (auto _ : state) {
        pressForAdvance(state, r);
        r.drill.Timer2_Timer();
    }
}

void BM_Timer1_Timer(benchmark::State &state)
{
    Rig &r = rig();
    for (auto _ : state) {
        state.PauseTiming();
        r.drill.Command1_Click();
        for (int i = 0; i < 60; ++i) {
            r.drill.Label1_Click(static_cast<std::int16_t>(r.rightKey()));
            r.drill.Timer2_Timer();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        r.drill.Timer1_Timer();
    }
}

// An advance with a megabyte pasted into every answer box (each keeps the
// first 32767 characters, a line edit's limit).
void BM_Timer2_Timer_HugeText(benchmark::State &state)
{
    Rig &r = rig();
    r.drill.Command1_Click();
    std::string huge;
    for (int i = 0; i < 1 << 20; ++i)
        huge += "あ";
    for (auto _ : state) {
        pressForAdvance(state, r, huge);
        r.drill.Timer2_Timer();
    }
}

} // namespace

BENCHMARK(BM_Command1_Click)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_Label1_Click)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_Timer2_Timer)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_Timer1_Timer)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_Timer2_Timer_HugeText)->Unit(benchmark::kMicrosecond)->Iterations(1000);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto rig = std::make_unique<Rig>();
    theRig = rig.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
