#pragma once

#include <QLabel>

#include <optional>

// A label that reports single left clicks. A second press on it within the
// double-click time is a double click, not a click; the click after that is
// one again.
class ClickLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
    void press(QMouseEvent *event);

    std::optional<quint64> lastPressAt_;  // the time stamp of its latest press
    bool lastWasSecond_ = false;          // that press was a double click's second
};
