#pragma once

#include <QObject>

class QAbstractButton;

// Makes Enter and Return press a focused button just as a click does, as
// Space already does, without making it a default button: the keys press only
// the button that has the focus, and only once while held down.
class EnterPresses final : public QObject {
public:
    // Watches `button`, whose child it becomes.
    explicit EnterPresses(QAbstractButton *button);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *button_;
};
