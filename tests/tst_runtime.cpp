// The runtime's number texts and random source.
#include "runtime/numtext.h"
#include "runtime/qtform.h"
#include "runtime/random.h"

#include <QTest>
#include <cstdint>
#include <limits>
#include <vector>

class RuntimeTest : public QObject {
    Q_OBJECT
private slots:
    void numberTexts_data();
    void numberTexts();
    void unitFloatStaysBelowOne_data();
    void unitFloatStaysBelowOne();
    void clockRandomDrawsAndReseeds();
    void pcg32KnownAnswers();
    void contrast_data();
    void contrast();
};

void RuntimeTest::numberTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("withSign");
    QTest::addColumn<QString>("plain");
    QTest::addRow("positive") << 57 << " 57" << "57";
    QTest::addRow("zero keeps its sign space") << 0 << " 0" << "0";
    QTest::addRow("single digit") << 7 << " 7" << "7";
    QTest::addRow("negative takes the sign place") << -3 << "-3" << "-3";
    QTest::addRow("largest") << 32767 << " 32767" << "32767";
    QTest::addRow("smallest") << -32768 << "-32768" << "-32768";
}

void RuntimeTest::numberTexts()
{
    QFETCH(int, value);
    QFETCH(QString, withSign);
    QFETCH(QString, plain);
    QCOMPARE(rtcVarStrFromVar(static_cast<std::int16_t>(value)), withSign);
    QCOMPARE(intToText(static_cast<std::int16_t>(value)), plain);
}

void RuntimeTest::unitFloatStaysBelowOne_data()
{
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<float>("expected");
    QTest::addRow("all zero") << quint32(0) << 0.0f;
    QTest::addRow("low byte ignored") << quint32(0xFF) << 0.0f;
    QTest::addRow("half") << quint32(0x80000000u) << 0.5f;
    QTest::addRow("all ones is just below one") << quint32(0xFFFFFFFFu) << 1.0f - 0x1p-24f;
}

void RuntimeTest::unitFloatStaysBelowOne()
{
    QFETCH(quint32, bits);
    QFETCH(float, expected);
    QCOMPARE(unitFloat(bits), expected);
    QVERIFY(unitFloat(bits) < 1.0f);
}

void RuntimeTest::clockRandomDrawsAndReseeds()
{
    ClockRandom random;
    auto drawSome = [&random] {
        std::vector<float> draws;
        for (int i = 0; i < 1000; ++i) {
            const float u = random.rtcRandomNext();
            if (!(u >= 0.0f && u < 1.0f))
                qFatal("draw %g outside [0, 1)", double(u));
            draws.push_back(u);
        }
        return draws;
    };
    random.rtcRandomize();
    const auto first = drawSome();
    random.rtcRandomize();
    const auto second = drawSome();
    // Reseeding from the clock starts a different sequence, even right away.
    QVERIFY(first != second);
}

void RuntimeTest::pcg32KnownAnswers()
{
    // The reference implementation's demo: seed 42, stream 54.
    Pcg32 engine(42, 54);
    const std::vector<std::uint32_t> expected{0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    std::vector<std::uint32_t> got;
    for (std::size_t i = 0; i < expected.size(); ++i)
        got.push_back(engine.next());
    QCOMPARE(got, expected);
}

void RuntimeTest::contrast_data()
{
    QTest::addColumn<QColor>("back");
    QTest::addColumn<double>("againstBlack");
    QTest::addColumn<QColor>("readable");
    const QColor black(0, 0, 0), white(255, 255, 255);
    // WCAG 2 figures: (L1 + 0.05) / (L2 + 0.05) with sRGB luminances.
    QTest::addRow("white") << white << 21.0 << black;
    QTest::addRow("black against itself") << black << 1.0 << white;
    QTest::addRow("magenta") << QColor(255, 0, 255) << 6.70 << black;
    QTest::addRow("light cyan") << QColor(128, 255, 255) << 17.67 << black;
    QTest::addRow("mid grey") << QColor(128, 128, 128) << 5.32 << black;
    QTest::addRow("pure blue") << QColor(0, 0, 255) << 2.44 << white;
    QTest::addRow("navy") << QColor(0, 0, 128) << 1.31 << white;
}

void RuntimeTest::contrast()
{
    QFETCH(QColor, back);
    QFETCH(double, againstBlack);
    QFETCH(QColor, readable);
    QVERIFY2(std::abs(contrastRatio(back, QColor(0, 0, 0)) - againstBlack) < 0.01,
             qPrintable(QString::number(contrastRatio(back, QColor(0, 0, 0)))));
    QCOMPARE(contrastRatio(QColor(0, 0, 0), back), contrastRatio(back, QColor(0, 0, 0)));
    QCOMPARE(readableTextOn(back), readable);
}

QTEST_APPLESS_MAIN(RuntimeTest)
#include "tst_runtime.moc"
