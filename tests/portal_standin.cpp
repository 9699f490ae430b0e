// A stand-in for the XDG desktop portal's settings on a private session bus,
// steered from its standard input, one command a line:
//   size N     org.gnome.desktop.interface cursor-size is N
//   none       the portal has no such setting (Read answers NotFound)
//   change N   the size becomes N, announced with SettingChanged
//   delay MS   Read answers MS milliseconds after the question, as a portal
//              that the bus has to start first does (0: at once)
//   hold       Read answers only when told "release"
//   release    sends the answers held back, and answers at once again
// It prints "ready" once it owns the portal's name, "ok" after each command,
// "asked" when a Read comes, and "answering" just before it sends each
// answer to Read. The answer holds the value as it was when the Read came.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <utility>
#include <optional>
#include <unistd.h>

class Settings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::optional<int> size;
    int delayMs = 0;
    bool holding = false;
    QList<QDBusMessage> held;

public slots:
    // As the portal of Debian 12 answers it: the value in a variant in a variant.
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message)
    {
        const bool known = group == QLatin1String("org.gnome.desktop.interface")
                           && key == QLatin1String("cursor-size") && size;
        const QDBusMessage answer = known
            ? message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*size)))))
            : message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                       QStringLiteral("Requested setting not found"));
        message.setDelayedReply(true);
        std::printf("asked\n");
        std::fflush(stdout);
        if (holding)
            held.push_back(answer);
        else
            QTimer::singleShot(delayMs, this, [answer] { send(answer); });
        return {};
    }

public:
    static void send(const QDBusMessage &answer)
    {
        std::printf("answering\n");
        std::fflush(stdout);
        QDBusConnection::sessionBus().send(answer);
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Settings settings;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "portal_standin: cannot take the portal's name on the bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        int n = 0;
        if (std::sscanf(line, "size %d", &n) == 1) {
            settings.size = n;
        } else if (std::sscanf(line, "change %d", &n) == 1) {
            settings.size = n;
            emit settings.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("cursor-size"),
                                         QDBusVariant(n));
        } else if (std::sscanf(line, "delay %d", &n) == 1) {
            settings.delayMs = n;
        } else if (std::strncmp(line, "hold", 4) == 0) {
            settings.holding = true;
        } else if (std::strncmp(line, "release", 7) == 0) {
            settings.holding = false;
            for (const QDBusMessage &answer : std::exchange(settings.held, {}))
                Settings::send(answer);
        } else {
            settings.size.reset();
        }
        std::printf("ok\n");
        std::fflush(stdout);
    });
    return app.exec();
}

#include "portal_standin.moc"
