// The built main window on the offscreen platform: what the user sees when it
// opens, its pointers, focus, clicks and Quit.
#include "eventloop.h"
#include "window/form1.h"
#include "runtime/qt/qtprogram.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTranslator>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace Form1;

namespace {

void removeTranslators()
{
    qDeleteAll(qApp->findChildren<QTranslator *>());
}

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
    QString text(Ctl c) { return QString::fromStdString(program.form().text(c)); }
    void click(Ctl c) { QTest::mouseClick(widget(c), Qt::LeftButton); }
    // A click at a point of the window, delivered to whatever lies there.
    void clickAt(QPoint p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p); }
    QPoint centre(Ctl c) { return widget(c)->geometry().center(); }
    // The texts of a text box's standard context menu, without their
    // shortcuts; a separator reads as an empty text.
    QStringList contextMenu(Ctl c)
    {
        std::unique_ptr<QMenu> menu(qobject_cast<QLineEdit *>(widget(c))->createStandardContextMenu());
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text().section(u'\t', 0, 0);
        return texts;
    }
    int presses() { return program.state().CorrectCount + program.state().ErrorCount; }
    // Ends the run now, through the run timer's own event; false, with a
    // warning, if the rating does not show within a second.
    [[nodiscard]] bool endRun()
    {
        program.form().armTimer(Timer1, 0);
        if (QTest::qWaitFor([this] { return widget(Label3)->isVisible(); }, 1000))
            return true;
        qWarning("the run timer fired for 0 ms, and no rating shows");
        return false;
    }
};

// Sets an environment variable, or unsets it for an empty value, until the
// end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    QByteArray saved_;
    bool wasSet_;
};

// The offscreen screens of tests/offscreen-screens.json, by their names'
// order: scale 1 (where the window opens), 2 set by Qt, 2 and 1.5 set by the
// platform, 120 dpi unscaled.
QList<QScreen *> offscreenScreens()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    std::ranges::sort(screens, {}, &QScreen::name);
    return screens;
}

[[nodiscard]] bool haveOffscreenScreens()
{
    const QList<QScreen *> screens = offscreenScreens();
    return screens.size() == 5 && screens[0]->devicePixelRatio() == 1.0 && screens[4]->logicalDotsPerInchY() == 120;
}

// Built for Windows, the suite runs on Windows' own platform with its one
// screen; the rows on other screens are left out there.
#ifdef Q_OS_WIN
constexpr bool kOffscreenScreens = false;
#else
constexpr bool kOffscreenScreens = true;
#endif

// The stand-ins for the named face differ per platform; Windows' are tested
// in the Windows suite.
#ifdef Q_OS_WIN
constexpr bool kStandInFaces = true;
#else
constexpr bool kStandInFaces = false;
#endif

const char *const kNeedsScreens = "needs the screens of tests/offscreen-screens.json: "
                                  "QT_QPA_PLATFORM=offscreen:configfile=tests/offscreen-screens.json";

// Moves the window so that it lies on `screen`, as a user dragging it there
// would; false if Qt never puts it there.
[[nodiscard]] bool moveTo(QWidget *window, QScreen *screen)
{
    window->move(screen->geometry().topLeft() + QPoint(40, 40));
    return QTest::qWaitFor([&] { return window->screen() == screen; });
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void identity();
    void captionAndSize();
    void fonts_data();
    void fonts();
    void charactersTheFaceLacks_data();
    void charactersTheFaceLacks();
    void standInFaces_data();
    void standInFaces();
    void applicationFontFollowsTheDesktop();
    void initialState();
    void focusChain();
    void pointers_data();
    void pointers();
    void pointerPicture();
    void accessibleNames();
    void qtTextsInJapanese();
    void opensWithoutQtTranslation();
    void keyClickLeavesTheFocus();
    void keysPressAFocusedButton_data();
    void keysPressAFocusedButton();
    void heldEnterPressesOnce();
    void doubleClickIsOnePress();
    void quickTaps_data();
    void quickTaps();
    void doubleClickElsewhereParts_data();
    void doubleClickElsewhereParts();
    void pressReleasedOffItsElementIsNoClick_data();
    void pressReleasedOffItsElementIsNoClick();
    void hiddenKeyGetsNoClick();
    void resizingMovesNothing();
    void quitOrCloseEndsTheProgram_data();
    void quitOrCloseEndsTheProgram();
};

// The name and version the program reports, and, with the desktop entry
// installed, the desktop file name by which a desktop matches its window to
// the entry. The window sets no icon of its own: the platform's default shows.
void WindowTest::identity()
{
    const QLocale locale;
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("applications")));
    QFile entry(data.filePath(QStringLiteral("applications/com.example.quelbrin.romachika.desktop")));
    QVERIFY(entry.open(QIODevice::WriteOnly) && entry.write("[Desktop Entry]\nType=Application\nName=ロマチカ\n") > 0);
    entry.close();
    const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
    setIdentity(*qApp);
    const QString name = QApplication::applicationName();
    const QString version = QApplication::applicationVersion();
    const QString desktopFile = QGuiApplication::desktopFileName();
    const QLocale::Language language = QLocale().language();
    QLocale::setDefault(locale);
    QCOMPARE(name, QStringLiteral("ロマチカ"));
    QCOMPARE(version, QStringLiteral("1.00"));
    QCOMPARE(desktopFile, QStringLiteral("com.example.quelbrin.romachika"));
    QCOMPARE(language, QLocale::Japanese);
    Shown s;
    QVERIFY(QApplication::windowIcon().isNull());
    QVERIFY(s.window->windowIcon().isNull());
}

void WindowTest::captionAndSize()
{
    Shown s;
    QCOMPARE(s.window->windowTitle(), QStringLiteral("quelbrinギャラリー　ロマチカ"));
    QCOMPARE(s.window->size(), QSize(491, 565));
    QCOMPARE(s.window->pos(), QPoint(221, 114));
    QVERIFY(!(s.window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
}

void WindowTest::fonts_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("screen");  // of offscreenScreens()
    QTest::addRow("title 27.75 pt") << int(Label2) << 37 << false << 0;
    QTest::addRow("pair 48 pt") << int(Text1) << 64 << false << 0;
    QTest::addRow("strip 36 pt") << int(Text5) << 48 << false << 0;
    QTest::addRow("results 11.25 pt bold") << int(Text9) << 15 << true << 0;
    QTest::addRow("rating 15.75 pt") << int(Label3) << 21 << false << 0;
    QTest::addRow("keys 27.75 pt") << int(Label1) << 37 << false << 0;
    QTest::addRow("start 15.75 pt bold") << int(Command1) << 21 << true << 0;
    QTest::addRow("quit 12 pt bold") << int(Command2) << 16 << true << 0;
    QTest::addRow("notice 11.25 pt") << int(Label5) << 15 << false << 0;
    if (!kOffscreenScreens)
        return;
    // Sizes are pixel heights at 96 dpi, whatever the screen reports: texts
    // keep fitting their boxes, whose sizes are pixels too.
    QTest::addRow("notice on a screen of 120 dpi") << int(Label5) << 15 << false << 4;
    QTest::addRow("start on a screen of 120 dpi") << int(Command1) << 21 << true << 4;
}

void WindowTest::fonts()
{
    QFETCH(int, element);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(int, screen);
    Shown s;
    if (screen > 0) {
        QVERIFY2(haveOffscreenScreens(), kNeedsScreens);
        QVERIFY(moveTo(s.window, offscreenScreens()[screen]));
    }
    const QWidget *w = s.widget({element, element == Label1 ? 5 : -1});
    const QFontInfo info(w->font());
    QCOMPARE(info.pixelSize(), pixels);
    QCOMPARE(info.bold(), bold);
    // The named face where the system has it, else the first stand-in it has.
#ifdef Q_OS_WIN
    const QStringList order{"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Meiryo UI", "Yu Gothic UI"};
#else
    const QStringList order{"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic"};
#endif
    const QStringList present = QFontDatabase::families();
    const auto used = std::ranges::find_if(order, [&present](const QString &f) { return present.contains(f); });
    QVERIFY2(used != order.end(), qPrintable(QStringLiteral("none of %1 is installed").arg(order.join(u','))));
    QCOMPARE(info.family(), *used);
    qInfo("face: %s", qPrintable(info.family()));
    const QFontMetrics metrics(w->font());
    for (char32_t c : {U'ロ', U'マ', U'正', U'回', U'／', U'５', U'・'})
        QVERIFY(metrics.inFontUcs4(c));
}

// Every element draws every character of its text, the window's face having
// it or not: a key's caption set to Hebrew, which the face lacks, still draws
// from a font that has it, as a box does with whatever a user types, also
// into a box whose number the program has set. (Labels and buttons whose
// texts the face covers draw from the face alone.)
void WindowTest::charactersTheFaceLacks_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("started");  // Start and key 6 pressed before: the boxes hold the program's numbers
    QTest::newRow("key label") << int(Label1) << 5 << false << false;
    QTest::newRow("rating label, hidden") << int(Label3) << -1 << false << false;
    QTest::newRow("title label") << int(Label2) << -1 << false << false;
    QTest::newRow("Start button") << int(Command1) << -1 << false << false;
    QTest::newRow("answer box, typed into") << int(Text3) << -1 << true << false;
    QTest::newRow("pair box, set") << int(Text1) << -1 << false << false;
    QTest::newRow("pair box after Start, typed into") << int(Text1) << -1 << true << true;
    QTest::newRow("answer box after a key, typed into") << int(Text3) << -1 << true << true;
}

void WindowTest::charactersTheFaceLacks()
{
    QFETCH(int, element);
    QFETCH(int, index);
    QFETCH(bool, typed);
    QFETCH(bool, started);
    const QString hebrew = QStringLiteral("שלום");
    if (QFontDatabase::families(QFontDatabase::Hebrew).isEmpty())
        QSKIP("no installed font has Hebrew");
    Shown s;
    QWidget *w = s.widget({element, index});
    if (started) {
        s.click(Command1);
        s.clickAt(s.centre({Label1, 6}));
        QVERIFY(!s.text({element, index}).isEmpty());
    }
    if (typed) {
        // As an input method delivers what a user types.
        w->setFocus();
        QInputMethodEvent typing;
        typing.setCommitString(hebrew);
        QApplication::sendEvent(w, &typing);
        QVERIFY(s.text({element, index}).endsWith(hebrew));
    } else {
        s.program.form().setText({element, index}, hebrew.toStdString());
    }
    const QFontMetrics drawn(w->font());
    for (QChar c : hebrew)
        QVERIFY2(drawn.inFontUcs4(c.unicode()), qPrintable(QStringLiteral("U+%1 not drawn").arg(c.unicode(), 4, 16, QChar(u'0'))));
    // Back to the program's own text, the element draws it as before.
    s.program.form().setText({element, index}, "５");
    QVERIFY(QFontMetrics(w->font()).inFontUcs4(u'５'));
}

void WindowTest::standInFaces_data()
{
    QTest::addColumn<QStringList>("added");  // beside Yu Gothic UI, which every Windows 10 and 11 has
    QTest::addColumn<QString>("used");
    if (!kStandInFaces)
        QSKIP("Windows' stand-ins for the named face: in the Windows suite");
    // Without the named face, the stand-ins in the order the program tries them.
    QTest::addRow("MS UI Gothic, the first") << QStringList{"MS UI Gothic", "Meiryo UI"} << "MS UI Gothic";
    QTest::addRow("Meiryo UI, without MS UI Gothic") << QStringList{"Meiryo UI"} << "Meiryo UI";
    QTest::addRow("Yu Gothic UI, without either") << QStringList{} << "Yu Gothic UI";
}

// On a Windows without its Japanese fonts: the prefix of tst_window_stand_in_faces
// (tests/windows/wine-prefix --stand-ins) has no ＭＳ Ｐゴシック and holds
// copies of the stand-ins in ROMACHIKA_TEST_FACES, added here as the row says.
void WindowTest::standInFaces()
{
    QFETCH(QStringList, added);
    QFETCH(QString, used);
    const QString folder = qEnvironmentVariable("ROMACHIKA_TEST_FACES");
    if (folder.isEmpty())
        QSKIP("runs in a prefix without the named face: tst_window_stand_in_faces");
    const QStringList before = QFontDatabase::families();
    for (const char *absent : {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Meiryo UI"})
        QVERIFY2(!before.contains(QString::fromUtf8(absent)), absent);
    QVERIFY(before.contains(QStringLiteral("Yu Gothic UI")));
    const QHash<QString, QString> files{{"MS UI Gothic", "msuigothic-ipa.ttf"}, {"Meiryo UI", "meiryoui-ipa.ttf"}};
    QList<int> ids;
    const auto removeAdded = qScopeGuard([&ids] {
        for (int id : ids)
            QFontDatabase::removeApplicationFont(id);
    });
    for (const QString &face : added) {
        ids << QFontDatabase::addApplicationFont(folder + u'/' + files.value(face));
        QVERIFY2(ids.back() >= 0 && QFontDatabase::applicationFontFamilies(ids.back()).contains(face), qPrintable(face));
    }
    Shown s;
    for (Ctl c : {Ctl(Label2), Ctl(Text1), Ctl(Label1, 5), Ctl(Command1), Ctl(Command2), Ctl(Label5)})
        QCOMPARE(QFontInfo(s.widget(c)->font()).family(), used);
}

// The window's elements have fonts of their own; the application's, which
// Qt's own menus of a text box show, stays the desktop's, and is the
// desktop's anew after the desktop's theme changes.
void WindowTest::applicationFontFollowsTheDesktop()
{
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Shown s;
    QCOMPARE(QGuiApplication::font(), desktop);
    QFont stale = desktop;
    stale.setPointSizeF(desktop.pointSizeF() + 7);
    QGuiApplication::setFont(stale);
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(s.window->windowHandle(), &themeChange);
    QCOMPARE(QGuiApplication::font(), desktop);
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

namespace {

// The desktop's pointer size set to `value` (empty: none) while the object
// lives; the setting found before is put back afterwards.
#ifdef Q_OS_WIN
// Windows keeps the size chosen under Accessibility, Mouse pointer in the
// user's registry. A number is stored as the DWORD Windows writes; anything
// else as a string.
class PointerSizeSetting {
public:
    explicit PointerSizeSetting(const QByteArray &value)
    {
        bool number = false;
        const int size = value.toInt(&number);
        if (value.isEmpty())
            cursors_.remove(kName);
        else
            cursors_.setValue(kName, number ? QVariant(size) : QVariant(QString::fromLatin1(value)));
        cursors_.sync();
    }
    ~PointerSizeSetting()
    {
        if (saved_.isValid())
            cursors_.setValue(kName, saved_);
        else
            cursors_.remove(kName);
    }

    static constexpr const char *kName = "CursorBaseSize";

private:
    QSettings cursors_{QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\Cursors"), QSettings::NativeFormat};
    const QVariant saved_ = cursors_.value(kName);
};
#else
// X11 and Wayland desktops hand the size to programs in XCURSOR_SIZE.
class PointerSizeSetting : public ScopedEnv {
public:
    explicit PointerSizeSetting(const QByteArray &value) : ScopedEnv(kName, value) {}

    static constexpr const char *kName = "XCURSOR_SIZE";
};
#endif

} // namespace

void WindowTest::pointers_data()
{
    QTest::addColumn<QByteArray>("setting");  // empty: none
    QTest::addColumn<int>("screen");          // of offscreenScreens()
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QSize>("pixels");        // device pixels
    QTest::addColumn<QPoint>("hotSpot");      // logical pixels
    const char *name = PointerSizeSetting::kName;
    // The 144 x 139 picture with its larger side at the pointer size, the hot
    // spot on the fingertip (picture pixel 51, 37) scaled with it. Off X11 a
    // pointer size counts in logical pixels, and the hot spot, in logical
    // pixels, stays on the fingertip at every scale.
#ifdef Q_OS_WIN
    // The Windows suite runs these two once more on a display at 150 %
    // (tests/windows: tst_window_pointers_150), and only there.
    if (QGuiApplication::primaryScreen()->devicePixelRatio() == 1.5) {
        QTest::addRow("no size set, at 150 %%") << QByteArray() << 0 << 1.5 << QSize(48, 46) << QPoint(11, 8);
        QTest::addRow("%s 24, at 150 %%", name) << QByteArray("24") << 0 << 1.5 << QSize(36, 35) << QPoint(8, 6);
        return;
    }
#endif
    QTest::addRow("no size set: 32 px") << QByteArray() << 0 << 1.0 << QSize(32, 31) << QPoint(11, 8);
    QTest::addRow("%s 24", name) << QByteArray("24") << 0 << 1.0 << QSize(24, 23) << QPoint(8, 6);
    QTest::addRow("%s 48", name) << QByteArray("48") << 0 << 1.0 << QSize(48, 46) << QPoint(17, 12);
    QTest::addRow("%s 256, the largest", name) << QByteArray("256") << 0 << 1.0 << QSize(256, 247) << QPoint(91, 66);
    QTest::addRow("%s 0: 32 px", name) << QByteArray("0") << 0 << 1.0 << QSize(32, 31) << QPoint(11, 8);
    QTest::addRow("%s unusable: 32 px", name) << QByteArray("huge") << 0 << 1.0 << QSize(32, 31) << QPoint(11, 8);
    if (!kOffscreenScreens)
        return;
    QTest::addRow("moved to scale 2 set by Qt, as on Windows") << QByteArray() << 1 << 2.0 << QSize(64, 62) << QPoint(11, 8);
    QTest::addRow("moved to scale 2 of the platform, as on Wayland") << QByteArray() << 2 << 2.0 << QSize(64, 62)
                                                                      << QPoint(11, 8);
    QTest::addRow("moved to scale 1.5") << QByteArray() << 3 << 1.5 << QSize(48, 46) << QPoint(11, 8);
    QTest::addRow("%s 48, moved to scale 2", name) << QByteArray("48") << 2 << 2.0 << QSize(96, 93) << QPoint(17, 12);
}

// The window's pointer as Qt shows it, drawn anew for each screen the window
// moves to.
void WindowTest::pointers()
{
    QFETCH(QByteArray, setting);
    QFETCH(int, screen);
    QFETCH(double, dpr);
    QFETCH(QSize, pixels);
    QFETCH(QPoint, hotSpot);
    const PointerSizeSetting size(setting);
    Shown s;
    const QList<QScreen *> screens = offscreenScreens();
    if (screen > 0) {
        QVERIFY2(haveOffscreenScreens(), kNeedsScreens);
        QCOMPARE(s.window->screen(), screens[0]);
        QVERIFY2(moveTo(s.window, screens[screen]), qPrintable(screens[screen]->name()));
        // Qt 6.4 gives a widget the ratio of its screen; later Qt gives it its
        // window's, which on the offscreen platform leaves out a ratio the
        // screen itself reports (Wayland's windows report theirs). The ratio
        // is Qt's alone; the rows scaled by Qt still run.
        if (screens[screen]->devicePixelRatio() == dpr && s.window->windowHandle()->devicePixelRatio() == 1.0
            && s.window->devicePixelRatio() == 1.0)
            QSKIP("this Qt's offscreen windows do not take the scale their screen reports");
    }
    QCOMPARE(s.window->devicePixelRatio(), dpr);

    const QCursor pointer = s.window->cursor();
    QCOMPARE(pointer.shape(), Qt::BitmapCursor);
    QCOMPARE(pointer.pixmap().size(), pixels);
    QCOMPARE(pointer.pixmap().devicePixelRatio(), dpr);
    QCOMPARE(pointer.hotSpot(), hotSpot);
    // Labels show the window's pointer; text boxes and buttons their own.
    for (Ctl label : {Ctl(Label1, 3), Ctl(Label2), Ctl(Label4), Ctl(Label5)})
        QVERIFY(!s.widget(label)->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(s.widget(Text1)->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(s.widget(Command1)->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(s.widget(Command2)->cursor().shape(), Qt::ArrowCursor);

    // Back on the first screen, the pointer is drawn for scale 1 again.
    if (screen > 0) {
        QVERIFY(moveTo(s.window, screens[0]));
        QCOMPARE(s.window->cursor().pixmap().devicePixelRatio(), 1.0);
        QCOMPARE(s.window->cursor().hotSpot(), hotSpot);
    }
}

void WindowTest::pointerPicture()
{
    const QImage image = QImage(description().pointerPicture).convertToFormat(QImage::Format_ARGB32);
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
    QVERIFY(s.endRun());
    QVERIFY(spoken(Label3, QAccessible::Name).endsWith(QStringLiteral("頑張ってください。")));
    QCOMPARE(spoken(Label3, QAccessible::Description), QStringLiteral("評価"));
    for (int e = 0; e < ElementCount; ++e) {
        if (description().elements[e].kind != Kind::Timer && e != Label1)
            QVERIFY2(!spoken(e, QAccessible::Name).isEmpty(), description().elements[e].name);
    }
}

void WindowTest::qtTextsInJapanese()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ja.qm")))
        QSKIP("Qt's Japanese translation is not installed (Debian package qt6-translations-l10n)");
    setIdentity(*qApp);
    Shown s;
    const QStringList japanese{"元に戻す(&U)", "やり直す(&R)", "", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)",
                               "削除", "", "すべてを選択"};
    for (int box : {Text1, Text3, Text9})
        QCOMPARE(s.contextMenu(box), japanese);
    removeTranslators();
}

void WindowTest::opensWithoutQtTranslation()
{
    removeTranslators();
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(!installQtTranslation(*qApp, empty.path()));
    QVERIFY(qApp->findChildren<QTranslator *>().isEmpty());

    Shown s;
    QWidgetList shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            shown << w;
    }
    QCOMPARE(shown, QWidgetList{s.window});
    QCOMPARE(s.contextMenu(Text1),
             QStringList({"&Undo", "&Redo", "", "Cu&t", "&Copy", "&Paste", "Delete", "", "Select All"}));
}

void WindowTest::keyClickLeavesTheFocus()
{
    Shown s;
    s.click(Command1);
    s.widget(Text7)->setFocus();
    s.clickAt(s.centre({Label1, 4}));
    QCOMPARE(s.presses(), 1);
    QCOMPARE(s.window->focusWidget(), s.widget(Text7));
    // Enter and Return then go to that text box and press nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(s.presses(), 1);
    QVERIFY(!s.program.form().ended());
    // The focused Start button starts a new run from the keyboard too.
    s.widget(Command1)->setFocus();
    QTest::keyClick(s.widget(Command1), Qt::Key_Space);
    QCOMPARE(s.presses(), 0);
}

enum class Pressed { Nothing, Start, Quit };

void WindowTest::keysPressAFocusedButton_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Pressed>("pressed");
    const Qt::KeyboardModifiers none, keypad = Qt::KeypadModifier;
    QTest::addRow("Enter on Start") << int(Command1) << int(Qt::Key_Enter) << keypad << Pressed::Start;
    QTest::addRow("Return on Start") << int(Command1) << int(Qt::Key_Return) << none << Pressed::Start;
    QTest::addRow("Space on Start") << int(Command1) << int(Qt::Key_Space) << none << Pressed::Start;
    QTest::addRow("Enter on Quit") << int(Command2) << int(Qt::Key_Enter) << keypad << Pressed::Quit;
    QTest::addRow("Return on Quit") << int(Command2) << int(Qt::Key_Return) << none << Pressed::Quit;
    QTest::addRow("Space on Quit") << int(Command2) << int(Qt::Key_Space) << none << Pressed::Quit;
    QTest::addRow("Escape on Start") << int(Command1) << int(Qt::Key_Escape) << none << Pressed::Nothing;
    QTest::addRow("Escape on Quit") << int(Command2) << int(Qt::Key_Escape) << none << Pressed::Nothing;
    QTest::addRow("Ctrl+Return on Quit") << int(Command2) << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                         << Pressed::Nothing;
    QTest::addRow("Enter in the answer box") << int(Text3) << int(Qt::Key_Enter) << keypad << Pressed::Nothing;
    QTest::addRow("Return in the answer box") << int(Text3) << int(Qt::Key_Return) << none << Pressed::Nothing;
    QTest::addRow("Return in a result box") << int(Text9) << int(Qt::Key_Return) << none << Pressed::Nothing;
    QTest::addRow("Escape in the strip") << int(Text1) << int(Qt::Key_Escape) << none << Pressed::Nothing;
}

// After a run with one press, a key goes to the focused element: Start begins
// a new run (counts back to 0, run timer armed), Quit ends the program, and
// anything else leaves the results standing.
void WindowTest::keysPressAFocusedButton()
{
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Pressed, pressed);
    Shown s;
    s.click(Command1);
    s.clickAt(s.centre({Label1, 4}));
    QVERIFY(s.endRun());
    QCOMPARE(s.presses(), 1);
    s.widget(focus)->setFocus();
    QCOMPARE(QApplication::focusWidget(), s.widget(focus));
    auto press = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers); };

    if (pressed == Pressed::Quit) {
        QTimer::singleShot(0, s.window, press);
        QCOMPARE(execUntilEnd(), 0);
        QVERIFY(s.program.form().ended());
        QVERIFY(!s.window->isVisible());
        return;
    }
    press();
    QCoreApplication::processEvents();
    QVERIFY(!s.program.form().ended());
    QVERIFY(s.window->isVisible());
    if (pressed == Pressed::Start) {
        QCOMPARE(s.presses(), 0);
        QVERIFY(s.timer(Timer1)->isActive());
        QVERIFY(s.widget({Label1, 4})->isVisible() && !s.widget(Label3)->isVisible());
        QCOMPARE(QApplication::focusWidget(), s.widget(Command1));
    } else {
        QCOMPARE(s.presses(), 1);
        QVERIFY(!s.timer(Timer1)->isActive());
        QVERIFY(s.widget(Label3)->isVisible() && !s.widget({Label1, 4})->isVisible());
    }
    auto *start = qobject_cast<QPushButton *>(s.widget(Command1));
    auto *quit = qobject_cast<QPushButton *>(s.widget(Command2));
    QVERIFY(!start->isDefault() && !start->autoDefault() && !quit->isDefault() && !quit->autoDefault());
}

// A held key repeats its press events; the button is pressed by the first.
void WindowTest::heldEnterPressesOnce()
{
    Shown s;
    auto *start = qobject_cast<QPushButton *>(s.widget(Command1));
    start->setFocus();
    QSignalSpy clicks(start, &QAbstractButton::clicked);
    for (bool repeat : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QApplication::sendEvent(start, &press);
        QCOMPARE(clicks.count(), 1);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(start, &release);
    QCOMPARE(clicks.count(), 1);
}

void WindowTest::doubleClickIsOnePress()
{
    Shown s;
    s.click(Command1);
    QTest::mouseDClick(s.window->windowHandle(), Qt::LeftButton, {}, s.centre({Label1, 6}));
    QCOMPARE(s.presses(), 1);
    QCOMPARE(s.text(Text3), QStringLiteral("6"));
}

void WindowTest::quickTaps_data()
{
    // Tapped in turn, quickly, after a tap on Start: a key by its digit, Start
    // as -1, the text box before the pair (Text4) as -2.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("presses");      // counted in the run
    QTest::addColumn<QString>("answer");   // in the answer box afterwards
    QTest::addRow("on two keys") << QList<int>{6, 3} << 2 << "3";
    QTest::addRow("twice on one key: a double tap, one press") << QList<int>{6, 6} << 1 << "6";
    QTest::addRow("on key A, key B and key A again: three presses") << QList<int>{6, 3, 6} << 3 << "6";
    QTest::addRow("three times on one key: a double tap, then a press") << QList<int>{6, 6, 6} << 2 << "6";
    // Start begins a new run, whose count has the press after it only.
    QTest::addRow("on a key, Start and the key again: a press in the new run") << QList<int>{6, -1, 6} << 1 << "6";
    QTest::addRow("on a key, a text box and the key again: two presses") << QList<int>{6, -2, 6} << 2 << "6";
}

// A finger taps without moving a pointer in between, so Qt takes a tap that
// follows another within the double-click time for a double click wherever
// it lands. Only a second tap on the same key as the tap just before is one:
// a quick tap on Start and then a key, or on one key and then the next,
// presses each.
void WindowTest::quickTaps()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, presses);
    QFETCH(QString, answer);
    static QPointingDevice *const finger = QTest::createTouchDevice();
    Shown s;
    QWindow *w = s.window->windowHandle();
    const auto tap = [&](QPoint p) {
        QTest::touchEvent(w, finger).press(0, p, w);
        QTest::touchEvent(w, finger).release(0, p, w);
    };
    tap(s.centre(Command1));
    for (int key : keys)
        tap(s.centre(key == -1 ? Ctl(Command1) : key == -2 ? Ctl(Text4) : Ctl(Label1, key)));
    QCOMPARE(s.presses(), presses);
    QCOMPARE(s.text(Text3), answer);
}

void WindowTest::doubleClickElsewhereParts_data()
{
    // What the middle tap lands on: an element, or the form itself at a point
    // where it shows no element (-1); -2 for no middle tap.
    QTest::addColumn<int>("between");
    QTest::addColumn<int>("presses");     // counted in the run
    QTest::addColumn<QString>("answer");  // in the answer box afterwards
    QTest::addRow("nothing: a double click on the key, one press") << -2 << 1 << "6";
    QTest::addRow("Start: a press in the new run") << int(Command1) << 1 << "6";
    QTest::addRow("a text box: two presses") << int(Text4) << 2 << "6";
    QTest::addRow("the form: two presses") << -1 << 2 << "6";
}

// Qt may deliver a tap on a touch screen that follows another within the
// double-click time as a double click alone: the element gets
// MouseButtonDblClick and the release, no MouseButtonPress. Such a tap
// between two quick taps on one key still parts them into two presses. The
// events are sent as Qt delivers them, with their own time stamps, so that
// the taps are quick however slowly the machine runs.
void WindowTest::doubleClickElsewhereParts()
{
    QFETCH(int, between);
    QFETCH(int, presses);
    QFETCH(QString, answer);
    static QPointingDevice *const finger = QTest::createTouchDevice();
    Shown s;
    s.click(Command1);
    const ulong step = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) / 5;
    ulong at = 100000;
    const auto tap = [&](QWidget *w, QPoint p, QEvent::Type first) {
        at += step;
        for (const QEvent::Type type : {first, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier, finger);
            event.setTimestamp(at);
            QApplication::sendEvent(w, &event);
        }
    };
    QWidget *key = s.widget({Label1, 6});
    const QPoint formPoint(16, 24);
    QVERIFY(!s.window->childAt(formPoint));
    tap(key, key->rect().center(), QEvent::MouseButtonPress);
    if (between == -1)
        tap(s.window, formPoint, QEvent::MouseButtonDblClick);
    else if (between >= 0)
        tap(s.widget(Ctl(between)), s.widget(Ctl(between))->rect().center(), QEvent::MouseButtonDblClick);
    tap(key, key->rect().center(), QEvent::MouseButtonPress);
    QCOMPARE(s.presses(), presses);
    QCOMPARE(s.text(Text3), answer);
    QVERIFY(s.timer(Timer1)->isActive());
}

void WindowTest::pressReleasedOffItsElementIsNoClick_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<QString>("answer");  // in the answer box afterwards
    QTest::addColumn<int>("presses");     // counted in this run
    // Window pixels: key 4 spans 176..216 x 288..328, key 5 starts at x 224;
    // Start spans 368..456 x 320..360, Quit 368..456 x 384..424.
    const QPoint key4(196, 308), key5(244, 308), start(412, 340), quit(412, 404);
    QTest::addRow("released on the same key, off its middle") << key4 << QPoint(214, 326) << "4" << 2;
    QTest::addRow("released on the next key") << key4 << key5 << "" << 1;
    QTest::addRow("pressed on the next key, released on this one") << key5 << key4 << "" << 1;
    QTest::addRow("released in the gap between two keys") << key4 << QPoint(220, 308) << "" << 1;
    QTest::addRow("released on a result box") << key4 << QPoint(88, 348) << "" << 1;
    QTest::addRow("released outside the window") << key4 << QPoint(520, 308) << "" << 1;
    // The buttons too: a new run would count no press, Quit would end.
    QTest::addRow("Start pressed, released beside it") << start << QPoint(412, 372) << "" << 1;
    QTest::addRow("Quit pressed, released beside it") << quit << QPoint(340, 404) << "" << 1;
}

// A click is a press and a release on the same element: a hand sliding off
// a key, on to the next or off the keypad, answers nothing, and one sliding
// off a button presses nothing. The events go to the window, as a user's do,
// and Qt routes them from there. The run has one answered press behind it.
void WindowTest::pressReleasedOffItsElementIsNoClick()
{
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(QString, answer);
    QFETCH(int, presses);
    Shown s;
    s.click(Command1);
    s.clickAt(s.centre({Label1, 6}));
    QTRY_COMPARE_WITH_TIMEOUT(s.program.state().Position, 1, 1000);
    QWindow *window = s.window->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, pressAt);
    QTest::mouseMove(window, releaseAt);
    QTest::mouseRelease(window, Qt::LeftButton, {}, releaseAt);
    QVERIFY2(!s.program.form().ended(), "the program ended");
    QCOMPARE(s.presses(), presses);
    QCOMPARE(s.text(Text3), answer);
}

void WindowTest::hiddenKeyGetsNoClick()
{
    Shown s;
    s.click(Command1);
    s.clickAt(s.centre({Label1, 8}));
    QCOMPARE(s.presses(), 1);
    QVERIFY(s.endRun());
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
        QVERIFY(s.endRun());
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
    QCOMPARE(execUntilEnd(), 0);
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
