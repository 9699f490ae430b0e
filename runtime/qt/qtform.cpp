#include "qtform.h"

#include "clicklabel.h"
#include "colours.h"
#include "elements.h"
#include "faces.h"
#include "hooks.h"
#include "pointer.h"
#include "showing.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>

QtForm::QtForm(const FormDesc &desc)
    : desc_(desc), families_(fontFamilies(desc.face)), window_(std::make_unique<QWidget>()),
      objects_(desc.elements.size()), handlers_(desc.elements.size())
{
    QWidget *w = window_.get();
    w->setObjectName(QString::fromUtf8(desc.name));
    w->setWindowTitle(QString::fromUtf8(desc.caption));
    w->setAutoFillBackground(true);
    setColour(w, QPalette::Window, toQColor(desc.back));
    setFormPointer(w, desc);
    w->resize(twipsToPixels(desc.clientWidth), twipsToPixels(desc.clientHeight));
    w->move(twipsToPixels(desc.left), twipsToPixels(desc.top));

    // A text box lays its (empty) text out as it is made, first in the
    // application's font, then in the one it inherits, loading a font engine
    // for each: the application's default font costs Qt a search for
    // stand-ins and two engines, and nothing in the window draws with it.
    // Made while both are the first text box's font, every box is laid out
    // in a font the window draws in anyway. Each element then gets its own
    // font, which leaves nothing of the font it was made with; the
    // application's font is put back as it was.
    const auto firstBox = std::ranges::find(desc.elements, Kind::TextBox, &ElementDesc::kind);
    const QFont applicationFont = QGuiApplication::font();
    if (firstBox != desc.elements.end()) {
        const QFont boxFont = fontFor(families_, firstBox->font);
        QGuiApplication::setFont(boxFont);
        w->setFont(boxFont);
    }
    for (int i = 0; i < int(desc.elements.size()); ++i)
        objects_[i] = buildElement(i, desc.elements[i], w, families_, doubleClicks_,
                                   [this, i](int index) { dispatch({i, index}); });
    if (firstBox != desc.elements.end()) {
        QGuiApplication::setFont(applicationFont);
        // Set by the program once, the application's font is the program's
        // own to Qt, which then no longer takes the desktop's anew when the
        // desktop's theme changes: the program takes it, as Qt would.
        new EventHook(w, QEvent::ThemeChange,
                      [] { QGuiApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)); });
    }
    w->setFont(fontFor(families_, desc.font));

    const std::vector<int> order = focusOrder(desc);
    for (std::size_t k = 1; k < order.size(); ++k)
        QWidget::setTabOrder(widget(order[k - 1]), widget(order[k]));
    if (!order.empty())
        widget(order.front())->setFocus();
    // The keys tell a double click from their own presses; a press anywhere
    // else in the window (a button, a text box, the form itself) comes
    // between two presses on a key as on any desktop, so that they are two
    // clicks.
    std::vector<QWidget *> elsewhere{w};
    for (const auto &members : objects_) {
        for (QObject *o : members) {
            if (auto *other = qobject_cast<QWidget *>(o); other && !qobject_cast<ClickLabel *>(other))
                elsewhere.push_back(other);
        }
    }
    for (QWidget *other : elsewhere) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick})
            new EventHook(other, type, [this] { doubleClicks_.elsewhere(); });
    }
    // Closing the window ends the program just as end() does: no timer of the
    // form ticks after it, whatever the event loop still has queued.
    new EventHook(w, QEvent::Close, [this] { end(); });
    // Labels in the platform's face colour follow the desktop when its
    // palette changes while the program runs (their text follows by itself).
    followDesktopFaces();
    new EventHook(w, QEvent::ApplicationPaletteChange, [this] { followDesktopFaces(); });
}

void QtForm::followDesktopFaces()
{
    const QColor face = QGuiApplication::palette().color(QPalette::Window);
    for (int e = 0; e < int(desc_.elements.size()); ++e) {
        if (desc_.elements[e].kind != Kind::Label || desc_.elements[e].back)
            continue;
        for (QObject *o : objects_[e]) {
            if (o)
                setColour(static_cast<QWidget *>(o), QPalette::Window, face);
        }
    }
}

QtForm::~QtForm() = default;

QObject *QtForm::object(Ctl element) const
{
    const auto &members = objects_.at(element.element);
    return members.at(element.index < 0 ? 0 : element.index);
}

QWidget *QtForm::widget(Ctl element) const
{
    return qobject_cast<QWidget *>(object(element));
}

QTimer *QtForm::timer(Ctl element) const
{
    return qobject_cast<QTimer *>(object(element));
}

void QtForm::show()
{
    showFitted(window_.get(), {twipsToPixels(desc_.left), twipsToPixels(desc_.top)});
    followScreens(window_.get(), desc_);
}

void QtForm::setText(Ctl element, const std::string &utf8)
{
    const QString text = QString::fromStdString(utf8);
    QObject *o = object(element);
    if (auto *box = qobject_cast<QLineEdit *>(o))
        box->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(o))
        label->setText(text);
    else if (auto *button = qobject_cast<QPushButton *>(o))
        button->setText(text);
    // A text box keeps merging fonts, for whatever a user types into it.
    if (!qobject_cast<QLineEdit *>(o))
        mergeFontsAsNeeded(static_cast<QWidget *>(o), text);
}

std::string QtForm::text(Ctl element) const
{
    QObject *o = object(element);
    if (auto *box = qobject_cast<QLineEdit *>(o))
        return box->text().toStdString();
    if (auto *label = qobject_cast<QLabel *>(o))
        return label->text().toStdString();
    if (auto *button = qobject_cast<QPushButton *>(o))
        return button->text().toStdString();
    return {};
}

void QtForm::setBackColor(Ctl element, Bgr colour)
{
    setBack(widget(element), colour, !desc_.elements[element.element].fore);
}

void QtForm::setVisible(Ctl element, bool visible)
{
    widget(element)->setVisible(visible);
}

void QtForm::armTimer(Ctl element, int ms)
{
    timer(element)->start(ms);
}

void QtForm::disarmTimer(Ctl element)
{
    timer(element)->stop();
}

void QtForm::bind(Ctl element, Handler handler)
{
    handlers_.at(element.element) = std::move(handler);
}

void QtForm::dispatch(Ctl element)
{
    if (ended_)
        return;
    if (const Handler &handler = handlers_[element.element])
        handler(element.index);
}

void QtForm::end()
{
    // A timer already due in the same pass of the event loop must not tick
    // after this: stop them all and run no handler from here on.
    ended_ = true;
    for (const auto &members : objects_) {
        for (QObject *o : members) {
            if (auto *t = qobject_cast<QTimer *>(o))
                t->stop();
        }
    }
    window_->hide();
    QCoreApplication::exit(0);
}
