#include "enterpress.h"

#include <QAbstractButton>
#include <QKeyEvent>

EnterPresses::EnterPresses(QAbstractButton *button) : QObject(button), button_(button)
{
    button->installEventFilter(this);
}

bool EnterPresses::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Only the plain key presses (Enter carries the keypad's modifier); a
    // combination is left alone.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (!key->isAutoRepeat())
        button_->click();
    return true;
}
