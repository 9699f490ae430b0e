// The pointer size a GNOME Wayland session gives only through the XDG desktop
// portal: read from a stand-in portal on a private session bus, with
// XCURSOR_SIZE still first; taken when it comes late, the window showing
// without waiting for it; followed when it changes while the window is open.
// The bus is where DBUS_SESSION_BUS_ADDRESS names it, or, with
// PORTAL_TEST_BUS=runtime-dir (as CTest's tst_portal_runtime_bus runs it),
// only at $XDG_RUNTIME_DIR/bus, as a systemd user session has it.
#include "runtime/qt/pointersize.h"
#include "runtime/qt/portal.h"
#include "runtime/qt/qtprogram.h"

#include <QCursor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class PortalTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pointerSize_data();
    void pointerSize();
    void windowShowsBeforeALateAnswer();
    void windowFollowsAChange();
    void aChangeWinsOverAnOlderAnswer();
    void withoutAPortal();

private:
    // Sends a command to the stand-in and waits for its "ok".
    bool tell(const QByteArray &command);
    // Reads what the stand-in has printed so far, counting its answers.
    void drain();
    // Counts a line the stand-in printed: a question or an answer.
    void count(const QByteArray &line);
    // Asks the portal as the program does and waits for the answer.
    bool askAndWait();

    QTemporaryDir dir_;
    QProcess bus_;
    QProcess portal_;
    QByteArray savedXcursorSize_;
    int asked_ = 0;
    int answers_ = 0;
};

void PortalTest::initTestCase()
{
    savedXcursorSize_ = qgetenv("XCURSOR_SIZE");
    qunsetenv("XCURSOR_SIZE");
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QFAIL("dbus-daemon is not installed (Debian package dbus; scripts/install-deps installs it)");
    const bool atRuntimeDir = qgetenv("PORTAL_TEST_BUS") == "runtime-dir";
    // A bus of its own that starts no service: the only portal on it is the
    // stand-in, whatever portals the machine has installed.
    QVERIFY(dir_.isValid());
    const QByteArray listen = atRuntimeDir ? "unix:path=" + QFile::encodeName(dir_.filePath(QStringLiteral("bus")))
                                           : "unix:dir=" + QFile::encodeName(dir_.path());
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>" + listen + "</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    bus_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
    QVERIFY2(bus_.waitForReadyRead(10000), "dbus-daemon printed no address");
    const QByteArray address = bus_.readLine().trimmed();
    QVERIFY(!address.isEmpty());

    QProcessEnvironment portalEnvironment = QProcessEnvironment::systemEnvironment();
    portalEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    portal_.setProcessEnvironment(portalEnvironment);
    if (atRuntimeDir) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal_.start(QStringLiteral(PORTAL_STANDIN), {});
    QVERIFY2(portal_.waitForReadyRead(10000) && portal_.readLine().trimmed() == "ready",
             "the stand-in portal did not start");
}

void PortalTest::cleanupTestCase()
{
    portal_.closeWriteChannel();
    portal_.waitForFinished(5000);
    bus_.terminate();
    bus_.waitForFinished(5000);
    if (!savedXcursorSize_.isEmpty())
        qputenv("XCURSOR_SIZE", savedXcursorSize_);
}

void PortalTest::init()
{
    if (portal_.state() == QProcess::Running)
        QVERIFY(tell("release") && tell("delay 0"));
}

bool PortalTest::tell(const QByteArray &command)
{
    portal_.write(command + '\n');
    for (;;) {
        while (!portal_.canReadLine()) {
            if (!portal_.waitForReadyRead(5000))
                return false;
        }
        const QByteArray line = portal_.readLine().trimmed();
        if (line == "ok")
            return true;
        count(line);
    }
}

void PortalTest::count(const QByteArray &line)
{
    asked_ += line == "asked";
    answers_ += line == "answering";
}

void PortalTest::drain()
{
    portal_.waitForReadyRead(0);
    while (portal_.canReadLine())
        count(portal_.readLine().trimmed());
}

bool PortalTest::askAndWait()
{
    QSignalSpy answered(PortalSettings::instance(), &PortalSettings::answered);
    PortalSettings::instance()->ask();
    return answered.count() > 0 || answered.wait(5000);
}

void PortalTest::pointerSize_data()
{
    QTest::addColumn<QByteArray>("portal");
    QTest::addColumn<QByteArray>("xcursorSize");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<qreal>("expected");
    QTest::newRow("portal 48") << QByteArray("size 48") << QByteArray() << 1.0 << 48.0;
    QTest::newRow("portal 24") << QByteArray("size 24") << QByteArray() << 1.0 << 24.0;
    // The portal's size is logical, as GNOME's setting is.
    QTest::newRow("portal 48, screen of scale 2") << QByteArray("size 48") << QByteArray() << 2.0 << 48.0;
    QTest::newRow("XCURSOR_SIZE first") << QByteArray("size 48") << QByteArray("40") << 1.0 << 40.0;
    QTest::newRow("portal without the setting") << QByteArray("none") << QByteArray() << 1.0 << 32.0;
    QTest::newRow("portal size 0") << QByteArray("size 0") << QByteArray() << 1.0 << 32.0;
    QTest::newRow("portal size 300") << QByteArray("size 300") << QByteArray() << 1.0 << 32.0;
}

void PortalTest::pointerSize()
{
    QFETCH(QByteArray, portal);
    QFETCH(QByteArray, xcursorSize);
    QFETCH(qreal, dpr);
    QFETCH(qreal, expected);
    QVERIFY(tell(portal));
    QVERIFY2(askAndWait(), "the portal did not answer");
    if (!xcursorSize.isEmpty())
        qputenv("XCURSOR_SIZE", xcursorSize);
    const qreal size = desktopPointerSize(dpr);
    qunsetenv("XCURSOR_SIZE");
    QCOMPARE(size, expected);
}

// A portal that is not running yet is started by the bus when the program
// first asks, and answers a second or more later. The window shows at once,
// with the hand at the size known without the portal (32), and is drawn anew
// at the portal's size (48: 48 x 46 for the 144 x 139 picture) when the answer
// comes.
void PortalTest::windowShowsBeforeALateAnswer()
{
    // The program starts from no size of the portal's.
    QVERIFY(tell("none"));
    QVERIFY(askAndWait());
    QVERIFY(tell("size 48"));
    QVERIFY(tell("delay 1500"));
    drain();
    answers_ = 0;
    Program program;
    program.show();
    QWidget *window = program.form().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The stand-in says it answers before it sends the answer: where it has
    // not said so yet, the window showed without the answer.
    drain();
    if (answers_ > 0)
        QSKIP("the window took more than 1.5 s to show, and the portal had answered by then");
    QCOMPARE(window->cursor().pixmap().size(), QSize(32, 31));
    QTRY_COMPARE_WITH_TIMEOUT(window->cursor().pixmap().size(), QSize(48, 46), 10000);
}

// The hand over the window is 48 x 46 at size 48; set to 64 while the window
// is open, it becomes 64 x 62 without a restart.
void PortalTest::windowFollowsAChange()
{
    QVERIFY(tell("size 48"));
    QVERIFY(askAndWait());
    Program program;
    program.show();
    QWidget *window = program.form().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->cursor().pixmap().size(), QSize(48, 46));
    QVERIFY(tell("change 64"));
    QTRY_COMPARE(window->cursor().pixmap().size(), QSize(64, 62));
    QVERIFY(tell("change 40"));
    QTRY_COMPARE(window->cursor().pixmap().size(), QSize(40, 39));
}

// A portal that took its answer before the size changed, and sends it after
// announcing the change: the change is the newer, and it stays.
void PortalTest::aChangeWinsOverAnOlderAnswer()
{
    QVERIFY(tell("size 48"));
    QVERIFY(askAndWait());
    QVERIFY(tell("hold"));
    drain();
    asked_ = 0;
    QSignalSpy answered(PortalSettings::instance(), &PortalSettings::answered);
    PortalSettings::instance()->ask();
    QTRY_VERIFY_WITH_TIMEOUT((drain(), asked_ == 1), 10000);
    QVERIFY(tell("change 64"));
    QTRY_COMPARE(PortalSettings::instance()->pointerSize(), std::optional<int>(64));
    QVERIFY(tell("release"));
    QVERIFY(answered.count() > 0 || answered.wait(10000));
    QCOMPARE(PortalSettings::instance()->pointerSize(), std::optional<int>(64));
}

void PortalTest::withoutAPortal()
{
    portal_.closeWriteChannel();
    QVERIFY(portal_.waitForFinished(5000));
    QVERIFY(askAndWait());
    QCOMPARE(desktopPointerSize(1), 32.0);
}

QTEST_MAIN(PortalTest)
#include "tst_portal.moc"
