// The program's window on a real X server, clicked with real pointer events
// (xdotool drives the server's input, as a user's mouse would).
#include "eventloop.h"
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Form1;

namespace {

QString xdotool(const QStringList &args)
{
    QProcess p;
    // Window names are UTF-8: reading them needs a UTF-8 locale, whatever
    // locale the test runs in.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning() << "xdotool" << args << "failed:" << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Clicks the middle of an element `count` times in quick succession.
void clickOn(QWidget *w, int count = 1)
{
    const QPoint p = w->mapToGlobal(w->rect().center());
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "--repeat", QString::number(count), "--delay", "60", "1"});
}

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mapsWithCaptionAndSize();
    void clicksPressKeysOnce();
    void enterPressesTheFocusedButtonOnly();
    void quitClickEndsWithStatusZero();

private:
    std::unique_ptr<Program> program_;
    QWidget *widget(Ctl c) { return program_->form().widget(c); }
    int presses() { return program_->state().CorrectCount + program_->state().ErrorCount; }
};

void RealWindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    program_ = std::make_unique<Program>();
    program_->show();
    QVERIFY(QTest::qWaitForWindowExposed(program_->form().window()));
}

void RealWindowTest::mapsWithCaptionAndSize()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString found = xdotool({"search", "--sync", "--onlyvisible", "--pid", pid}).trimmed();
    QVERIFY2(!found.isEmpty(), "no mapped window of this process");
    const QString window = found.section(u'\n', 0, 0);
    QCOMPARE(xdotool({"getwindowname", window}).trimmed(), QStringLiteral("quelbrinギャラリー　ロマチカ"));
    const QString geometry = xdotool({"getwindowgeometry", window});
    QVERIFY2(geometry.contains(QStringLiteral("Geometry: 491x565")), qPrintable(geometry));
}

void RealWindowTest::clicksPressKeysOnce()
{
    clickOn(widget(Command1));
    QTRY_VERIFY(program_->form().timer(Timer1)->isActive());
    QVERIFY(!widget(Label2)->isVisible());

    clickOn(widget({Label1, 3}));
    QTRY_COMPARE(presses(), 1);
    QCOMPARE(QString::fromStdString(program_->form().text(Text3)), QStringLiteral("3"));
    QTRY_COMPARE(program_->state().Position, 1);

    // A double click is one press; the third click of a triple is a press again.
    clickOn(widget({Label1, 5}), 2);
    QTRY_COMPARE(program_->state().Position, 2);
    QCOMPARE(presses(), 2);
    clickOn(widget({Label1, 7}), 3);
    QTRY_COMPARE(presses(), 4);
    QTRY_COMPARE(program_->state().Position, 3);
}

void RealWindowTest::enterPressesTheFocusedButtonOnly()
{
    clickOn(widget(Command1));
    QTRY_COMPARE(presses(), 0);
    // Each click goes to another key: the pointer has to move for xdotool's
    // --sync to return.
    for (auto [key, digit] : {std::pair("Return", 3), std::pair("KP_Enter", 6)}) {
        clickOn(widget({Label1, digit}));
        QTRY_COMPARE(presses(), 1);
        QCOMPARE(QApplication::focusWidget(), widget(Command1));
        xdotool({"key", key});
        QTRY_COMPARE(presses(), 0);
    }

    // In a text box Return presses nothing; the digit typed after it shows
    // that the Return has been handled.
    clickOn(widget({Label1, 2}));
    QTRY_COMPARE(presses(), 1);
    QTRY_COMPARE(QString::fromStdString(program_->form().text(Text3)), QString());
    clickOn(widget(Text3));
    QTRY_COMPARE(QApplication::focusWidget(), widget(Text3));
    xdotool({"key", "Return", "KP_Enter", "9"});
    QTRY_COMPARE(QString::fromStdString(program_->form().text(Text3)), QStringLiteral("9"));
    QCOMPARE(presses(), 1);
}

void RealWindowTest::quitClickEndsWithStatusZero()
{
    QWidget *quit = widget(Command2);
    QTimer::singleShot(0, quit, [quit] { clickOn(quit); });
    QCOMPARE(execUntilEnd(), 0);
    QVERIFY(!program_->form().window()->isVisible());
}

QTEST_MAIN(RealWindowTest)
#include "tst_realwindow.moc"
