#include "qtform.h"

#include "clicklabel.h"
#include "enterpress.h"
#include "runtime/placement.h"
#include "pointer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <cmath>

QColor toQColor(Bgr colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

static double relativeLuminance(const QColor &c)
{
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextOn(const QColor &back)
{
    const QColor black(0, 0, 0), white(255, 255, 255);
    return contrastRatio(black, back) >= contrastRatio(white, back) ? black : white;
}

namespace {

// The named face first, under its Japanese and its English name; where it is
// missing, the first of the stand-ins the system has. Font fallback covers any
// glyph the chosen face lacks.
QStringList fontFamilies(const char *face)
{
#ifdef Q_OS_WIN
    // MS PGothic comes with Windows' Japanese fonts. Without them: MS UI
    // Gothic (the same design) and Meiryo UI where only the face is missing,
    // then Yu Gothic UI, which every Windows 10 and 11 has.
    return {QString::fromUtf8(face), QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"),
            QStringLiteral("Meiryo UI"), QStringLiteral("Yu Gothic UI")};
#else
    // No Linux desktop has the named face: the metric-compatible IPA P Gothic
    // stands in. For each family it does not find, Qt asks
    // fontconfig for a list of stand-ins of its own, once per style: only the
    // families the system has are named, all of them where it has none.
    const QStringList wanted{QString::fromUtf8(face), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")};
    const QStringList installed = QFontDatabase::families();
    QStringList present;
    for (const QString &family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive))
            present << family;
    }
    return present.isEmpty() ? wanted : present;
#endif
}

QFont fontFor(const QStringList &families, FontDesc desc)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pointsToPixels(desc.points));
    font.setBold(desc.bold);
    return font;
}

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

void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    // A new palette costs a palette-change pass over the widget; the same
    // colour set again changes nothing on the screen. A colour that is only
    // inherited must still be set, or it would follow the desktop's palette.
    if (w->palette().isBrushSet(QPalette::Active, role) && w->palette().color(role) == colour)
        return;
    QPalette palette = w->palette();
    palette.setColor(role, colour);
    w->setPalette(palette);
}

// The roles an element's two colours take: a text box paints on Base with
// Text, a label or a button on Window with WindowText.
struct Roles {
    QPalette::ColorRole back, fore;
};

Roles rolesOf(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w))
        return {QPalette::Base, QPalette::Text};
    return {QPalette::Window, QPalette::WindowText};
}

// Sets an element's own background. An element whose text colour is the
// platform's would keep the desktop's text colour, which a dark theme makes
// light, whatever background the form gives it; so with its own background it
// takes black or white text, whichever reads better there.
void setBack(QWidget *w, Bgr colour, bool standardFore)
{
    const Roles roles = rolesOf(w);
    const QColor back = toQColor(colour);
    setColour(w, roles.back, back);
    if (standardFore)
        setColour(w, roles.fore, readableTextOn(back));
}

// Gives a new element the colours of its row; a colour the row leaves empty
// stays the platform's.
void setColours(QWidget *w, const ElementDesc &row)
{
    if (row.back)
        setBack(w, *row.back, !row.fore);
    if (row.fore)
        setColour(w, rolesOf(w).fore, toQColor(*row.fore));
}

// Font merging draws a character the element's face lacks from another font,
// at the price of a font engine of its own for each size. Where the face has
// every character of an element's text, as of the program's own texts, the
// element draws from the face alone; a text with a character the face lacks
// (or a system without the face) turns merging back on. So does a weight the
// face lacks: drawn alone, a bold made from a regular face counts as regular.
// Text boxes, where a user may type or paste anything, keep merging throughout.
bool hasWeight(const QFont &font)
{
    if (!font.bold())
        return true;
    const QString family = font.families().value(0);
    const QStringList styles = QFontDatabase::styles(family);
    return std::ranges::any_of(styles, [&](const QString &style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

void mergeFontsAsNeeded(QWidget *w, const QString &text)
{
    QFont font = w->font();
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics face(font);
    const QList<uint> characters = text.toUcs4();
    const bool covered = hasWeight(font) && std::ranges::all_of(characters, [&](uint c) { return face.inFontUcs4(c); });
    if (!covered)
        font.setStyleStrategy(QFont::PreferDefault);
    if (font.styleStrategy() != w->font().styleStrategy())
        w->setFont(font);
}

// Runs `action` whenever `watched` receives an event of `type`, before the
// object's own handling, which goes on as usual.
class EventHook final : public QObject {
public:
    EventHook(QObject *watched, QEvent::Type type, std::function<void()> action)
        : QObject(watched), type_(type), action_(std::move(action))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            action_();
        return false;
    }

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
    FrameWatch(QWindow *window, QMargins placedWith, std::function<void(QMargins)> place)
        : QObject(window), window_(window), placedWith_(placedWith), place_(std::move(place))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Expose && event->type() != QEvent::Move)
            return false;
        const QMargins frame = window_->frameMargins();
        if (frame != placedWith_) {
            placedWith_ = frame;
            place_(frame);
        } else if (!frame.isNull()) {
            window_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWindow *window_;
    QMargins placedWith_;
    std::function<void(QMargins)> place_;
};

} // namespace

QtForm::QtForm(const FormDesc &desc)
    : desc_(desc), families_(fontFamilies(desc.face)), window_(std::make_unique<QWidget>()),
      objects_(desc.elements.size()), handlers_(desc.elements.size())
{
    QWidget *w = window_.get();
    w->setObjectName(QString::fromUtf8(desc.name));
    w->setWindowTitle(QString::fromUtf8(desc.caption));
    w->setAutoFillBackground(true);
    setColour(w, QPalette::Window, toQColor(desc.back));
    applyPointer();
    w->resize(twipsToPixels(desc.clientWidth), twipsToPixels(desc.clientHeight));
    w->move(twipsToPixels(desc.left), twipsToPixels(desc.top));

    for (int i = 0; i < int(desc.elements.size()); ++i)
        build(i, desc.elements[i]);
    // Every element has a font of its own. Set before them, the window's font
    // would be the one each text box lays its text out in first.
    w->setFont(fontFor(families_, desc.font));

    std::vector<std::pair<int, QWidget *>> focusOrder;
    for (int i = 0; i < int(desc.elements.size()); ++i) {
        if (desc.elements[i].tabIndex >= 0)
            focusOrder.emplace_back(desc.elements[i].tabIndex, widget(i));
    }
    std::ranges::sort(focusOrder, {}, &std::pair<int, QWidget *>::first);
    for (std::size_t k = 1; k < focusOrder.size(); ++k)
        QWidget::setTabOrder(focusOrder[k - 1].second, focusOrder[k].second);
    if (!focusOrder.empty())
        focusOrder.front().second->setFocus();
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

void QtForm::build(int element, const ElementDesc &row)
{
    QWidget *parent = window_.get();
    const QString name = QString::fromUtf8(row.name);
    auto place = [&](QWidget *w, int left, int top, int width) {
        w->setGeometry(pixelRect(left, top, width, row.height));
        w->setFont(fontFor(families_, row.font));
        w->setVisible(row.visible);
    };

    switch (row.kind) {
    case Kind::Label: {
        auto makeLabel = [&](const char *caption, int left, int top, int width, int index, const char *spokenName) {
            auto *label = new ClickLabel(QString::fromUtf8(caption), parent, doubleClicks_, element << 8 | (index & 0xFF));
            label->setObjectName(index < 0 ? name : name + u'(' + QString::number(index) + u')');
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(labelAlignment(row.align));
            label->setAutoFillBackground(true);
            // A label without a face colour of its own shows the platform's
            // (followDesktopFaces), not the form's that it would inherit.
            setColours(label, row);
            place(label, left, top, width);
            // A hidden label is decided on when its text is set: its font may
            // not be needed for a long while.
            if (row.visible)
                mergeFontsAsNeeded(label, label->text());
            // A screen reader speaks a label's caption, so that a changing
            // caption is read as it stands; the row's name says what it is.
            if (spokenName)
                label->setAccessibleName(QString::fromUtf8(spokenName));
            label->setAccessibleDescription(QString::fromUtf8(row.accessibleName));
            QObject::connect(label, &ClickLabel::clicked, label, [this, element, index] { dispatch({element, index}); });
            return label;
        };
        if (row.members.empty()) {
            objects_[element] = {makeLabel(row.text, row.left, row.top, row.width, -1, nullptr)};
        } else {
            int size = 0;
            for (const MemberDesc &m : row.members)
                size = std::max(size, m.index + 1);
            objects_[element].assign(size, nullptr);
            for (const MemberDesc &m : row.members)
                objects_[element][m.index] = makeLabel(m.caption, m.left, m.top, m.width, m.index, m.accessibleName);
        }
        break;
    }
    case Kind::TextBox: {
        auto *box = new QLineEdit(QString::fromUtf8(row.text), parent);
        box->setObjectName(name);
        box->setAlignment(boxAlignment(row.align));
        setColours(box, row);
        place(box, row.left, row.top, row.width);
        box->setAccessibleName(QString::fromUtf8(row.accessibleName));
        objects_[element] = {box};
        break;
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
        QObject::connect(button, &QPushButton::clicked, button, [this, element] { dispatch({element}); });
        objects_[element] = {button};
        break;
    }
    case Kind::Timer: {
        auto *timer = new QTimer(parent);
        timer->setObjectName(name);
        timer->setSingleShot(true);
        // Coarse timers may fire up to 5% early; a run must never end early.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(row.interval);
        QObject::connect(timer, &QTimer::timeout, timer, [this, element] { dispatch({element}); });
        objects_[element] = {timer};
        break;
    }
    }
}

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
    // Where its described place would leave part of the window outside the
    // screen's available area, the window moves just enough to fit. Once
    // created, the window knows its frame on most platforms; an X11 window
    // manager adds its frame only as the window shows, so there the window is
    // placed again when it has its frame.
    QWidget *w = window_.get();
    w->winId();
    const QMargins frame = w->windowHandle()->frameMargins();
    fitOnScreen(frame);
    new FrameWatch(w->windowHandle(), frame, [this](QMargins framed) { fitOnScreen(framed); });
    w->show();
    // A screen of another pixel ratio needs the pointer drawn anew, and so
    // does a new pointer size chosen on the desktop.
    QObject::connect(window_->windowHandle(), &QWindow::screenChanged, window_.get(), [this] { applyPointer(); });
    followPointerSize(window_.get(), [this] { applyPointer(); });
}

void QtForm::fitOnScreen(QMargins frame)
{
    QWidget *w = window_.get();
    const QSize outer = w->size().grownBy(frame);
    const QRect area = w->screen()->availableGeometry();
    const PixelPoint described{twipsToPixels(desc_.left), twipsToPixels(desc_.top)};
    const PixelPoint fitted = fitWithin({described.x, described.y, outer.width(), outer.height()},
                                        {area.x(), area.y(), area.width(), area.height()});
    if (fitted != described)
        w->setGeometry(QRect(QPoint(fitted.x + frame.left(), fitted.y + frame.top()), w->size()));
}

void QtForm::applyPointer()
{
    QWidget *w = window_.get();
    // Compiled in as XPM, the picture is read without a file or an image
    // plugin: Qt would try the plugins of every image format on a picture
    // file, loading them and their libraries.
    w->setCursor(pointerCursor(readXpm(desc_.pointerPicture), {desc_.pointerHotX, desc_.pointerHotY},
                               w->devicePixelRatio()));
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
