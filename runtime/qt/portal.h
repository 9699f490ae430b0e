#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <optional>

class QDBusPendingCallWatcher;

// The desktop's settings as the XDG desktop portal gives them to every
// application (org.freedesktop.portal.Settings on the session bus), where a
// desktop sets neither XCURSOR_SIZE nor X resources, as a GNOME Wayland
// session does not. Nothing here waits for the portal: where it is not
// running yet, the bus starts it when it is first asked, which may take more
// than a second, and the window shows meanwhile.
class PortalSettings final : public QObject {
    Q_OBJECT
public:
    // The one instance, listening for changes from its first use on.
    static PortalSettings *instance();

    // org.gnome.desktop.interface cursor-size as the portal last told it:
    // none until it has answered, and none without a session bus, a portal
    // or the setting.
    std::optional<int> pointerSize() const { return pointerSize_; }

    // Asks the portal for its settings anew, without waiting for the answer.
    void ask();

signals:
    // The pointer size changed: in the portal's answer, or announced by the
    // portal while the program runs.
    void pointerSizeChanged();
    // The portal answered ask(), or the asking failed.
    void answered();

private slots:
    // SettingChanged(namespace, key, value)
    void settingChanged(const QDBusMessage &message);

private:
    PortalSettings();
    void readAnswer(QDBusPendingCallWatcher *call, unsigned changesWhenAsked);
    void take(std::optional<int> size);

    QDBusConnection bus_;
    bool connected_ = false;
    std::optional<int> pointerSize_;
    // Changes announced so far: an answer asked for before the latest of them
    // may hold the value from before it.
    unsigned changes_ = 0;
};
