/*
 * Event filters parented to what they watch: EventHook runs an action on one event type, and
 * FrameWatch re-places a window while its frame margins differ from those last placed with,
 * removing itself once they repeat.
 */
#include "hooks.h"

#include <QWindow>

EventHook::EventHook(QObject *watched, QEvent::Type type, std::function<void()> action)
    : QObject(watched), type_(type), action_(std::move(action))
{
    watched->installEventFilter(this);
}

bool EventHook::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == type_)
        action_();
    return false;
}

FrameWatch::FrameWatch(QWindow *window, QMargins placedWith, std::function<void(QMargins)> place)
    : QObject(window), window_(window), placedWith_(placedWith), place_(std::move(place))
{
    window->installEventFilter(this);
}

bool FrameWatch::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::Expose && event->type() != QEvent::Move)
        return false;
    const QMargins frame = window_->frameMargins();
    if (frame != placedWith_) {
        placedWith_ = frame;
        place_(frame);
    } else if (!frame.isNull()) {
        // Only a non-null repeat ends the watch, so a window shown before the platform knows its
        // frame keeps waiting for one.
        window_->removeEventFilter(this);
        deleteLater();
    }
    return false;
}
