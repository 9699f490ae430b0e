// The main window as a user sees it, held against values typed from the
// window's design rather than read from the table that builds it: every
// element's place, size, font, alignment and colours; every text readable
// under a light, a dark and a high-contrast desktop; the rating messages and
// the notice wrapped in their boxes from the top, as the labels draw them.
#include "drill/drill.h"
#include "messages.h"
#include "runtime/qt/qtform.h"
#include "runtime/random.h"
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <cmath>
#include <map>
#include <span>

using namespace Form1;

namespace {

// The window's own background, light grey.
const QColor kFormGrey(192, 192, 192);
// Text that the platform would colour, on a background of the element's own:
// black, the dark text of a light palette, so that a dark desktop theme cannot
// turn it light on a light box.
const QColor kDarkText(0, 0, 0);
// Marks a colour that the platform chooses.
const QColor kStandard;

// WCAG 2 relative luminance and contrast ratio, written out here so that the
// measurement does not lean on the code it checks.
double luminance(QRgb c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString rgb(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// What a region of a screenshot shows: its background (the colour most of
// its pixels have) and its glyphs (the pixel that stands out most from it).
struct Seen {
    QRgb back = 0;
    QRgb glyph = 0;
    double ratio = 1;
    int glyphPixels = 0;  // pixels not in the background colour
};

Seen look(const QImage &shot, const QRect &region)
{
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[shot.pixel(x, y) & 0xFFFFFFu];
    }
    Seen seen;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            seen.back = it.key();
        }
    }
    seen.glyph = seen.back;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = contrast(it.key(), seen.back);
        if (r > seen.ratio) {
            seen.ratio = r;
            seen.glyph = it.key();
        }
        if (it.key() != seen.back)
            seen.glyphPixels += it.value();
    }
    return seen;
}

// The lines of text in a grab of one label: each band of rows with a pixel
// off the background, and the columns its ink spans.
struct Line {
    int top, bottom, left, right;
};

QList<Line> linesIn(const QImage &grab)
{
    const QRgb back = look(grab, grab.rect()).back;
    QList<Line> lines;
    bool inLine = false;
    for (int y = 0; y < grab.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < grab.width(); ++x) {
            if ((grab.pixel(x, y) & 0xFFFFFFu) == back)
                continue;
            if (left < 0)
                left = x;
            right = x;
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.append({y, y, left, right});
        Line &line = lines.last();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
        inLine = true;
    }
    return lines;
}

QString describe(const QList<Line> &lines)
{
    QStringList parts;
    for (const Line &l : lines)
        parts << QStringLiteral("rows %1-%2 columns %3-%4").arg(l.top).arg(l.bottom).arg(l.left).arg(l.right);
    return parts.join(QStringLiteral("; "));
}

// The part of an element where its text is drawn, clear of a box's frame or
// a button's bevel.
QRect textArea(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w))
        return w->geometry().adjusted(4, 4, -4, -4);
    if (qobject_cast<const QPushButton *>(w))
        return w->geometry().adjusted(6, 6, -6, -6);
    return w->geometry();
}

// The program's drill on the real Qt form, shown, with the drill state at
// hand so that a run can be set to any result.
struct Rig {
    DrillState state;
    ClockRandom random;
    QtForm form{description()};
    Drill drill{state, form, random};

    Rig()
    {
        bindEvents(form, drill);
        form.show();
        if (!QTest::qWaitForWindowExposed(form.window()))
            qFatal("window not exposed");
    }
    QWidget *widget(Ctl c) const { return form.widget(c); }
    QString text(Ctl c) const { return QString::fromStdString(form.text(c)); }
    int rightKey() const { return (state.Digits[state.Position] + state.Digits[state.Position + 1]) % 10; }
    // A run from Start to its end, with these counts when the run timer fires.
    void run(int correct, int errors)
    {
        drill.Command1_Click();
        state.CorrectCount = static_cast<std::int16_t>(correct);
        state.ErrorCount = static_cast<std::int16_t>(errors);
        drill.Timer1_Timer();
    }
    QImage shot() const
    {
        QCoreApplication::processEvents();
        return form.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The window as its screen shows it. shot() repaints the window into an
    // image of its own, where the Windows style draws a text box's themed
    // frame through a buffer that Wine 10 fills with the frame's corners only;
    // the window's own surface has the whole frame.
    QImage onScreen() const
    {
        QCoreApplication::processEvents();
        QWidget *window = form.window();
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Every element that shows text, with the member index of each key.
QList<Ctl> textElements()
{
    QList<Ctl> all;
    for (int e : {Label2, Text4, Text1, Text2, Text5, Text6, Text8, Text7, Text3, Text9, Text11, Text10, Label3,
                  Label4, Command1, Command2, Label5})
        all << Ctl(e);
    for (int key = 0; key <= 9; ++key)
        all << Ctl(Label1, key);
    return all;
}

QString nameOf(Ctl c)
{
    return c.index < 0 ? QString::fromUtf8(description().elements[c.element].name)
                       : QStringLiteral("Label1(%1)").arg(c.index);
}

// Elements whose text and background colours are both fixed by the design
// and deliberately low in contrast: the title's green on light orange, and
// the dimmed neighbours of the current pair, light grey on grey.
bool designedDim(Ctl c)
{
    switch (c.element) {
    case Label2: case Text4: case Text5: case Text6: case Text7: case Text8:
        return true;
    default:
        return false;
    }
}

enum class Scene { Opened, DuringRun, AfterRun };

// What the window shows in each phase: before the first run everything but
// the rating; during a run neither the title, the results nor the rating;
// after a run everything but the keypad.
bool shownIn(Scene scene, Ctl c)
{
    switch (scene) {
    case Scene::Opened:
        return c.element != Label3;
    case Scene::DuringRun:
        return c.element != Label2 && c.element != Label3 && c.element != Text9 && c.element != Text10
               && c.element != Text11;
    case Scene::AfterRun:
        return c.element != Label1 && c.element != Label4;
    }
    return false;
}

struct Desktop {
    const char *name;
    QPalette palette;
};

QPalette makePalette(QColor window, QColor windowText, QColor base, QColor text, QColor button, QColor buttonText,
                     QColor highlight)
{
    QPalette p(windowText, button, button.lighter(130), button.darker(160), button.darker(120), text, QColor(),
               base, window);
    p.setColor(QPalette::ButtonText, buttonText);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::BrightText, QColor(255, 255, 255));
    p.setColor(QPalette::PlaceholderText, text);
    return p;
}

// A dark theme's colours in the manner of GNOME's dark mode, and a
// high-contrast one: white text on black, yellow selection.
QPalette darkPalette()
{
    return makePalette(QColor(53, 53, 53), QColor(238, 238, 236), QColor(45, 45, 45), QColor(238, 238, 236),
                       QColor(60, 60, 60), QColor(238, 238, 236), QColor(53, 132, 228));
}

QPalette highContrastPalette()
{
    return makePalette(QColor(0, 0, 0), QColor(255, 255, 255), QColor(0, 0, 0), QColor(255, 255, 255),
                       QColor(0, 0, 0), QColor(255, 255, 255), QColor(255, 255, 0));
}

// Lowest contrast seen per desktop palette, for the summary.
std::map<QString, std::pair<double, QString>> lowest;

} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void elements_data();
    void elements();
    void formBackground();
    void textIsReadable_data();
    void textIsReadable();
    void textStaysReadableWhenTheDesktopTurnsDark();
    void ratingMessagesWrapInTheirBox_data();
    void ratingMessagesWrapInTheirBox();
    void noticeWrapsOntoItsLines();

private:
    QPalette light_;
};

void AppearanceTest::initTestCase()
{
    setLook(*qApp);
    light_ = QApplication::palette();
    QVERIFY(luminance(light_.color(QPalette::Base).rgb()) > luminance(light_.color(QPalette::Text).rgb()));
}

void AppearanceTest::cleanupTestCase()
{
    QApplication::setPalette(light_);
    for (const auto &[desktop, low] : lowest)
        qInfo("lowest contrast, %s desktop: %.2f:1 (%s)", qPrintable(desktop), low.first, qPrintable(low.second));
}

void AppearanceTest::cleanup()
{
    QApplication::setPalette(light_);
}

void AppearanceTest::elements_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QColor>("fore");
    QTest::addColumn<Qt::Alignment>("align");

    const QColor grey(128, 128, 128), lightGrey(192, 192, 192), white(255, 255, 255), lightGreen(192, 255, 192);
    const Qt::Alignment C = Qt::AlignHCenter, L = Qt::AlignLeft;
    // Places in pixels at 96 dpi; font sizes as pixel heights (27.75 pt = 37 px).
    QTest::addRow("Label2 title") << int(Label2) << -1 << QRect(96, 8, 289, 41) << 37 << false
                                  << QColor(255, 224, 192) << QColor(0, 192, 0) << C;
    QTest::addRow("Text4 digit before") << int(Text4) << -1 << QRect(48, 72, 65, 65) << 48 << false << grey << lightGrey << C;
    QTest::addRow("Text1 first of pair") << int(Text1) << -1 << QRect(128, 64, 81, 74) << 64 << false << kStandard << kStandard << C;
    QTest::addRow("Text2 second of pair") << int(Text2) << -1 << QRect(224, 64, 81, 74) << 64 << false << kStandard << kStandard << C;
    QTest::addRow("Text5 digit after") << int(Text5) << -1 << QRect(320, 72, 65, 65) << 48 << false << grey << lightGrey << C;
    QTest::addRow("Text6 digit after that") << int(Text6) << -1 << QRect(400, 72, 65, 65) << 48 << false << grey << lightGrey << C;
    QTest::addRow("Text8 older answer") << int(Text8) << -1 << QRect(8, 152, 57, 57) << 48 << false << grey << lightGrey << C;
    QTest::addRow("Text7 previous answer") << int(Text7) << -1 << QRect(96, 152, 57, 57) << 48 << false << grey << lightGrey << C;
    QTest::addRow("Text3 answer") << int(Text3) << -1 << QRect(184, 152, 57, 58) << 48 << false << kStandard << kStandard << C;
    // Result boxes: white with dark text, but for correct answers, whose
    // colours are the platform's until the first Start makes it white.
    QTest::addRow("Text9 calculations") << int(Text9) << -1 << QRect(16, 280, 145, 41) << 15 << true << white << kDarkText << L;
    QTest::addRow("Text11 correct answers") << int(Text11) << -1 << QRect(16, 328, 145, 41) << 15 << true << kStandard << kStandard << L;
    QTest::addRow("Text10 errors") << int(Text10) << -1 << QRect(16, 376, 145, 41) << 15 << true << white << kDarkText << L;
    QTest::addRow("Label3 rating") << int(Label3) << -1 << QRect(168, 240, 185, 185) << 21 << false
                                   << QColor(224, 224, 224) << kDarkText << L;
    // The keypad: light green with dark text, a numeric keypad's grid.
    const struct { int index, left, top, width; } keys[] = {
        {7, 176, 240, 41}, {8, 224, 240, 41}, {9, 272, 240, 41}, {4, 176, 288, 41}, {5, 224, 288, 41},
        {6, 272, 288, 41}, {1, 176, 336, 41}, {2, 224, 336, 41}, {3, 272, 336, 41}, {0, 176, 384, 89},
    };
    for (const auto &k : keys) {
        QTest::addRow("key %d", k.index) << int(Label1) << k.index << QRect(k.left, k.top, k.width, 41) << 37 << false
                                         << lightGreen << kDarkText << C;
    }
    QTest::addRow("Label4 dot key") << int(Label4) << -1 << QRect(272, 384, 41, 41) << 37 << false << lightGreen << kDarkText << C;
    QTest::addRow("Command1 Start") << int(Command1) << -1 << QRect(368, 320, 89, 41) << 21 << true << kStandard << kStandard << C;
    QTest::addRow("Command2 Quit") << int(Command2) << -1 << QRect(368, 384, 89, 41) << 16 << true << kStandard << kStandard << C;
    QTest::addRow("Label5 notice") << int(Label5) << -1 << QRect(8, 488, 481, 73) << 15 << false << kStandard << kStandard << L;
}

void AppearanceTest::elements()
{
    QFETCH(int, element);
    QFETCH(int, index);
    QFETCH(QRect, place);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QColor, back);
    QFETCH(QColor, fore);
    QFETCH(Qt::Alignment, align);

    Rig rig;
    const Ctl c{element, index};
    QWidget *w = rig.widget(c);
    QCOMPARE(w->geometry(), place);
    const QFontInfo font(w->font());
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), bold);
    QVERIFY(!font.italic() && !w->font().underline() && !w->font().strikeOut());

    const QPalette platform = QApplication::palette();
    auto *box = qobject_cast<QLineEdit *>(w);
    auto *label = qobject_cast<QLabel *>(w);
    if (box)
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, align);
    else if (label)
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, align);

    // Colours as drawn: every box with a digit in it, the rating after a run.
    if (box)
        box->setText(QStringLiteral("8"));
    if (element == Label3)
        rig.run(75, 0);
    if (!back.isValid())
        back = box ? platform.color(QPalette::Base) : label ? platform.color(QPalette::Window) : QColor();
    if (!fore.isValid())
        fore = box ? platform.color(QPalette::Text) : label ? platform.color(QPalette::WindowText)
                                                          : platform.color(QPalette::ButtonText);
    const QImage shot = rig.shot();
    const Seen seen = look(shot, textArea(w));
    QVERIFY2(seen.glyphPixels > 0, "no text drawn");
    // A button's face is the style's shading of the platform colour.
    if (back.isValid())
        QCOMPARE(QColor(seen.back), back);
    QCOMPARE(QColor(seen.glyph), fore);

    // A single-line text box shows its text in the middle of its height. A
    // digit stands on the line's baseline, above the room left for
    // descenders, so a few pixels more show below it than above. Its border
    // is the standard one: the outermost pixels differ from its background.
    if (box) {
        const QRect g = w->geometry();
        const QImage surface = rig.onScreen();
        QCOMPARE(surface.size(), shot.size());
        for (QPoint edge : {QPoint(g.center().x(), g.top()), QPoint(g.center().x(), g.bottom()),
                            QPoint(g.left(), g.center().y()), QPoint(g.right(), g.center().y())})
            QVERIFY2(QColor(surface.pixel(edge)) != QColor(seen.back), "no border drawn");
        const QRect area = textArea(w);
        const QList<Line> lines = linesIn(shot.copy(area));
        const int above = lines.first().top, below = area.height() - 1 - lines.last().bottom;
        QVERIFY2(qAbs(above - below) <= 6,
                 qPrintable(QStringLiteral("text %1 px below the top, %2 px above the bottom").arg(above).arg(below)));
    }
}

void AppearanceTest::formBackground()
{
    Rig rig;
    const QImage shot = rig.shot();
    for (QPoint p : {QPoint(2, 2), QPoint(480, 30), QPoint(100, 450), QPoint(480, 470)})
        QCOMPARE(QColor(shot.pixel(p)), kFormGrey);
}

void AppearanceTest::textIsReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("back");  // where the design fixes it in this phase
    const Desktop all[] = {{"light", light_}, {"dark", darkPalette()}, {"high contrast", highContrastPalette()}};
#ifdef Q_OS_WIN
    // Windows gives the program its system palette alone: with the
    // windowsvista style Qt keeps it light in dark mode too, and the style
    // draws text boxes and buttons from the system's theme, which follows a
    // high-contrast theme by itself.
    // A palette that the program would set on its own is no Windows desktop.
    const std::span<const Desktop> desktops(all, 1);
#else
    const std::span<const Desktop> desktops(all);
#endif
    const QColor white(255, 255, 255), lightCyan(128, 255, 255), lightYellow(255, 255, 128), magenta(255, 0, 255);
    // Each phase; after a run, each colour of the calculations box and of the
    // errors box, and each rating message. The result boxes open white but
    // for correct answers, in the desktop's colour; after a run that one is
    // white too.
    const struct {
        const char *name;
        Scene scene;
        int correct, errors;
        QColor text9, text10, text11;
    } scenes[] = {
        {"opened", Scene::Opened, 0, 0, white, white, {}},
        {"during a run", Scene::DuringRun, 0, 0, {}, {}, {}},
        {"graduation, calculations and errors white", Scene::AfterRun, 75, 0, white, white, white},
        {"rank circle-A, 1 error", Scene::AfterRun, 65, 1, white, white, white},
        {"rank A light cyan, errors light yellow", Scene::AfterRun, 50, 2, lightCyan, lightYellow, white},
        {"rank B light yellow, errors magenta", Scene::AfterRun, 35, 3, lightYellow, magenta, white},
        {"rank C magenta", Scene::AfterRun, 10, 0, magenta, white, white},
        {"warning, both magenta", Scene::AfterRun, 10, 4, magenta, magenta, white},
    };
    for (const Desktop &d : desktops) {
        for (const auto &sc : scenes) {
            for (Ctl c : textElements()) {
                if (!shownIn(sc.scene, c))
                    continue;
                QColor back = c.element == Text9 ? sc.text9 : c.element == Text10 ? sc.text10
                            : c.element == Text11 ? sc.text11 : QColor();
                if (c.element == Text11 && sc.scene == Scene::Opened)
                    back = d.palette.color(QPalette::Base);
                QTest::addRow("%s / %s / %s", d.name, sc.name, qPrintable(nameOf(c)))
                    << d.palette << sc.scene << sc.correct << sc.errors << c.element << c.index << back;
            }
        }
    }
}

// One row an element of one phase under one desktop palette: its text
// readable, and the result boxes in the colours of the phase. The window of
// a phase is grabbed once and measured element by element.
void AppearanceTest::textIsReadable()
{
    QFETCH(QPalette, palette);
    QFETCH(Scene, scene);
    QFETCH(int, correct);
    QFETCH(int, errors);
    QFETCH(int, element);
    QFETCH(int, index);
    QFETCH(QColor, back);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const QString desktop = tag.section(QStringLiteral(" / "), 0, 0);
    const QString phase = tag.section(QStringLiteral(" / "), 0, 1);
    const Ctl c{element, index};

    static QString grabbed;
    static QImage shot;
    static QHash<QString, QRect> areas;
    if (grabbed != phase) {
        QApplication::setPalette(palette);
        Rig rig;
        if (scene == Scene::DuringRun) {
            rig.drill.Command1_Click();
            // Three answers: the strip, the answer and both older answers filled.
            for (int k : {rig.rightKey(), (rig.rightKey() + 1) % 10}) {
                rig.drill.Label1_Click(static_cast<std::int16_t>(k));
                rig.drill.Timer2_Timer();
            }
            rig.drill.Label1_Click(static_cast<std::int16_t>(rig.rightKey()));
        }
        if (scene == Scene::AfterRun)
            rig.run(correct, errors);
        // An empty box shows what typing into it would look like.
        areas.clear();
        for (Ctl e : textElements()) {
            QWidget *w = rig.widget(e);
            if (auto *box = qobject_cast<QLineEdit *>(w); box && box->text().isEmpty())
                box->setText(QStringLiteral("8"));
            if (w->isVisible())
                areas.insert(nameOf(e), textArea(w));
        }
        shot = rig.shot();
        grabbed = phase;
    }

    const QString name = nameOf(c);
    QVERIFY2(areas.contains(name), "not shown in this phase");
    const Seen seen = look(shot, areas.value(name));
    qInfo("text %s on %s, %.2f:1", qPrintable(rgb(seen.glyph)), qPrintable(rgb(seen.back)), seen.ratio);
    QVERIFY2(seen.glyphPixels > 0, "no text drawn");
    if (designedDim(c)) {
        // Both colours are the design's own, whatever the desktop.
        const bool title = element == Label2;
        QCOMPARE(QColor(seen.glyph), title ? QColor(0, 192, 0) : QColor(192, 192, 192));
        QCOMPARE(QColor(seen.back), title ? QColor(255, 224, 192) : QColor(128, 128, 128));
        return;
    }
    if (back.isValid())
        QCOMPARE(QColor(seen.back), back);
    QVERIFY2(seen.ratio >= 4.5, qPrintable(QStringLiteral("contrast %1:1").arg(seen.ratio, 0, 'f', 2)));
    auto &low = lowest[desktop];
    if (low.second.isEmpty() || seen.ratio < low.first)
        low = {seen.ratio, tag};
}

void AppearanceTest::textStaysReadableWhenTheDesktopTurnsDark()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the program's palette light when the desktop turns dark (see textIsReadable_data)");
#endif
    QApplication::setPalette(light_);
    Rig rig;
    rig.run(0, 0);
    QApplication::setPalette(darkPalette());
    const QImage shot = rig.shot();
    for (Ctl c : {Ctl(Label5), Ctl(Label3), Ctl(Text9), Ctl(Text11), Ctl(Text10), Ctl(Command1)}) {
        const Seen seen = look(shot, textArea(rig.widget(c)));
        QVERIFY2(seen.ratio >= 4.5, qPrintable(QStringLiteral("%1: text %2 on %3")
                                                  .arg(nameOf(c), rgb(seen.glyph), rgb(seen.back))));
    }
    // The notice follows the desktop: its face turned dark with its text.
    QCOMPARE(QColor(look(shot, textArea(rig.widget(Label5))).back), QColor(53, 53, 53));
    QApplication::setPalette(light_);
}

void AppearanceTest::ratingMessagesWrapInTheirBox_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("message");
    QTest::addRow("graduation") << 75 << 0 << Messages::kGraduation;
    QTest::addRow("rank circle-A") << 65 << 1 << Messages::kRankCircleA;
    QTest::addRow("rank A") << 50 << 2 << Messages::kRankA;
    QTest::addRow("rank B, the longest") << 35 << 3 << Messages::kRankB;
    QTest::addRow("rank C") << 10 << 0 << Messages::kRankC;
    QTest::addRow("warning") << 10 << 4 << Messages::kWarning;
}

// Each rating message as the label draws it after a run: wrapped onto lines
// at the box's width, from its top-left corner, the whole message inside the
// 185 px box: nothing cut off at the right edge or the bottom.
void AppearanceTest::ratingMessagesWrapInTheirBox()
{
    QFETCH(int, correct);
    QFETCH(int, errors);
    QFETCH(QString, message);
    Rig rig;
    rig.run(correct, errors);
    QCOMPARE(rig.text(Label3), message);
    const QWidget *label = rig.widget(Label3);
    QCOMPARE(label->size(), QSize(185, 185));
    const QList<Line> lines = linesIn(rig.shot().copy(label->geometry()));
    const QString seen = describe(lines);
    qInfo("%s", qPrintable(seen));
    QVERIFY2(lines.size() >= 2, qPrintable(QStringLiteral("not wrapped: %1").arg(seen)));
    QVERIFY2(lines.first().top <= 3, qPrintable(QStringLiteral("not at the top: %1").arg(seen)));
    QVERIFY2(lines.first().left <= 3, qPrintable(QStringLiteral("not at the left: %1").arg(seen)));
    for (const Line &line : lines)
        QVERIFY2(line.right < 184, qPrintable(QStringLiteral("cut off at the right edge: %1").arg(seen)));
    QVERIFY2(lines.last().bottom < 184, qPrintable(QStringLiteral("cut off at the bottom: %1").arg(seen)));
}

// The maker's notice as its label draws it: five lines in bands of 14 px
// from its top (at the face's own spacing, 17 px, the fifth would be cut
// off), the full-width space that opens it before the first line's ink, the
// date, the contact line and the mail address each at the start of a line of
// its own, and nothing cut off. Descenders reach the next line's top, so a
// line ends where the ink thins out: at a band's edge.
void AppearanceTest::noticeWrapsOntoItsLines()
{
    Rig rig;
    const QWidget *label = rig.widget(Label5);
    QCOMPARE(label->size(), QSize(481, 73));
    const QString notice = rig.text(Label5);
    QVERIFY(!notice.contains(u'\n') && !notice.contains(u'\r'));
    QVERIFY(notice.contains(QStringLiteral("2026年"))
            && notice.contains(QStringLiteral("連絡先：quelbrinギャラリー https://quelbrin.example/"))
            && notice.endsWith(QStringLiteral("gallery@quelbrin.example")));
    const QImage grab = rig.shot().copy(label->geometry());
    const QRgb back = look(grab, grab.rect()).back;
    struct Row {
        int ink = 0, left = -1, right = -1;
    };
    QList<Row> rows(grab.height());
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            if ((grab.pixel(x, y) & 0xFFFFFFu) == back)
                continue;
            Row &r = rows[y];
            ++r.ink;
            r.left = r.left < 0 ? x : r.left;
            r.right = x;
        }
    }
    QStringList profile;
    for (const Row &r : rows)
        profile << QString::number(r.ink);
    const QString seen = QStringLiteral("ink per row: ") + profile.join(u' ');
    qInfo("%s", qPrintable(seen));

    constexpr int kPitch = 14;
    for (int line = 0; line < 5; ++line) {
        const int top = line * kPitch;
        int busiest = 0, left = grab.width();
        for (int y = top + 3; y <= top + 11; ++y) {
            busiest = std::max(busiest, rows[y].ink);
            if (rows[y].left >= 0)
                left = std::min(left, rows[y].left);
        }
        QVERIFY2(busiest > 0, qPrintable(QStringLiteral("line %1 missing; %2").arg(line + 1).arg(seen)));
        int edge = busiest;
        for (int y = top + kPitch - 1; y <= std::min(top + kPitch + 1, int(rows.size()) - 1); ++y)
            edge = std::min(edge, rows[y].ink);
        QVERIFY2(edge * 3 < busiest, qPrintable(QStringLiteral("line %1 does not end at its band's edge, row %2; %3")
                                                    .arg(line + 1).arg(top + kPitch).arg(seen)));
        if (line == 0) {
            // One full-width space of 15 px, less the next glyph's bearing.
            QVERIFY2(left >= 12 && left <= 18, qPrintable(QStringLiteral("first line from column %1").arg(left)));
        } else if (line >= 2) {
            QVERIFY2(left <= 2, qPrintable(QStringLiteral("date, contact line or mail address (line %1) from column %2")
                                               .arg(line + 1).arg(left)));
        }
    }
    for (int y = 0; y < grab.height(); ++y)
        QVERIFY2(rows[y].right < 480, qPrintable(QStringLiteral("cut off at the right edge, row %1").arg(y)));
    QVERIFY2(rows.back().ink == 0, qPrintable(QStringLiteral("cut off at the bottom; %1").arg(seen)));
}

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
