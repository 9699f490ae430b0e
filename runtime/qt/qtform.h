#pragma once

#include "runtime/doubleclick.h"
#include "runtime/formdesc.h"

#include <QStringList>
#include <memory>
#include <vector>

class QObject;
class QTimer;
class QWidget;

// Builds a form from its description as Qt widgets and carries out the
// handlers' operations on it. Elements are placed at fixed positions with no
// layout manager: resizing the window uncovers background or cuts elements
// off, and nothing moves.
class QtForm final : public Forms {
public:
    explicit QtForm(const FormDesc &desc);
    ~QtForm() override;
    QtForm(const QtForm &) = delete;
    QtForm &operator=(const QtForm &) = delete;

    QWidget *window() const { return window_.get(); }
    QWidget *widget(Ctl element) const;
    QTimer *timer(Ctl element) const;
    // Shows the window with the focus on the first element of the focus order,
    // moved where needed to lie within its screen's available area.
    void show();
    // True once end() ran: from then on no handler runs.
    bool ended() const { return ended_; }

    void setText(Ctl element, const std::string &text) override;
    std::string text(Ctl element) const override;
    void setBackColor(Ctl element, Bgr colour) override;
    void setVisible(Ctl element, bool visible) override;
    void armTimer(Ctl timer, int ms) override;
    void disarmTimer(Ctl timer) override;
    void bind(Ctl element, Handler handler) override;
    void end() override;

private:
    QObject *object(Ctl element) const;
    void dispatch(Ctl element);
    void followDesktopFaces();

    const FormDesc &desc_;
    const QStringList families_;
    std::unique_ptr<QWidget> window_;
    // [element][member]; a plain element has its one object at member 0.
    std::vector<std::vector<QObject *>> objects_;
    std::vector<Handler> handlers_;
    DoubleClicks doubleClicks_;
    bool ended_ = false;
};
