#include "clicklabel.h"

#include "runtime/doubleclick.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextLayout>

// Qt judges a double click by the time since the last press anywhere, and
// where nothing moves a pointer in between, as with taps on a touch screen,
// by that time alone: a quick tap on a key after a tap on another element
// would arrive as a double click, and the next tap on that key as a single
// one. So the label judges for itself, whatever kind of event Qt delivers.
ClickLabel::ClickLabel(const QString &text, QWidget *parent, DoubleClicks &judge, int key)
    : QLabel(text, parent), judge_(judge), key_(key)
{
}

void ClickLabel::press(QMouseEvent *event)
{
    const bool second = judge_.isSecond(key_, event->timestamp(),
                                        std::uint64_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    pressed_ = !second && event->button() == Qt::LeftButton;
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    press(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

void ClickLabel::setLinePitch(int pixels)
{
    linePitch_ = pixels;
    update();
}

// Lays the text out as QLabel does (word wrap at the label's width, its
// alignment) but places each line at the pitch asked for; what lies below
// the label is cut off with the rest of its painting.
void ClickLabel::paintEvent(QPaintEvent *event)
{
    if (linePitch_ <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    QTextLayout layout(text(), font(), this);
    layout.setTextOption(option);
    const QRect area = contentsRect();
    const qreal ascent = QFontMetricsF(font(), this).ascent();
    layout.beginLayout();
    for (qreal baseline = ascent;; baseline += linePitch_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        line.setPosition({0, baseline - line.ascent()});
    }
    layout.endLayout();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, area.topLeft());
}
