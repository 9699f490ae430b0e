#include "portal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("cursor-size");

// The session's bus: where DBUS_SESSION_BUS_ADDRESS names it, else where a
// systemd user session keeps it, $XDG_RUNTIME_DIR/bus (the D-Bus library
// looks there too). Without either, none: the library would start a bus of
// its own on X11 (dbus-launch).
QDBusConnection sessionBus()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
        || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return QDBusConnection::sessionBus();
    return QDBusConnection(QString());
}

// Read answers with the value in a variant, older portals with that variant
// in another one.
std::optional<int> sizeFrom(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const int size = value.toInt(&ok);
    if (!ok || size < 1 || size > 256)
        return std::nullopt;
    return size;
}

} // namespace

PortalSettings *PortalSettings::instance()
{
    static PortalSettings *settings = new PortalSettings;
    return settings;
}

PortalSettings::PortalSettings()
    : QObject(QCoreApplication::instance()), bus_(sessionBus())
{
    connected_ = bus_.isConnected()
        && bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QDBusMessage)));
}

void PortalSettings::ask()
{
    if (!connected_) {
        emit answered();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // The bus's own time limit holds: a portal that the bus has to start
    // first still gets its answer in.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked = changes_](QDBusPendingCallWatcher *done) { readAnswer(done, asked); });
}

void PortalSettings::readAnswer(QDBusPendingCallWatcher *call, unsigned changesWhenAsked)
{
    call->deleteLater();
    // A change announced while the question was out is newer than the answer.
    if (changesWhenAsked == changes_) {
        const QDBusMessage reply = call->reply();
        take(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                 ? sizeFrom(reply.arguments().constFirst())
                 : std::nullopt);
    }
    emit answered();
}

void PortalSettings::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() >= 3 && arguments[0].toString() == kGroup && arguments[1].toString() == kKey) {
        ++changes_;
        take(sizeFrom(arguments[2]));
    }
}

void PortalSettings::take(std::optional<int> size)
{
    if (size == pointerSize_)
        return;
    pointerSize_ = size;
    emit pointerSizeChanged();
}
