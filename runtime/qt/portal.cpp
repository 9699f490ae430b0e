#include "portal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("cursor-size");
// A portal that is not running yet is started by the bus; one that does not
// answer within this time leaves the pointer as it is.
constexpr int kTimeoutMs = 1000;

// Only where the session has a bus: without an address, the D-Bus library
// would start one of its own on X11 (dbus-launch).
bool sessionBusExpected()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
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
    : QObject(QCoreApplication::instance())
{
    if (!sessionBusExpected())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    connected_ = bus.isConnected()
        && bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QDBusMessage)));
}

std::optional<int> PortalSettings::pointerSize() const
{
    if (!connected_)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return sizeFrom(reply.arguments().constFirst());
}

void PortalSettings::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() >= 2 && arguments[0].toString() == kGroup && arguments[1].toString() == kKey)
        emit pointerSizeChanged();
}
