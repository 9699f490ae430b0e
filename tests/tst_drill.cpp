// A run through the handlers, on an in-memory form with a simulated clock.
#include "drill/drill.h"
#include "fakeform.h"
#include "messages.h"
#include "scriptedrandom.h"
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QTest>
#include <algorithm>
#include <vector>

using namespace Form1;

namespace {

// Back colours the results boxes are compared against. A Start sets every results box to kWhite;
// after a run, endOfRun_data picks one of the four for Text9 by the correct count and for Text10
// by the error count.
constexpr Bgr kWhite = 0x00FFFFFF;
constexpr Bgr kLightCyan = 0x00FFFF80;
constexpr Bgr kLightYellow = 0x0080FFFF;
constexpr Bgr kMagenta = 0x00FF00FF;

using namespace Messages;

// The program's drill, bound to an in-memory Form1 by the program's own binding.
struct Rig {
    // Members are built in declaration order, so state, random and form already exist when drill
    // is constructed from them; moving drill above them would hand it members not yet built.
    DrillState state;
    ScriptedRandom random;
    // Built from the same description() as the real window, so numbers such as Command1, Label1
    // and Text3 address the same rows here.
    FakeForm form{description()};
    Drill drill{state, form, random};

    // Binding here means every click and every simulated timer expiry in a test runs the drill's
    // handlers through the program's own wiring. Without it, clicks reach nothing.
    Rig() { bindEvents(form, drill); }

    // Start, with the sequence opening with `digits`.
    void start(const std::vector<int> &digits = {})
    {
        // The digits must be scripted before the click, because the Start handler fills the
        // sequence while handling Command1.
        random.scriptDigits(digits);
        form.click(Command1);
    }
    void press(int key) { form.click(Forms::item(Label1, key)); }
    // Indexes outside 0..kSize-1 read as 0, so the expected sum stays defined at the end of the
    // sequence and beyond it. With Position set to 32767, both entries read 0 and the right key is
    // 0.
    int digit(int i) const { return i >= 0 && i < DrillState::kSize ? state.Digits[i] : 0; }
    int sum() const { return digit(state.Position) + digit(state.Position + 1); }
    // Answers the current pair, right or wrong, and lets the advance run.
    void answer(bool right)
    {
        // Only the last digit of the pair's sum is judged. For 7 + 8 = 15, a right answer presses
        // 5 and a wrong one presses (15 + 1) % 10 = 6. The wrong key can never equal the right
        // one.
        press((sum() + (right ? 0 : 1)) % 10);
        // 100 ms is the delay from the last press to its advance (see advanceFollowsTheLastPress),
        // so each answer moves Position on by exactly one and takes 100 ms of simulated time.
        form.wait(100);
    }
    QString text(int e) const { return QString::fromStdString(form.text(e)); }
    bool visible(Ctl c) const { return form.at(c).visible; }
    bool keypadVisible(bool visible) const
    {
        // Returns false on any mixed state, so keypadVisible(true) and keypadVisible(false) can
        // both fail at once.
        for (int i = 0; i <= 9; ++i) {
            if (form.at(Forms::item(Label1, i)).visible != visible)
                return false;
        }
        return form.at(Label4).visible == visible;
    }
    // The boxes in left-to-right order: Text4, then the pair Text1 and Text2, then Text5 and
    // Text6. Before the first advance, Text4 is empty and the pair holds entries 0 and 1.
    QStringList strip() const { return {text(Text4), text(Text1), text(Text2), text(Text5), text(Text6)}; }
    // Oldest answer first; Text3 is the box that receives the current press and empties on each
    // advance.
    QStringList answers() const { return {text(Text8), text(Text7), text(Text3)}; }
};

} // namespace

class DrillTest : public QObject {
    Q_OBJECT
private slots:
    void pressBeforeFirstStartChangesNothing();
    void firstStart();
    void judging_data();
    void judging();
    void advanceFollowsTheLastPress();
    void advanceMovesStripAndAnswers();
    void typedTextMovesOnLikeAnAnswer();
    void stripPastTheSequence_data();
    void stripPastTheSequence();
    void countersStopAtTheLargestValue();
    void startDuringRun();
    void startsWithinOneClockTick();
    void startWithAdvancePending();
    void endOfRun_data();
    void endOfRun();
    void advancePendingAtTheEnd();
    void resultsShowNoColourOfAnEarlierRun();
    void quitEndsTheProgram();
};

void DrillTest::pressBeforeFirstStartChangesNothing()
{
    Rig rig;
    // A marker in the answer box shows whether any press wrote into it before a Start.
    rig.form.setText(Text3, "x");
    for (int key = 0; key <= 9; ++key)
        rig.press(key);
    rig.form.wait(1000);
    QCOMPARE(rig.state.CorrectCount, 0);
    QCOMPARE(rig.state.ErrorCount, 0);
    QCOMPARE(rig.state.Position, 0);
    QCOMPARE(rig.text(Text3), QStringLiteral("x"));
    QVERIFY(!rig.form.at(Timer2).armed);
}

void DrillTest::firstStart()
{
    Rig rig;
    // The pair at Position 0 is 4 and 7, and the boxes after Text4 show entries 0 to 3. The fifth
    // and sixth digits are not yet on show.
    rig.start({4, 7, 3, 8, 5, 6});
    QCOMPARE(rig.random.randomizeCalls, 1);
    QCOMPARE(rig.strip(), (QStringList{"", "4", "7", "3", "8"}));
    QCOMPARE(rig.answers(), (QStringList{"", "", ""}));
    QVERIFY(rig.keypadVisible(true));
    QVERIFY(!rig.visible(Label2));
    QVERIFY(!rig.visible(Label3));
    for (int box : {Text9, Text10, Text11}) {
        QVERIFY(!rig.visible(box));
        QCOMPARE(rig.form.at(box).back, kWhite);
    }
    QVERIFY(rig.form.at(Timer1).armed);
    // Timer1 is the run's length: a single 60 000 ms interval, armed by Start, that the end-of-run
    // tests wait out.
    QCOMPARE(rig.form.at(Timer1).interval, 60000);
    QVERIFY(!rig.form.at(Timer2).armed);
    // Entries 199 and 200 lie past the generated sequence; stripPastTheSequence counts on them
    // reading 0.
    for (int i = 199; i <= 200; ++i)
        QCOMPARE(rig.state.Digits[i], 0);
}

void DrillTest::judging_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("errors");
    // Only the ones digit counts, so 1 for 7 + 8 is wrong. Every press is judged, even a second
    // one on the same pair: 5 then 4 for 6 + 9 gives one of each.
    QTest::addRow("3+4: 7 is right") << 3 << 4 << QList<int>{7} << 1 << 0;
    QTest::addRow("3+7: 0 is right") << 3 << 7 << QList<int>{0} << 1 << 0;
    QTest::addRow("7+8: 5 is right") << 7 << 8 << QList<int>{5} << 1 << 0;
    QTest::addRow("7+8: 15's tens digit is wrong") << 7 << 8 << QList<int>{1} << 0 << 1;
    QTest::addRow("9+8: 7 is right") << 9 << 8 << QList<int>{7} << 1 << 0;
    QTest::addRow("6+9: 5 then 4") << 6 << 9 << QList<int>{5, 4} << 1 << 1;
    QTest::addRow("7+8: 5 twice counts twice") << 7 << 8 << QList<int>{5, 5} << 2 << 0;
}

void DrillTest::judging()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QList<int>, keys);
    QFETCH(int, correct);
    QFETCH(int, errors);

    Rig rig;
    rig.start({first, second});
    // Each wait of 50 ms keeps the next press inside the 100 ms before the advance, so every press
    // in a row judges the same pair.
    for (int key : keys) {
        rig.press(key);
        rig.form.wait(50);
    }
    QCOMPARE(rig.state.CorrectCount, correct);
    QCOMPARE(rig.state.ErrorCount, errors);
    QCOMPARE(rig.text(Text3), QString::number(keys.last()));
    QCOMPARE(rig.state.Position, 0);
    // Another 50 ms completes 100 ms after the last press: the advance runs, and the answer moves
    // from Text3 to Text7.
    rig.form.wait(50);
    QCOMPARE(rig.state.Position, 1);
    QCOMPARE(rig.text(Text7), QString::number(keys.last()));
}

void DrillTest::advanceFollowsTheLastPress()
{
    Rig rig;
    rig.start();
    for (int key : {1, 2, 3}) {
        rig.press(key);
        rig.form.wait(60);
    }
    // The last press came at 120 ms: its advance is due at 220 ms, never before.
    rig.form.wait(39);
    QCOMPARE(rig.state.Position, 0);
    rig.form.wait(1);
    QCOMPARE(rig.state.Position, 1);
    // However many presses came, one advance runs; afterwards nothing is pending, so a further
    // second leaves Position at 1.
    QVERIFY(!rig.form.at(Timer2).armed);
    rig.form.wait(1000);
    QCOMPARE(rig.state.Position, 1);
    QCOMPARE(rig.state.CorrectCount + rig.state.ErrorCount, 3);
}

void DrillTest::advanceMovesStripAndAnswers()
{
    Rig rig;
    // A preset Text7 shows the answers shifting on each advance: Text7 moves to Text8, Text3 moves
    // to Text7, and Text3 empties.
    rig.form.setText(Text7, "9");
    rig.start({4, 7, 3, 8, 5, 6});
    QCOMPARE(rig.strip(), (QStringList{"", "4", "7", "3", "8"}));
    // 4 + 7 = 11, so key 1 is right; the next pair, 7 + 3 = 10, makes key 0 right.
    rig.press(1);
    QCOMPARE(rig.text(Text3), QStringLiteral("1"));
    QCOMPARE(rig.state.CorrectCount, 1);
    rig.form.wait(100);
    QCOMPARE(rig.state.Position, 1);
    QCOMPARE(rig.strip(), (QStringList{"4", "7", "3", "8", "5"}));
    QCOMPARE(rig.answers(), (QStringList{"9", "1", ""}));
    rig.press(0);
    rig.form.wait(100);
    QCOMPARE(rig.strip(), (QStringList{"7", "3", "8", "5", "6"}));
    QCOMPARE(rig.answers(), (QStringList{"1", "0", ""}));
    QCOMPARE(rig.state.CorrectCount, 2);
}

void DrillTest::typedTextMovesOnLikeAnAnswer()
{
    Rig rig;
    rig.start({4, 7, 3});
    rig.press(1);
    // The text is set after the press but before its advance. The advance copies whatever the
    // boxes hold, digits or not, unchanged.
    rig.form.setText(Text7, "あいう");
    rig.form.setText(Text3, "12ab");
    rig.form.wait(100);
    QCOMPARE(rig.answers(), (QStringList{"あいう", "12ab", ""}));
}

void DrillTest::stripPastTheSequence_data()
{
    QTest::addColumn<int>("advances");
    QTest::addColumn<QList<int>>("zeros");  // strip boxes (0..4, left to right) reading "0"
    // Box b shows entry Position - 1 + b. At the 196th advance, box 4 shows entry 199, the first
    // past the sequence; by the 199th, boxes 1 to 4 (entries 199 to 202) read 0.
    QTest::addRow("195th: all generated") << 195 << QList<int>{};
    QTest::addRow("196th: last box 0") << 196 << QList<int>{4};
    QTest::addRow("197th: two boxes 0") << 197 << QList<int>{3, 4};
    QTest::addRow("198th: pair half 0") << 198 << QList<int>{2, 3, 4};
    QTest::addRow("199th: pair all 0") << 199 << QList<int>{1, 2, 3, 4};
    QTest::addRow("600th: strip all 0") << 600 << QList<int>{0, 1, 2, 3, 4};
}

void DrillTest::stripPastTheSequence()
{
    QFETCH(int, advances);
    QFETCH(QList<int>, zeros);
    Rig rig;
    rig.start();
    for (int i = 0; i < advances; ++i)
        rig.answer(true);
    QCOMPARE(rig.state.Position, advances);
    const QStringList strip = rig.strip();
    for (int box = 0; box < 5; ++box) {
        const QString shown = strip[box];
        if (zeros.contains(box))
            QCOMPARE(shown, QStringLiteral("0"));
        else
            QVERIFY2(shown.size() == 1 && shown[0] >= u'3' && shown[0] <= u'9', qPrintable(shown));
    }
    // Entries past the sequence read as 0 without being written.
    QCOMPARE(rig.state.Digits[199], 0);
    QCOMPARE(rig.state.Digits[200], 0);
    // A press on a pair past the sequence is judged against 0 + 0 or d + 0.
    const int expected = rig.sum() % 10;
    rig.press(expected);
    QCOMPARE(rig.state.ErrorCount, 0);
}

void DrillTest::countersStopAtTheLargestValue()
{
    Rig rig;
    rig.start();
    // Counters and Position are set to 32767 directly, so the presses below can only show that
    // nothing grows past it.
    rig.state.CorrectCount = 32767;
    rig.state.ErrorCount = 32767;
    rig.state.Position = 32767;
    rig.answer(true);
    rig.answer(false);
    QCOMPARE(rig.state.CorrectCount, 32767);
    QCOMPARE(rig.state.ErrorCount, 32767);
    QCOMPARE(rig.state.Position, 32767);
    // At Position 32767, every box shows an entry far past the sequence, so all five read 0.
    QCOMPARE(rig.strip(), (QStringList{"0", "0", "0", "0", "0"}));
    rig.form.wait(60000);
    // Text9 reads 32767 although correct plus errors would be 65534 here, while endOfRun shows
    // their sum.
    QCOMPARE(rig.text(Text9), QStringLiteral("計算回数 32767回／分"));
    QCOMPARE(rig.text(Text11), QStringLiteral("正解回数 32767回"));
}

void DrillTest::startDuringRun()
{
    Rig rig;
    rig.start({4, 7, 3, 8});
    // 4 + 7 = 11 with key 1 right, then 7 + 3 = 10 with key 1 wrong. This is why both answers read
    // "1" below.
    rig.answer(true);
    rig.answer(false);
    rig.form.wait(30000);
    rig.start({5, 9, 6, 3});
    QCOMPARE(rig.random.randomizeCalls, 2);
    QCOMPARE(rig.state.CorrectCount, 0);
    QCOMPARE(rig.state.ErrorCount, 0);
    QCOMPARE(rig.state.Position, 0);
    // Text4 and the answers stay from the earlier run until the new one advances.
    QCOMPARE(rig.strip(), (QStringList{"7", "5", "9", "6", "3"}));
    QCOMPARE(rig.answers(), (QStringList{"1", "1", ""}));
    QVERIFY(rig.keypadVisible(true));
    // The run now ends 60 s after this Start, not after the first.
    const auto startedAt = rig.form.now();
    // The new Start re-arms Timer1 at 30 200 ms, so the end moves to 90 200 ms.
    QCOMPARE(rig.form.at(Timer1).due, startedAt + 60000);
    rig.form.wait(59999);
    QVERIFY(!rig.visible(Label3));
    rig.form.wait(1);
    QVERIFY(rig.visible(Label3));
}

// A Start reseeds from the clock, and the browser's moves in whole
// milliseconds: two Starts within one tick read the same time and must still
// give runs of different digits. Here the clock stands still.
void DrillTest::startsWithinOneClockTick()
{
    DrillState state;
    // The clock returns one fixed value on every call, so a reseed that only read the time would
    // repeat the same digits.
    ClockRandom random([] { return std::uint64_t(1'765'000'000'000'000'000); });
    FakeForm form{description()};
    Drill drill{state, form, random};
    bindEvents(form, drill);
    // The digits a run shows in turn, as the strip moves along.
    auto run = [&state] {
        // Only the generated entries are compared; the rest read 0 in both runs.
        return std::vector<std::int16_t>(state.Digits.begin(), state.Digits.begin() + DrillState::kGenerated);
    };
    form.click(Command1);
    const auto first = run();
    form.click(Command1);
    const auto second = run();
    QVERIFY(std::ranges::all_of(first, [](std::int16_t d) { return d >= 3 && d <= 9; }));
    QVERIFY2(first != second, "two Starts at the same time gave the same digits");
}

void DrillTest::startWithAdvancePending()
{
    Rig rig;
    rig.start({4, 7, 3, 8});
    rig.answer(true);      // answers move: Text7 "1"
    rig.press(2);          // 7 + 3 = 10: wrong, advance pending
    // The second press came at 100 ms, so its advance is due at 200 ms. The Start at 150 ms leaves
    // it pending.
    rig.form.wait(50);
    rig.start({5, 9, 6, 3, 8});
    QVERIFY(rig.form.at(Timer2).armed);
    rig.form.wait(50);
    // The advance runs in the new run and counts there.
    QCOMPARE(rig.state.Position, 1);
    QCOMPARE(rig.state.CorrectCount, 0);
    QCOMPARE(rig.state.ErrorCount, 0);
    QCOMPARE(rig.strip(), (QStringList{"5", "9", "6", "3", "8"}));
    // Text8 holds the old run's first answer and Text7 holds the pending press's 2.
    QCOMPARE(rig.answers(), (QStringList{"1", "2", ""}));
    // The next press judges entries 1 and 2: 9 + 6.
    rig.press(5);
    QCOMPARE(rig.state.CorrectCount, 1);
}

void DrillTest::endOfRun_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("errors");
    QTest::addColumn<Bgr>("text9");
    QTest::addColumn<Bgr>("text10");
    QTest::addColumn<QString>("message");
    // The rows fix the rating bounds. Graduation needs 70 correct, circle A needs 60, A needs 45
    // and B needs 30, and anything lower is C. Four or more errors warn instead, even at 75.
    // Text9's colour follows the correct count at the same bounds of 60, 45 and 30. Text10 stays
    // white up to 1 error, turns light yellow at 2 and magenta from 3.
    QTest::addRow("no press at all") << 0 << 0 << kMagenta << kWhite << kRankC;
    QTest::addRow("70 graduates") << 70 << 0 << kWhite << kWhite << kGraduation;
    QTest::addRow("69 is rank circle A") << 69 << 0 << kWhite << kWhite << kRankCircleA;
    QTest::addRow("60 is rank circle A") << 60 << 0 << kWhite << kWhite << kRankCircleA;
    QTest::addRow("59 is rank A") << 59 << 0 << kLightCyan << kWhite << kRankA;
    QTest::addRow("45 is rank A") << 45 << 0 << kLightCyan << kWhite << kRankA;
    QTest::addRow("44 is rank B") << 44 << 0 << kLightYellow << kWhite << kRankB;
    QTest::addRow("30 is rank B") << 30 << 0 << kLightYellow << kWhite << kRankB;
    QTest::addRow("29 is rank C") << 29 << 0 << kMagenta << kWhite << kRankC;
    QTest::addRow("1 error leaves white") << 50 << 1 << kLightCyan << kWhite << kRankA;
    QTest::addRow("2 errors light yellow") << 50 << 2 << kLightCyan << kLightYellow << kRankA;
    QTest::addRow("3 errors magenta, rank kept") << 50 << 3 << kLightCyan << kMagenta << kRankA;
    QTest::addRow("4 errors warn") << 50 << 4 << kLightCyan << kMagenta << kWarning;
    QTest::addRow("75 with 4 errors warns, not graduates") << 75 << 4 << kWhite << kMagenta << kWarning;
    QTest::addRow("only errors") << 0 << 12 << kMagenta << kMagenta << kWarning;
}

void DrillTest::endOfRun()
{
    QFETCH(int, correct);
    QFETCH(int, errors);
    QFETCH(Bgr, text9);
    QFETCH(Bgr, text10);
    QFETCH(QString, message);

    Rig rig;
    rig.start();
    for (int i = 0; i < correct + errors; ++i)
        rig.answer(i >= errors);
    // Waiting out the remainder to exactly 60 000 ms fires Timer1 once, whatever time the answers
    // took.
    rig.form.wait(60000 - rig.form.now());

    const int calculations = correct + errors;
    QCOMPARE(rig.text(Text9), QStringLiteral("計算回数 %1回／分").arg(calculations));
    QCOMPARE(rig.text(Text10), QStringLiteral("エラー回数 %1回").arg(errors));
    QCOMPARE(rig.text(Text11), QStringLiteral("正解回数 %1回").arg(correct));
    QCOMPARE(rig.form.at(Text9).back, text9);
    QCOMPARE(rig.form.at(Text10).back, text10);
    QCOMPARE(rig.form.at(Text11).back, kWhite);
    QCOMPARE(rig.text(Label3), message);
    QVERIFY(rig.keypadVisible(false));
    for (Ctl shown : {Ctl(Label2), Ctl(Label3), Ctl(Text9), Ctl(Text10), Ctl(Text11)})
        QVERIFY(rig.visible(shown));
    QVERIFY(!rig.form.at(Timer1).armed);
    // The state is read, never changed.
    QCOMPARE(rig.state.Position, calculations);
    QCOMPARE(rig.state.CorrectCount, correct);
    QCOMPARE(rig.state.ErrorCount, errors);
}

void DrillTest::advancePendingAtTheEnd()
{
    Rig rig;
    rig.start();
    // The first answer is pressed at 59 000 ms and advances at 59 100 ms.
    rig.form.wait(59000);
    rig.answer(true);
    rig.form.wait(850);      // 59 950 ms
    rig.answer(false);       // advance due at 60 050 ms
    // The wrong press at 59 950 ms is counted, but Timer1 ends the run at 60 000 ms. Text9
    // therefore reads 1, because only the first advance had run by then.
    QVERIFY(rig.visible(Label3));
    QCOMPARE(rig.text(Text9), QStringLiteral("計算回数 1回／分"));
    QCOMPARE(rig.text(Text10), QStringLiteral("エラー回数 1回"));
    // The pending advance still runs at 60 050 ms after the end: Position reaches 2 and Text3 is
    // cleared into Text7.
    QCOMPARE(rig.state.Position, 2);
    QCOMPARE(rig.text(Text3), QString());
    QVERIFY(!rig.form.at(Timer2).armed);
    // No press reaches the hidden keypad, so no further advance comes.
    rig.press(1);
    rig.form.wait(1000);
    QCOMPARE(rig.state.Position, 2);
    QCOMPARE(rig.state.ErrorCount, 1);
}

void DrillTest::resultsShowNoColourOfAnEarlierRun()
{
    Rig rig;
    rig.start();
    // Five errors and no correct answers turn both Text9 and Text10 magenta.
    for (int i = 0; i < 5; ++i)
        rig.answer(false);
    rig.form.wait(60000);
    QCOMPARE(rig.form.at(Text10).back, kMagenta);
    QCOMPARE(rig.form.at(Text9).back, kMagenta);

    // A new Start must repaint both boxes white. A run that graduates keeps them white, so any
    // leftover magenta here would show through.
    rig.start();
    QVERIFY(rig.keypadVisible(true));
    QVERIFY(!rig.visible(Label3));
    QCOMPARE(rig.form.at(Text10).back, kWhite);
    QCOMPARE(rig.form.at(Text9).back, kWhite);
    for (int i = 0; i < 70; ++i)
        rig.answer(true);
    rig.form.wait(60000);
    QCOMPARE(rig.form.at(Text9).back, kWhite);
    QCOMPARE(rig.form.at(Text10).back, kWhite);
    QCOMPARE(rig.text(Label3), kGraduation);
}

void DrillTest::quitEndsTheProgram()
{
    Rig rig;
    rig.start();
    // Quit is clicked with a run under way and an advance pending; the form still reports that the
    // program ended.
    rig.press(3);
    rig.form.click(Command2);
    QVERIFY(rig.form.ended());
}

QTEST_APPLESS_MAIN(DrillTest)
#include "tst_drill.moc"
