#include "qtprogram.h"

#include "identity.h"
#include "window/form1.h"
#include "window/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

void setIdentity(QApplication &app)
{
    app.setApplicationName(QStringLiteral("ロマチカ"));
    app.setApplicationVersion(QStringLiteral("1.00"));
    app.setDesktopFileName(desktopFileName(QStringLiteral("com.example.quelbrin.romachika"), QStringLiteral("ロマチカ")));
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The program speaks Japanese whatever the desktop's language, so the file
    // is named, not looked up by the system's locale.
    installQtTranslation(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void setLook([[maybe_unused]] QApplication &app)
{
#ifdef Q_OS_WIN
    // The form's colours are those of Windows' standard controls: text boxes
    // opaque in their own colour or the window colour, each in a frame. On
    // Windows 11, Qt 6.7 and later choose a style of their own, whose white
    // boxes are translucent (light grey on this form's grey) and whose grey
    // boxes show no frame. windowsvista is the style Qt chooses on Windows 10,
    // and on 11 before 6.7.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("windowsvista")))
        app.setStyle(style);
#endif
}

bool installQtTranslation(QCoreApplication &app, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    // An exact path: load() given a bare name would fall back to other files.
    const QString file = QDir(folder).filePath(QStringLiteral("qtbase_ja.qm"));
    if (!QFileInfo(file).isFile() || !translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void Program::show()
{
    // Qt makes an X11 window's class of the application name, and desktops
    // read the class as Latin-1.
    setWindowClass(form_.window(), "romachika");
    form_.show();
}

Program::Program()
    : form_(Form1::description()), drill_(state_, form_, random_)
{
    bindEvents(form_, drill_);
}

// Ends the process with `status` at once, skipping the toolkit's teardown,
// on platforms where that teardown may hang; elsewhere it returns.
static void endWhereTeardownMayHang(int status)
{
    // Qt's Wayland client (6.4 and 6.8 alike) can hang for ever while it
    // closes its connection: when it stops its event thread just after the
    // main thread asked that thread to read, the read the main thread
    // prepared is never cancelled, and the thread that reads frame callbacks
    // waits on it. By now the window is gone and the program has nothing left
    // to write, so on Wayland it ends here, as the compositor sees any client
    // end, rather than leave a process behind that the user cannot see.
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

int runProgram(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setIdentity(app);
    setLook(app);
    Program program;
    program.show();
    const int status = app.exec();
    endWhereTeardownMayHang(status);
    return status;
}
