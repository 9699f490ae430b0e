#include "elements.h"

#include "clicklabel.h"
#include "colours.h"
#include "enterpress.h"
#include "faces.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

QRect pixelRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

Qt::Alignment labelAlignment(Align align)
{
    return (align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

Qt::Alignment boxAlignment(Align align)
{
    return (align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

std::vector<QObject *> buildElement(int element, const ElementDesc &row, QWidget *parent, const QStringList &families,
                                    DoubleClicks &judge, const std::function<void(int index)> &clicked)
{
    const QString name = QString::fromUtf8(row.name);
    auto place = [&](QWidget *w, int left, int top, int width) {
        w->setGeometry(pixelRect(left, top, width, row.height));
        w->setFont(fontFor(families, row.font));
        w->setVisible(row.visible);
    };

    switch (row.kind) {
    case Kind::Label: {
        auto makeLabel = [&](const char *caption, int left, int top, int width, int index, const char *spokenName) {
            auto *label = new ClickLabel(QString::fromUtf8(caption), parent, judge, element << 8 | (index & 0xFF));
            label->setObjectName(index < 0 ? name : name + u'(' + QString::number(index) + u')');
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(labelAlignment(row.align));
            label->setAutoFillBackground(true);
            // A label without a face colour of its own shows the platform's
            // (QtForm follows the desktop's), not the form's that it would
            // inherit.
            setColours(label, row);
            place(label, left, top, width);
            if (row.font.lineTwips > 0)
                label->setLinePitch(twipsToPixels(row.font.lineTwips));
            // A hidden label is decided on when its text is set: its font may
            // not be needed for a long while.
            if (row.visible)
                mergeFontsAsNeeded(label, label->text());
            // A screen reader speaks a label's caption, so that a changing
            // caption is read as it stands; the row's name says what it is.
            if (spokenName)
                label->setAccessibleName(QString::fromUtf8(spokenName));
            label->setAccessibleDescription(QString::fromUtf8(row.accessibleName));
            QObject::connect(label, &ClickLabel::clicked, label, [clicked, index] { clicked(index); });
            return label;
        };
        if (row.members.empty())
            return {makeLabel(row.text, row.left, row.top, row.width, -1, nullptr)};
        int size = 0;
        for (const MemberDesc &m : row.members)
            size = std::max(size, m.index + 1);
        std::vector<QObject *> labels(size, nullptr);
        for (const MemberDesc &m : row.members)
            labels[m.index] = makeLabel(m.caption, m.left, m.top, m.width, m.index, m.accessibleName);
        return labels;
    }
    case Kind::TextBox: {
        auto *box = new QLineEdit(QString::fromUtf8(row.text), parent);
        box->setObjectName(name);
        box->setAlignment(boxAlignment(row.align));
        setColours(box, row);
        place(box, row.left, row.top, row.width);
        box->setAccessibleName(QString::fromUtf8(row.accessibleName));
        return {box};
    }
    case Kind::Button: {
        auto *button = new QPushButton(QString::fromUtf8(row.text), parent);
        button->setObjectName(name);
        button->setAutoDefault(false);
        button->setDefault(false);
        new EnterPresses(button);
        // A child inherits the window's own pointer picture unless it sets one;
        // buttons keep the standard arrow.
        button->setCursor(Qt::ArrowCursor);
        place(button, row.left, row.top, row.width);
        mergeFontsAsNeeded(button, button->text());
        button->setAccessibleName(QString::fromUtf8(row.accessibleName));
        QObject::connect(button, &QPushButton::clicked, button, [clicked] { clicked(-1); });
        return {button};
    }
    case Kind::Timer: {
        auto *timer = new QTimer(parent);
        timer->setObjectName(name);
        timer->setSingleShot(true);
        // Coarse timers may fire up to 5% early; a run must never end early.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(row.interval);
        QObject::connect(timer, &QTimer::timeout, timer, [clicked] { clicked(-1); });
        return {timer};
    }
    }
    return {};
}
