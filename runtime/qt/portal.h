#pragma once

#include <QDBusMessage>
#include <QObject>
#include <optional>

// The desktop's settings as the XDG desktop portal gives them to every
// application (org.freedesktop.portal.Settings on the session bus), where a
// desktop sets neither XCURSOR_SIZE nor X resources, as a GNOME Wayland
// session does not.
class PortalSettings final : public QObject {
    Q_OBJECT
public:
    // The one instance, listening for changes from its first use on.
    static PortalSettings *instance();

    // org.gnome.desktop.interface cursor-size, asked anew on each call;
    // none without a session bus, a portal or the setting.
    std::optional<int> pointerSize() const;

signals:
    void pointerSizeChanged();

private slots:
    // SettingChanged(namespace, key, value)
    void settingChanged(const QDBusMessage &message);

private:
    PortalSettings();
    bool connected_ = false;
};
