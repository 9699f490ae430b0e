#pragma once

#include <QLabel>

class DoubleClicks;

// A label that reports single left clicks. A second press on it within the
// double-click time is a double click, not a click (`judge`, which the
// labels of one window share, tells them apart); the click after that is one
// again.
class ClickLabel final : public QLabel {
    Q_OBJECT
public:
    // `key` tells this label from the others `judge` sees.
    ClickLabel(const QString &text, QWidget *parent, DoubleClicks &judge, int key);

    // Wrapped lines `pixels` apart, baseline to baseline, the first at the
    // font's ascent below the top; 0 (the default) spaces them as the font
    // does.
    void setLinePitch(int pixels);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void press(QMouseEvent *event);

    DoubleClicks &judge_;
    const int key_;
    bool pressed_ = false;
    int linePitch_ = 0;
};
