// The built main window on the offscreen platform: what the user sees when it
// opens, its pointers, focus, clicks and Quit.
#include "window/form1.h"
#include "window/program.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

using namespace Form1;

namespace {

// A program built fresh for one test, its window shown and active.
struct Shown {
    Program program;
    QWidget *window = program.form().window();

    Shown()
    {
        program.show();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("window not exposed");
    }
    QWidget *widget(Ctl c) { return program.form().widget(c); }
    QTimer *timer(Ctl c) { return program.form().timer(c); }
    QString text(Ctl c) { return program.form().text(c); }
    void click(Ctl c) { QTest::mouseClick(widget(c), Qt::LeftButton); }
    // A click at a point of the window, delivered to whatever lies there.
    void clickAt(QPoint p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p); }
    QPoint centre(Ctl c) { return widget(c)->geometry().center(); }
    int presses() { return program.state().CorrectCount + program.state().ErrorCount; }
    // Ends the run now, through the run timer's own event.
    void endRun()
    {
        program.form().armTimer(Timer1, 0);
        QTRY_VERIFY(widget(Label3)->isVisible());
    }
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void captionAndSize();
    void colours_data();
    void colours();
    void fonts_data();
    void fonts();
    void initialState();
    void focusChain();
    void pointers();
    void pointerPicture();
    void noticeWrapsOntoItsLines();
    void accessibleNames();
    void keyClickLeavesTheFocus();
    void doubleClickIsOnePress();
    void hiddenKeyGetsNoClick();
    void resizingMovesNothing();
    void quitOrCloseEndsTheProgram_data();
    void quitOrCloseEndsTheProgram();
};

void WindowTest::captionAndSize()
{
    Shown s;
    QCOMPARE(s.window->windowTitle(), QStringLiteral("quelbrinギャラリー　ロマチカ"));
    QCOMPARE(s.window->size(), QSize(491, 565));
    QCOMPARE(s.window->pos(), QPoint(221, 114));
    QVERIFY(!(s.window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
}

void WindowTest::colours_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("background");
    const QColor base = QApplication::palette().color(QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Window);
    QTest::addRow("title light orange") << int(Label2) << -1 << toQColor(0x00C0E0FF);
    QTest::addRow("digit before grey") << int(Text4) << -1 << toQColor(0x00808080);
    QTest::addRow("first of the pair standard") << int(Text1) << -1 << base;
    QTest::addRow("after the pair grey") << int(Text6) << -1 << toQColor(0x00808080);
    QTest::addRow("older answer grey") << int(Text8) << -1 << toQColor(0x00808080);
    QTest::addRow("answer box standard") << int(Text3) << -1 << base;
    QTest::addRow("calculations white") << int(Text9) << -1 << toQColor(0x00FFFFFF);
    QTest::addRow("correct answers standard") << int(Text11) << -1 << base;
    QTest::addRow("errors white") << int(Text10) << -1 << toQColor(0x00FFFFFF);
    QTest::addRow("key 7 light green") << int(Label1) << 7 << toQColor(0x00C0FFC0);
    QTest::addRow("key 0 light green") << int(Label1) << 0 << toQColor(0x00C0FFC0);
    QTest::addRow("dot key light green") << int(Label4) << -1 << toQColor(0x00C0FFC0);
    QTest::addRow("notice standard face") << int(Label5) << -1 << face;
}

void WindowTest::colours()
{
    QFETCH(int, element);
    QFETCH(int, index);
    QFETCH(QColor, background);
    Shown s;
    const QImage image = s.window->grab().toImage();
    const QRect r = s.widget({element, index})->geometry();
    // Inside the frame, clear of centred or top-aligned text.
    const QPoint inside = r.bottomLeft() + QPoint(4, -4);
    QCOMPARE(image.pixelColor(inside * image.devicePixelRatio()), background);
    // Between the elements the window shows its own light grey.
    QCOMPARE(image.pixelColor(QPoint(2, 2) * image.devicePixelRatio()), toQColor(0x00C0C0C0));
}

void WindowTest::fonts_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addRow("title 27.75 pt") << int(Label2) << 37 << false;
    QTest::addRow("pair 48 pt") << int(Text1) << 64 << false;
    QTest::addRow("strip 36 pt") << int(Text5) << 48 << false;
    QTest::addRow("results 11.25 pt bold") << int(Text9) << 15 << true;
    QTest::addRow("rating 15.75 pt") << int(Label3) << 21 << false;
    QTest::addRow("keys 27.75 pt") << int(Label1) << 37 << false;
    QTest::addRow("start 15.75 pt bold") << int(Command1) << 21 << true;
    QTest::addRow("quit 12 pt bold") << int(Command2) << 16 << true;
    QTest::addRow("notice 11.25 pt") << int(Label5) << 15 << false;
}

void WindowTest::fonts()
{
    QFETCH(int, element);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    Shown s;
    const QWidget *w = s.widget({element, element == Label1 ? 5 : -1});
    const QFontInfo info(w->font());
    QCOMPARE(info.pixelSize(), pixels);
    QCOMPARE(info.bold(), bold);
    QVERIFY2(QStringList({"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic"}).contains(info.family()), qPrintable(info.family()));
    const QFontMetrics metrics(w->font());
    for (char32_t c : {U'ロ', U'マ', U'正', U'回', U'／', U'５', U'・'})
        QVERIFY(metrics.inFontUcs4(c));
}

void WindowTest::initialState()
{
    Shown s;
    for (int e = 0; e < ElementCount; ++e) {
        const ElementDesc &row = description().elements[e];
        if (row.kind == Kind::Timer) {
            QVERIFY(!s.timer(e)->isActive());
            QCOMPARE(s.timer(e)->interval(), e == Timer1 ? 60000 : 100);
            continue;
        }
        const int members = row.members.empty() ? 1 : int(row.members.size());
        for (int i = 0; i < members; ++i) {
            const Ctl c{e, row.members.empty() ? -1 : i};
            QCOMPARE(s.widget(c)->isVisible(), e != Label3);
            if (row.kind == Kind::TextBox)
                QCOMPARE(s.text(c), QString());
        }
    }
    QCOMPARE(s.text(Label2), QStringLiteral("ロマチカ"));
    QCOMPARE(s.text(Label4), QStringLiteral("・"));
    QCOMPARE(s.text(Command1), QStringLiteral("スタート"));
    QCOMPARE(s.text(Command2), QStringLiteral("終了"));
    for (int e : {Command1, Command2}) {
        auto *button = qobject_cast<QPushButton *>(s.widget(e));
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    QCOMPARE(s.window->focusWidget(), s.widget(Text1));
    QCOMPARE(s.widget(Text1)->objectName(), QStringLiteral("Text1"));
    QCOMPARE(s.widget({Label1, 7})->objectName(), QStringLiteral("Label1(7)"));
}

void WindowTest::focusChain()
{
    Shown s;
    auto chain = [&s] {
        QStringList names;
        QWidget *w = s.widget(Text1);
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible())
                names << w->objectName();
            w = w->nextInFocusChain();
        } while (w != s.widget(Text1));
        return names;
    };
    const QStringList all{"Text1", "Text3", "Command1", "Text4", "Text5", "Text2", "Text6", "Text7",
                          "Text8", "Text9", "Text10", "Text11", "Command2"};
    QCOMPARE(chain(), all);

    // During a run the hidden result boxes are passed over, by Tab too.
    s.click(Command1);
    QCOMPARE(s.window->focusWidget(), s.widget(Command1));
    s.widget(Text8)->setFocus();
    QTest::keyClick(s.widget(Text8), Qt::Key_Tab);
    QCOMPARE(s.window->focusWidget(), s.widget(Command2));
}

void WindowTest::pointers()
{
    Shown s;
    const QCursor pointer = s.window->cursor();
    QCOMPARE(pointer.shape(), Qt::BitmapCursor);
    QCOMPARE(pointer.pixmap().size(), QSize(144, 139));
    QCOMPARE(pointer.hotSpot(), QPoint(51, 37));
    // Labels show the window's pointer; text boxes and buttons their own.
    for (Ctl label : {Ctl(Label1, 3), Ctl(Label2), Ctl(Label4), Ctl(Label5)})
        QVERIFY(!s.widget(label)->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(s.widget(Text1)->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(s.widget(Command1)->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(s.widget(Command2)->cursor().shape(), Qt::ArrowCursor);
}

void WindowTest::pointerPicture()
{
    const QImage image = QImage(QString::fromUtf8(description().pointerImage)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(144, 139));
    int topmost = -1, opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY(qAlpha(p) == 0 || qAlpha(p) == 255);
            if (qAlpha(p) == 0) {
                QCOMPARE(p & 0xFFFFFFu, 0u);
                continue;
            }
            ++opaque;
            if (topmost < 0) {
                topmost = y;
                QCOMPARE(QPoint(x, y), QPoint(51, 37));
            } else if (y == topmost) {
                QFAIL("the fingertip is not a single topmost pixel");
            }
        }
    }
    QVERIFY(opaque > 144 * 139 / 5);
}

void WindowTest::noticeWrapsOntoItsLines()
{
    Shown s;
    auto *label = qobject_cast<QLabel *>(s.widget(Label5));
    const QString notice = label->text();
    QVERIFY(notice.startsWith(QChar(0x3000)));
    QVERIFY(!notice.contains(u'\n') && !notice.contains(u'\r'));
    QVERIFY(notice.contains(QStringLiteral("quelbrinギャラリー")));

    QTextLayout layout(notice, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines << notice.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[2].startsWith(QStringLiteral("2026年")), qPrintable(lines[2]));
    QVERIFY2(lines[3].startsWith(QStringLiteral("連絡先")), qPrintable(lines[3]));
    QVERIFY(lines.size() * QFontMetrics(label->font()).lineSpacing() <= label->height());
}

void WindowTest::accessibleNames()
{
    Shown s;
    auto spoken = [&s](Ctl c, QAccessible::Text t) {
        return QAccessible::queryAccessibleInterface(s.widget(c))->text(t);
    };
    for (int i = 0; i <= 9; ++i)
        QCOMPARE(spoken({Label1, i}, QAccessible::Name), QString::number(i));
    QCOMPARE(spoken(Text3, QAccessible::Name), QStringLiteral("答え"));
    QCOMPARE(spoken(Text9, QAccessible::Name), QStringLiteral("計算回数"));
    QCOMPARE(spoken(Command1, QAccessible::Name), QStringLiteral("スタート"));
    QCOMPARE(spoken(Label2, QAccessible::Name), QStringLiteral("ロマチカ"));
    // The rating message is read as it stands, and says what it is.
    s.click(Command1);
    s.endRun();
    QVERIFY(spoken(Label3, QAccessible::Name).endsWith(QStringLiteral("頑張ってください。")));
    QCOMPARE(spoken(Label3, QAccessible::Description), QStringLiteral("評価"));
    for (int e = 0; e < ElementCount; ++e) {
        if (description().elements[e].kind != Kind::Timer && e != Label1)
            QVERIFY2(!spoken(e, QAccessible::Name).isEmpty(), description().elements[e].name);
    }
}

void WindowTest::keyClickLeavesTheFocus()
{
    Shown s;
    s.click(Command1);
    s.widget(Text7)->setFocus();
    s.clickAt(s.centre({Label1, 4}));
    QCOMPARE(s.presses(), 1);
    QCOMPARE(s.window->focusWidget(), s.widget(Text7));
    // The focused Start button starts a new run from the keyboard too.
    s.widget(Command1)->setFocus();
    QTest::keyClick(s.widget(Command1), Qt::Key_Space);
    QCOMPARE(s.presses(), 0);
}

void WindowTest::doubleClickIsOnePress()
{
    Shown s;
    s.click(Command1);
    QTest::mouseDClick(s.window->windowHandle(), Qt::LeftButton, {}, s.centre({Label1, 6}));
    QCOMPARE(s.presses(), 1);
    QCOMPARE(s.text(Text3), QStringLiteral("6"));
}

void WindowTest::hiddenKeyGetsNoClick()
{
    Shown s;
    s.click(Command1);
    s.clickAt(s.centre({Label1, 8}));
    QCOMPARE(s.presses(), 1);
    s.endRun();
    QVERIFY(!s.widget({Label1, 8})->isVisible());
    for (int key = 0; key <= 9; ++key)
        s.clickAt(s.centre({Label1, key}));
    s.clickAt(s.centre(Label4));
    QCOMPARE(s.presses(), 1);
}

void WindowTest::resizingMovesNothing()
{
    Shown s;
    QList<QRect> before;
    for (QWidget *w : s.window->findChildren<QWidget *>())
        before << w->geometry();
    for (QSize size : {QSize(800, 700), QSize(200, 150)}) {
        s.window->resize(size);
        QTRY_COMPARE(s.window->size(), size);
        QList<QRect> after;
        for (QWidget *w : s.window->findChildren<QWidget *>())
            after << w->geometry();
        QCOMPARE(after, before);
    }
}

void WindowTest::quitOrCloseEndsTheProgram_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("close");
    for (bool close : {false, true}) {
        const char *how = close ? "close" : "Quit";
        QTest::addRow("%s when opened", how) << 0 << close;
        QTest::addRow("%s during a run, both timers armed", how) << 1 << close;
        QTest::addRow("%s after a run, an advance pending", how) << 2 << close;
    }
}

void WindowTest::quitOrCloseEndsTheProgram()
{
    QFETCH(int, phase);
    QFETCH(bool, close);
    Shown s;
    if (phase >= 1) {
        s.click(Command1);
        s.clickAt(s.centre({Label1, 2}));
        QVERIFY(s.timer(Timer1)->isActive() && s.timer(Timer2)->isActive());
    }
    if (phase == 2) {
        s.endRun();
        s.program.form().armTimer(Timer2, 100);
    }
    const QString strip = s.text(Text1);
    QTimer::singleShot(0, s.window, [&s, close] {
        if (close)
            s.window->close();
        else
            s.click(Command2);
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QApplication::exec(), 0);
    qInfo("event loop ended %.2f ms after the click", clock.nsecsElapsed() / 1e6);
    QVERIFY(!s.window->isVisible());
    // Nothing runs afterwards: no advance, no results. A check that nothing
    // happens has no condition to wait for, so it watches for longer than the
    // 100 ms advance delay.
    QVERIFY(s.program.form().ended());
    QVERIFY(!s.timer(Timer1)->isActive() && !s.timer(Timer2)->isActive());
    QTest::qWait(150);
    QCOMPARE(s.text(Text1), strip);
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
