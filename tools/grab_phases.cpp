// Grabs the window in each phase a user sees, with the same digits every time,
// and saves the grabs as PNG files; given a folder of earlier grabs, compares
// them pixel by pixel. For checking that a change to how the window is built
// leaves every pixel as it was.
//
//   grab_phases OUT_DIR [EARLIER_DIR]
//
// With --picture, saves one picture of the window during a run, three pairs
// answered, the third answer still in its box, as the screen shows it, frame
// and caption included where a window manager draws them (on X11: the screen's
// pixels; tools/window-picture runs it so for the README's picture):
//
//   grab_phases --picture FILE
//
// With --page-references, saves the two grabs the page's checks hold the
// page's window against (tests/web/desktop/): the window as it opens, and
// after a run of 35 right answers and 2 wrong ones:
//
//   grab_phases --page-references OUT_DIR
//
// Runs on the platform QT_QPA_PLATFORM names. Exits 1 when a grab differs.
#include "drill/drill.h"
#include "runtime/qt/qtform.h"
#include "runtime/random.h"
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstring>

using namespace Form1;

namespace {

// The same draws on every run.
class SeededRandom final : public RandomSource {
public:
    void rtcRandomize() override {}
    float rtcRandomNext() override { return unitFloat(pcg_.next()); }

private:
    Pcg32 pcg_{20261214, 7};
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setIdentity(app);
    setLook(app);
    // A text box's cursor blinks; with no blinking it always shows.
    QApplication::setCursorFlashTime(0);
    const bool picture = argc == 3 && std::strcmp(argv[1], "--picture") == 0;
    const bool references = argc == 3 && std::strcmp(argv[1], "--page-references") == 0;
    if (argc < 2 || (!picture && !references && std::strncmp(argv[1], "--", 2) == 0)) {
        std::fprintf(stderr, "usage: grab_phases OUT_DIR [EARLIER_DIR]\n       grab_phases --picture FILE\n"
                             "       grab_phases --page-references OUT_DIR\n");
        return 2;
    }

    DrillState state;
    SeededRandom random;
    QtForm form(description());
    Drill drill(state, form, random);
    bindEvents(form, drill);
    form.show();
    if (!QTest::qWaitForWindowExposed(form.window()))
        return 1;
    auto answerRight = [&] {
        drill.Label1_Click(std::int16_t((state.Digits[state.Position] + state.Digits[state.Position + 1]) % 10));
    };

    if (picture) {
        drill.Command1_Click();
        for (int i = 0; i < 2; ++i) {
            answerRight();
            drill.Timer2_Timer();
        }
        answerRight();
        // A window manager frames the window after it shows; the picture is
        // taken once the frame is there and the screen shows the window as
        // it draws itself.
        QWidget *w = form.window();
        if (!QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 5000))
            std::fprintf(stderr, "grab_phases: no frame within 5 s: the picture is of the window's inside\n");
        const QImage inside = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect frame = w->frameGeometry();
        const QPoint offset = w->geometry().topLeft() - frame.topLeft();
        QImage shot;
        const bool shown = QTest::qWaitFor([&] {
            shot = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage()
                       .convertToFormat(QImage::Format_RGB32);
            return shot.copy(QRect(offset, inside.size())) == inside;
        }, 5000);
        if (!shown) {
            std::fprintf(stderr, "grab_phases: the screen does not show the window as it draws itself\n");
            return 1;
        }
        return shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }

    const QDir out(QString::fromLocal8Bit(argv[references ? 2 : 1]));
    QDir().mkpath(out.path());
    auto save = [&](const QString &name) {
        QCoreApplication::processEvents();
        return form.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32).save(out.filePath(name));
    };
    if (references) {
        if (!save(QStringLiteral("opening.png")))
            return 1;
        drill.Command1_Click();
        state.CorrectCount = 35;
        state.ErrorCount = 2;
        drill.Timer1_Timer();
        return save(QStringLiteral("after-a-run.png")) ? 0 : 1;
    }
    QStringList names;
    auto grab = [&](const QString &name) {
        save(name + QStringLiteral(".png"));
        names << name;
    };
    auto type = [&](int box, const QString &text) {
        auto *edit = qobject_cast<QLineEdit *>(form.widget(box));
        edit->setFocus();
        edit->setText(text);
    };

    grab(QStringLiteral("1-opened"));
    drill.Command1_Click();
    grab(QStringLiteral("2-started"));
    for (int i = 0; i < 3; ++i) {
        answerRight();
        grab(QStringLiteral("3-pressed-%1").arg(i));
        drill.Timer2_Timer();
        grab(QStringLiteral("4-advanced-%1").arg(i));
    }
    drill.Label1_Click(0);
    drill.Timer2_Timer();
    grab(QStringLiteral("5-wrong-answer"));
    // Text a user types or pastes into a box, in scripts the window's own face
    // lacks: it must still show through font fallback.
    type(Text3, QStringLiteral("한"));
    type(Text1, QStringLiteral("Ω"));
    type(Text7, QStringLiteral("😀"));
    grab(QStringLiteral("6-typed"));
    const int results[][2] = {{0, 0}, {45, 0}, {30, 1}, {20, 2}, {10, 3}, {80, 5}};
    for (const auto &r : results) {
        drill.Command1_Click();
        state.CorrectCount = std::int16_t(r[0]);
        state.ErrorCount = std::int16_t(r[1]);
        drill.Timer1_Timer();
        grab(QStringLiteral("7-results-%1-%2").arg(r[0]).arg(r[1]));
    }
    type(Text9, QStringLiteral("한글 Ελ ∑ 😀"));
    type(Text11, QStringLiteral("漢字かな ﾊﾝｶｸ №"));
    grab(QStringLiteral("8-typed-results"));

    if (argc < 3)
        return 0;
    const QDir earlier(QString::fromLocal8Bit(argv[2]));
    int differing = 0;
    for (const QString &name : names) {
        const QImage a(earlier.filePath(name + QStringLiteral(".png"))), b(out.filePath(name + QStringLiteral(".png")));
        qsizetype pixels = 0;
        if (a.size() != b.size()) {
            pixels = -1;
        } else {
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    pixels += a.pixel(x, y) != b.pixel(x, y);
        }
        std::printf("%-22s %s\n", qPrintable(name),
                    pixels < 0 ? "size differs" : pixels ? qPrintable(QStringLiteral("%1 pixels differ").arg(pixels))
                                                          : "identical");
        differing += pixels != 0;
    }
    std::printf("%d of %lld grabs differ\n", differing, static_cast<long long>(names.size()));
    return differing ? 1 : 0;
}
