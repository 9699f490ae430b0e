// The digit sequence: the float-to-digit step, the rejection rules and the
// long-run shares of the digits.
#include "drill/sequence.h"
#include "runtime/random.h"
#include "scriptedrandom.h"

#include <QTest>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// u * 7 + 3 with each operation rounded to float on its own, computed in double
// (where both are exact) and converted explicitly, then rounded half to even.
int referenceDigit(float u)
{
    const float product = static_cast<float>(static_cast<double>(u) * 7.0);
    const float sum = static_cast<float>(static_cast<double>(product) + 3.0);
    const double v = sum;
    const double below = std::floor(v);
    const double fraction = v - below;
    if (fraction < 0.5)
        return int(below);
    if (fraction > 0.5)
        return int(below) + 1;
    return int(below) % 2 == 0 ? int(below) : int(below) + 1;
}

// The program's generator from a fixed seed, ignoring reseeding, so that a
// statistics test sees the same sequence on every run.
class SeededRandom final : public RandomSource {
public:
    void rtcRandomize() override {}
    float rtcRandomNext() override { return unitFloat(engine_.next()); }

private:
    Pcg32 engine_{20261214};
};

} // namespace

class SequenceTest : public QObject {
    Q_OBJECT
private slots:
    void everyDrawMatchesTheReference();
    void drawToDigit_data();
    void drawToDigit();
    void rejections_data();
    void rejections();
    void manyStartsKeepTheInvariantsAndShares();
};

void SequenceTest::everyDrawMatchesTheReference()
{
    std::array<long, 11> counts{};
    for (std::uint32_t k = 0; k < (1u << 24); ++k) {
        const float u = static_cast<float>(k) * 0x1p-24f;
        const int digit = digitFromDraw(u);
        const int expected = referenceDigit(u);
        if (digit != expected)
            QFAIL(qPrintable(QStringLiteral("draw %1 * 2^-24 gave %2, expected %3").arg(k).arg(digit).arg(expected)));
        ++counts.at(digit);
    }
    // 3 and 10 each take 1/14 of the draws and 4..9 each 1/7; float rounding
    // moves a boundary by a few draws at the most.
    const double n = 1 << 24;
    for (int d = 3; d <= 10; ++d) {
        const double share = (d == 3 || d == 10) ? 1.0 / 14 : 1.0 / 7;
        QVERIFY2(std::abs(counts[d] - n * share) <= 4,
                 qPrintable(QStringLiteral("digit %1: %2 draws").arg(d).arg(counts[d])));
    }
    QCOMPARE(counts[0] + counts[1] + counts[2], 0L);
}

void SequenceTest::drawToDigit_data()
{
    QTest::addColumn<float>("u");
    QTest::addColumn<int>("digit");
    QTest::addRow("zero gives 3") << 0.0f << 3;
    QTest::addRow("0.9 gives 9.3, so 9") << 0.9f << 9;
    QTest::addRow("0.95 gives 9.65, so 10") << 0.95f << 10;
    QTest::addRow("largest draw gives 10") << 1.0f - 0x1p-24f << 10;
    QTest::addRow("6.5 goes to the even 6") << 0.5f << 6;
    QTest::addRow("4.75 rounds up") << 0.25f << 5;
}

void SequenceTest::drawToDigit()
{
    QFETCH(float, u);
    QFETCH(int, digit);
    QCOMPARE(int(digitFromDraw(u)), digit);
}

void SequenceTest::rejections_data()
{
    QTest::addColumn<QList<float>>("draws");
    QTest::addColumn<QList<int>>("digits");
    auto d = ScriptedRandom::drawFor;
    QTest::addRow("ten is drawn again") << QList<float>{0.95f, 0.0f, d(5)} << QList<int>{3, 5};
    QTest::addRow("repeat of the entry before") << QList<float>{d(5), d(5), d(7)} << QList<int>{5, 7};
    QTest::addRow("repeat of the entry two before") << QList<float>{d(5), d(7), d(5), d(4)} << QList<int>{5, 7, 4};
    QTest::addRow("both rules on one entry") << QList<float>{d(5), d(7), d(7), d(5), d(10), d(9)}
                                             << QList<int>{5, 7, 9};
    QTest::addRow("a zero draw gives 3, a second is a repeat") << QList<float>{d(4), 0.0f, 0.0f, d(6)} << QList<int>{4, 3, 6};
}

void SequenceTest::rejections()
{
    QFETCH(QList<float>, draws);
    QFETCH(QList<int>, digits);

    DrillState state;
    state.Digits.fill(-1);
    ScriptedRandom random;
    random.script(std::vector<float>(draws.begin(), draws.end()));
    generateDigits(state, random);

    QCOMPARE(random.randomizeCalls, 1);
    QVERIFY(random.scriptUsed());
    for (int i = 0; i < digits.size(); ++i)
        QCOMPARE(int(state.Digits[i]), digits[i]);
    // Entries 199 and 200 are never written.
    QCOMPARE(state.Digits[199], std::int16_t(-1));
    QCOMPARE(state.Digits[200], std::int16_t(-1));
}

void SequenceTest::manyStartsKeepTheInvariantsAndShares()
{
    constexpr int kStarts = 3000;
    DrillState state;
    SeededRandom random;
    std::array<long, 10> counts{};
    for (int start = 0; start < kStarts; ++start) {
        generateDigits(state, random);
        const auto &d = state.Digits;
        for (int i = 0; i < DrillState::kGenerated; ++i) {
            if (d[i] < 3 || d[i] > 9 || (i >= 1 && d[i] == d[i - 1]) || (i >= 2 && d[i] == d[i - 2]))
                QFAIL(qPrintable(QStringLiteral("start %1, entry %2 = %3").arg(start).arg(i).arg(d[i])));
            ++counts[d[i]];
        }
        QCOMPARE(d[199], std::int16_t(0));
        QCOMPARE(d[200], std::int16_t(0));
    }
    // Long run: 3 takes 1/11, each of 4..9 takes 5/33. Neighbouring digits are
    // dependent, so allow eight binomial standard deviations; with the fixed
    // seed the result is the same on every run.
    const double n = double(kStarts) * DrillState::kGenerated;
    for (int digit = 3; digit <= 9; ++digit) {
        const double p = digit == 3 ? 1.0 / 11 : 5.0 / 33;
        const double tolerance = 8 * std::sqrt(p * (1 - p) / n);
        const double share = counts[digit] / n;
        QVERIFY2(std::abs(share - p) <= tolerance,
                 qPrintable(QStringLiteral("digit %1: share %2, expected %3 +- %4").arg(digit).arg(share).arg(p).arg(tolerance)));
    }
}

QTEST_APPLESS_MAIN(SequenceTest)
#include "tst_sequence.moc"
