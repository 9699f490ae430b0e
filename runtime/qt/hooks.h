#pragma once

#include <QEvent>
#include <QMargins>
#include <QObject>
#include <functional>

class QWindow;

// Runs `action` whenever `watched` receives an event of `type`, before the
// object's own handling, which goes on as usual. It lives as long as
// `watched`, whose child it is.
class EventHook final : public QObject {
public:
    EventHook(QObject *watched, QEvent::Type type, std::function<void()> action);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

// Calls `place` with the window's frame whenever the window shows or moves
// with a frame other than the one it was last placed with, until it shows or
// moves with that frame again. A frame the platform knew before the window
// showed ends the watch at once; where it knew none, the watch lasts until
// the window has one.
class FrameWatch final : public QObject {
public:
    FrameWatch(QWindow *window, QMargins placedWith, std::function<void(QMargins)> place);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow *window_;
    QMargins placedWith_;
    std::function<void(QMargins)> place_;
};
