/*
 * Runs the drill's four handlers over the shared DrillState. Start fills the sequence and arms the
 * 60 s run timer. Each key press judges the current pair and arms the 100 ms advance. The advance
 * moves Position and the shown rows on by one, and the run timer's end shows the counts and a
 * rating. Key presses before any Start do nothing, since only a Start writes nonzero digits. The
 * advance handler disarms its own timer, so each press gives one advance.
 */
#include "drill.h"

#include "runtime/forms.h"
#include "runtime/numtext.h"
#include "sequence.h"
#include "window/form1.h"

#include <limits>

namespace {

constexpr Bgr kWhite = 0x00FFFFFF;
constexpr Bgr kLightCyan = 0x00FFFF80;
constexpr Bgr kLightYellow = 0x0080FFFF;
constexpr Bgr kMagenta = 0x00FF00FF;

constexpr int kRunMs = 60000;
constexpr int kAdvanceMs = 100;

const char kGraduation[] = "おめでとう！卒業です。あなたはもう練習の必要はないようです。";
const char kRankCircleA[] = "○Ａランクです。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！";
const char kRankA[] = "Ａランクです。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！";
const char kRankB[] = "Ｂランクです。だんだん鉄道が近づいてきました。紙の上では1.3～1.5倍は出来るでしょう。"
                      "紙と鉛筆での練習も忘れずに！紙で６０回くらいなら何とかなるかも？";
const char kRankC[] = "Ｃランクです。まだまだ練習が必要なようです。目標に向かって頑張ってください。";
const char kWarning[] = "間違いが多すぎます。スピードも大切ですがもう少し慎重に計算しましょう。";

// Counters stop at the largest 16-bit value instead of wrapping negative: an
// automated clicker can press more than 32767 times in a minute.
void increment(std::int16_t &counter)
{
    if (counter < std::numeric_limits<std::int16_t>::max())
        ++counter;
}

std::string resultText(const char *label, std::int16_t count, const char *unit)
{
    return label + rtcVarStrFromVar(count) + unit;
}

} // namespace

Drill::Drill(DrillState &state, Forms &form, RandomSource &random)
    : s_(state), form_(form), random_(random)
{
}

std::int16_t Drill::digitAt(int index) const
{
    return index >= 0 && index < DrillState::kSize ? s_.Digits[index] : 0;
}

void Drill::showDigit(int box, int index)
{
    form_.setText(box, intToText(digitAt(index)));
}

void Drill::Command1_Click()
{
    using namespace Form1;
    generateDigits(s_, random_);
    for (int i = 0; i <= 9; ++i)
        form_.setVisible(Forms::item(Label1, i), true);
    form_.setVisible(Label4, true);
    form_.setVisible(Label3, false);
    form_.setBackColor(Text10, kWhite);
    form_.setBackColor(Text9, kWhite);
    form_.setBackColor(Text11, kWhite);
    s_.CorrectCount = 0;
    s_.ErrorCount = 0;
    s_.Position = 0;
    form_.setVisible(Text9, false);
    form_.setVisible(Text10, false);
    form_.setVisible(Text11, false);
    showDigit(Text1, 0);
    showDigit(Text2, 1);
    showDigit(Text5, 2);
    showDigit(Text6, 3);
    form_.setVisible(Label2, false);
    form_.armTimer(Timer1, kRunMs);
}

void Drill::Label1_Click(std::int16_t Index)
{
    using namespace Form1;
    // Digits[0] is 0 only before the first Start, because every generated digit is 3..9.
    if (s_.Digits[0] == 0)
        return;
    const int sum = digitAt(s_.Position) + digitAt(s_.Position + 1);
    // Only the last digit of the sum is keyed: 7 + 8 = 15 matches key 5 through Index + 10.
    if (sum == Index || sum == Index + 10)
        increment(s_.CorrectCount);
    else
        increment(s_.ErrorCount);
    form_.setText(Text3, intToText(Index));
    form_.armTimer(Timer2, kAdvanceMs);
}

void Drill::Timer2_Timer()
{
    using namespace Form1;
    increment(s_.Position);
    // Text8 is copied from Text7 before Text7 is overwritten; the other order would leave both
    // holding Text3's text.
    form_.setText(Text8, form_.text(Text7));
    form_.setText(Text7, form_.text(Text3));
    form_.setText(Text3, {});
    const int p = s_.Position;
    showDigit(Text1, p);
    showDigit(Text2, p + 1);
    // After the increment p is at least 1, so the digit just passed is in range.
    showDigit(Text4, p - 1);
    showDigit(Text5, p + 2);
    showDigit(Text6, p + 3);
    form_.disarmTimer(Timer2);
}

void Drill::Timer1_Timer()
{
    using namespace Form1;
    form_.setVisible(Label2, true);
    for (int i = 0; i <= 9; ++i)
        form_.setVisible(Forms::item(Label1, i), false);
    form_.setVisible(Label4, false);
    // Position counts the advances since Start, so it is the number reported for the run.
    form_.setText(Text9, resultText("計算回数", s_.Position, "回／分"));
    form_.setText(Text10, resultText("エラー回数", s_.ErrorCount, "回"));
    form_.setText(Text11, resultText("正解回数", s_.CorrectCount, "回"));
    form_.setVisible(Text9, true);
    form_.setVisible(Text10, true);
    form_.setVisible(Text11, true);
    // Two errors give light yellow; three or more give magenta, which is set after it and so
    // overrides it.
    if (s_.ErrorCount > 1)
        form_.setBackColor(Text10, kLightYellow);
    if (s_.ErrorCount > 2)
        form_.setBackColor(Text10, kMagenta);
    form_.disarmTimer(Timer1);

    // Each test that holds overrides the one before it.
    auto rate = [this](Bgr colour, const char *message) {
        form_.setBackColor(Text9, colour);
        form_.setText(Label3, message);
    };
    const int correct = s_.CorrectCount;
    // Example: 50 correct passes the tests below 70 and below 60 but not below 45, so it ends with
    // kRankA on light cyan; 70 or more gets only kGraduation.
    if (correct >= 70)
        rate(kWhite, kGraduation);
    if (correct < 70)
        rate(kWhite, kRankCircleA);
    if (correct < 60)
        rate(kLightCyan, kRankA);
    if (correct < 45)
        rate(kLightYellow, kRankB);
    if (correct < 30)
        rate(kMagenta, kRankC);
    // More than three errors replaces the message but keeps the colour chosen above.
    if (s_.ErrorCount > 3)
        form_.setText(Label3, kWarning);
    form_.setVisible(Label3, true);
}
