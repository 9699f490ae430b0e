#include "form1.h"

#include "pointer.xpm"

#include <array>

namespace Form1 {
namespace {

constexpr FontDesc k11Bold{11.25, true};
constexpr FontDesc k11Lines{11.25, false, 210};
constexpr FontDesc k12Bold{12, true};
constexpr FontDesc k15{15.75, false};
constexpr FontDesc k15Bold{15.75, true};
constexpr FontDesc k27{27.75, false};
constexpr FontDesc k36{36, false};
constexpr FontDesc k48{48, false};
constexpr FontDesc kNone{0, false};

constexpr Bgr kGrey = 0x00808080;
constexpr Bgr kLightGrey = 0x00C0C0C0;
constexpr Bgr kWhite = 0x00FFFFFF;
constexpr Bgr kLightGreen = 0x00C0FFC0;
constexpr std::optional<Bgr> kStandard;

constexpr auto L = Kind::Label;
constexpr auto T = Kind::TextBox;
constexpr auto B = Kind::Button;
constexpr auto C = Align::Center;
constexpr auto A = Align::Left;

// The keypad, laid out like a numeric keypad; index = the digit on the key.
constexpr MemberDesc kKeys[] = {
    {7, "７", 2640, 3600, 615, "7"},
    {8, "８", 3360, 3600, 615, "8"},
    {9, "９", 4080, 3600, 615, "9"},
    {4, "４", 2640, 4320, 615, "4"},
    {5, "５", 3360, 4320, 615, "5"},
    {6, "６", 4080, 4320, 615, "6"},
    {1, "１", 2640, 5040, 615, "1"},
    {2, "２", 3360, 5040, 615, "2"},
    {3, "３", 4080, 5040, 615, "3"},
    {0, "０", 2640, 5760, 1335, "0"},
};

// One line of text, no line break: runs of ordinary and full-width spaces act
// as line breaks when the label wraps it, pushing the date, the contact line
// (gallery and web address) and the mail address each onto a line of its
// own. Trailing ordinary spaces hang past the label's edge, so a long run
// always ends the line. Five lines of 11.25 pt fit the label's 73 px only at
// a pitch tighter than the face's own: 14 px.
constexpr char kNotice[] =
    "　フリーソフトです。ご自由にお使いになり、お楽しみください。著作権は作者にあります。講習会・講義等の業務への無断使用と再配布はご遠慮ください。"
    "                                                                                          "
    "2026年12月14日 作成"
    "　　　　　　　　　　                                                  "
    "連絡先：quelbrinギャラリー https://quelbrin.example/"
    "                              "
    "gallery@quelbrin.example";

// clang-format off
constexpr ElementDesc kElements[] = {
    // name      kind left  top   width height text        font      back                  fore                  align visible tab  accessible name
    {"Label2",   L,  1440,  120, 4335,  615, "ロマチカ",   k27,      0x00C0E0FF,           0x0000C000,           C, true,  -1, "タイトル"},
    {"Text4",    T,   720, 1080,  975,  975, "",           k36,      kGrey,                kLightGrey,           C, true,   4, "前の数字"},
    {"Text1",    T,  1920,  960, 1215, 1110, "",           k48,      kStandard,            kStandard,            C, true,   0, "足す数 1つ目"},
    {"Text2",    T,  3360,  960, 1215, 1110, "",           k48,      kStandard,            kStandard,            C, true,   6, "足す数 2つ目"},
    {"Text5",    T,  4800, 1080,  975,  975, "",           k36,      kGrey,                kLightGrey,           C, true,   5, "次の数字"},
    {"Text6",    T,  6000, 1080,  975,  975, "",           k36,      kGrey,                kLightGrey,           C, true,   7, "その次の数字"},
    {"Text8",    T,   120, 2280,  855,  855, "",           k36,      kGrey,                kLightGrey,           C, true,   9, "前々回の答え"},
    {"Text7",    T,  1440, 2280,  855,  855, "",           k36,      kGrey,                kLightGrey,           C, true,   8, "前回の答え"},
    {"Text3",    T,  2760, 2280,  855,  870, "",           k36,      kStandard,            kStandard,            C, true,   1, "答え"},
    {"Text9",    T,   240, 4200, 2175,  615, "",           k11Bold,  kWhite,               kStandard,            A, true,  10, "計算回数"},
    {"Text11",   T,   240, 4920, 2175,  615, "",           k11Bold,  kStandard,            kStandard,            A, true,  12, "正解回数"},
    {"Text10",   T,   240, 5640, 2175,  615, "",           k11Bold,  kWhite,               kStandard,            A, true,  11, "エラー回数"},
    {"Label3",   L,  2520, 3600, 2775, 2775, "Label3",     k15,      0x00E0E0E0,           kStandard,            A, false, -1, "評価"},
    {"Label1",   L,     0,    0,    0,  615, "",           k27,      kLightGreen,          kStandard,            C, true,   3, "キー", 0, kKeys},
    {"Label4",   L,  4080, 5760,  615,  615, "・",         k27,      kLightGreen,          kStandard,            C, true,  -1, "空きキー"},
    {"Command1", B,  5520, 4800, 1335,  615, "スタート",   k15Bold,  kStandard,            kStandard,            C, true,   2, "スタート"},
    {"Command2", B,  5520, 5760, 1335,  615, "終了",       k12Bold,  kStandard,            kStandard,            C, true,  13, "終了"},
    {"Label5",   L,   120, 7320, 7215, 1095, kNotice,      k11Lines, kStandard,            kStandard,            A, true,  -1, "お知らせ"},
    {"Timer1",   Kind::Timer, 0, 0, 0, 0,    "",           kNone,    kStandard,            kStandard,            A, false, -1, "", 60000},
    {"Timer2",   Kind::Timer, 0, 0, 0, 0,    "",           kNone,    kStandard,            kStandard,            A, false, -1, "", 100},
};
// clang-format on

static_assert(std::size(kElements) == ElementCount);

// The same window for a phone's touch screen, held upright and turned: every
// element and key larger, the keypad where a thumb reaches it (the lower
// part of an upright screen, the right of a turned one), Start and Quit
// beside it. The page scales a whole arrangement to the screen it has.
// Upright, the notice stands above the keypad; the answer row keeps its
// order, the box of the current answer under the gap of the pair it
// answers.
// clang-format off
constexpr PlaceDesc kUprightPlaces[] = {
    // element  index  left   top  width height points
    {Label2,    -1,   600,    90,  4200,   660, 27.75},
    {Text4,     -1,    45,   990,   870,   870, 30},
    {Text1,     -1,   990,   870,  1200,  1110, 42},
    {Text2,     -1,  2265,   870,  1200,  1110, 42},
    {Text5,     -1,  3540,   990,   870,   870, 30},
    {Text6,     -1,  4485,   990,   870,   870, 30},
    {Text8,     -1,    60,  2100,   810,   810, 30},
    {Text7,     -1,   945,  2100,   810,   810, 30},
    {Text3,     -1,  1830,  2100,   810,   810, 30},
    {Text9,     -1,  2790,  2100,  2550,   480, 11.25},
    {Text11,    -1,  2790,  2670,  2550,   480, 11.25},
    {Text10,    -1,  2790,  3240,  2550,   480, 11.25},
    {Label3,    -1,   120,  6030,  3000,  4050, 15.75},
    {Label1,     7,   120,  6030,   900,   900, 27.75},
    {Label1,     8,  1170,  6030,   900,   900, 27.75},
    {Label1,     9,  2220,  6030,   900,   900, 27.75},
    {Label1,     4,   120,  7080,   900,   900, 27.75},
    {Label1,     5,  1170,  7080,   900,   900, 27.75},
    {Label1,     6,  2220,  7080,   900,   900, 27.75},
    {Label1,     1,   120,  8130,   900,   900, 27.75},
    {Label1,     2,  1170,  8130,   900,   900, 27.75},
    {Label1,     3,  2220,  8130,   900,   900, 27.75},
    {Label1,     0,   120,  9180,  1950,   900, 27.75},
    {Label4,    -1,  2220,  9180,   900,   900, 27.75},
    {Command1,  -1,  3300,  6030,  1980,  1950, 15.75},
    {Command2,  -1,  3300,  9180,  1980,   900, 12},
    {Label5,    -1,    90,  3840,  5220,  2040, 11.25},
};

constexpr PlaceDesc kTurnedPlaces[] = {
    // element  index  left   top  width height points
    {Label2,    -1,   120,    30,  3900,   630, 27.75},
    {Text4,     -1,   120,   810,   870,   870, 30},
    {Text1,     -1,  1065,   690,  1200,  1110, 42},
    {Text2,     -1,  2340,   690,  1200,  1110, 42},
    {Text5,     -1,  3615,   810,   870,   870, 30},
    {Text6,     -1,  4560,   810,   870,   870, 30},
    {Text8,     -1,   135,  1890,   810,   810, 30},
    {Text7,     -1,  1020,  1890,   810,   810, 30},
    {Text3,     -1,  1905,  1890,   810,   810, 30},
    {Text9,     -1,  6000,  1305,  2190,   510, 11.25},
    {Text11,    -1,  6000,  1905,  2190,   510, 11.25},
    {Text10,    -1,  6000,  2505,  2190,   510, 11.25},
    {Label3,    -1,  8370,   255,  2910,  3930, 15.75},
    {Label1,     7,  8370,   255,   870,   870, 27.75},
    {Label1,     8,  9390,   255,   870,   870, 27.75},
    {Label1,     9, 10410,   255,   870,   870, 27.75},
    {Label1,     4,  8370,  1275,   870,   870, 27.75},
    {Label1,     5,  9390,  1275,   870,   870, 27.75},
    {Label1,     6, 10410,  1275,   870,   870, 27.75},
    {Label1,     1,  8370,  2295,   870,   870, 27.75},
    {Label1,     2,  9390,  2295,   870,   870, 27.75},
    {Label1,     3, 10410,  2295,   870,   870, 27.75},
    {Label1,     0,  8370,  3315,  1890,   870, 27.75},
    {Label4,    -1, 10410,  3315,   870,   870, 27.75},
    {Command1,  -1,  6000,   255,  2190,   870, 15.75},
    {Command2,  -1,  6000,  3315,  2190,   870, 12},
    {Label5,    -1,   120,  2790,  5760,  1590, 11.25},
};
// clang-format on

constexpr ArrangementDesc kUpright{"upright", 5400, 10200, kUprightPlaces};
constexpr ArrangementDesc kTurned{"turned", 11400, 4440, kTurnedPlaces};
constexpr ArrangementDesc kArrangements[] = {kUpright, kTurned};

// The results and the rating, which the end of a run shows, top to bottom.
constexpr int kAnnounced[] = {Text9, Text11, Text10, Label3};
// The title: the program's name, green on light orange.
constexpr int kLogotypes[] = {Label2};

constexpr FormDesc kForm1{
    .name = "Form1",
    .caption = "quelbrinギャラリー　ロマチカ",
    .left = 3315,
    .top = 1710,
    .clientWidth = 7365,
    .clientHeight = 8475,
    .back = kLightGrey,
    .face = "ＭＳ Ｐゴシック",
    .font = {20.25, false},
    .pointerPicture = pointer_xpm,
    .pointerHotX = 51,
    .pointerHotY = 37,
    .elements = kElements,
    .announced = kAnnounced,
    .logotypes = kLogotypes,
    .arrangements = kArrangements,
};

} // namespace

const FormDesc &description()
{
    return kForm1;
}

} // namespace Form1
