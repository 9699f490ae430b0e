#pragma once

#include "runtime/arrangement.h"
#include "runtime/doubleclick.h"
#include "runtime/formdesc.h"

#include <string>
#include <vector>

// Builds a form from its description as elements of the page it runs in
// (runtime/web/page.js does the page's side) and carries out the handlers'
// operations on them. Labels are boxes of text, text boxes are inputs, and
// the buttons and the keys of a keypad (the members of a label array) are
// buttons, each at its described place and size in CSS pixels, in a window
// frame with the form's caption. The page's own timers serve as one-shot
// delays that never fire early.
class WebForm final : public Forms {
public:
    explicit WebForm(const FormDesc &desc);
    ~WebForm() override;
    WebForm(const WebForm &) = delete;
    WebForm &operator=(const WebForm &) = delete;

    // Shows the window with the focus on the first element of the focus
    // order.
    void show();

    void setText(Ctl element, const std::string &text) override;
    std::string text(Ctl element) const override;
    void setBackColor(Ctl element, Bgr colour) override;
    void setVisible(Ctl element, bool visible) override;
    void armTimer(Ctl timer, int ms) override;
    void disarmTimer(Ctl timer) override;
    void bind(Ctl element, Handler handler) override;
    void end() override;

    // From the page: a pointer's press on a key at `atMs`; false where it is
    // a double click's second press, whose click is no click. A press
    // anywhere else in the window comes as element -1.
    bool pressed(Ctl key, double atMs);
    // From the page: a click on a button or a key, or a timer's event.
    void clicked(Ctl element);
    void timedOut(Ctl timer);
    // From the page: the window's frame is `frameWidth` x `frameHeight` CSS
    // pixels and the page has `areaWidth` x `areaHeight` for it; puts it at
    // its described place, moved just enough to lie within the area, and
    // scaled down to fit where the area is smaller than the frame.
    // On a touch screen whose room is too small for the described window's
    // keys to take a finger (a phone), the window shows instead in the
    // form's arrangement for the room's shape, scaled to fill it, low where
    // a thumb reaches; the page offers a switch between the two.
    void place(int frameWidth, int frameHeight, int areaWidth, int areaHeight);
    // From the page's switch: the window as described where it shows an
    // arrangement, and back, for as long as the page stays.
    void switchArrangement();

private:
    void dispatch(Ctl element);
    void announceShown();
    void arrange(const Arrangement &arrangement);

    const FormDesc &desc_;
    std::vector<Handler> handlers_;
    // Whether each element is shown, [element][member].
    std::vector<std::vector<bool>> visible_;
    DoubleClicks doubleClicks_;
    bool shownAnnounced_ = false;  // a handler showed an announced element
    bool ended_ = false;
    // What the window shows: the client area's size, and the arrangement
    // at its scale (none: as described).
    int clientWidth_ = 0, clientHeight_ = 0;
    const ArrangementDesc *arrangement_ = nullptr;
    double arrangementScale_ = 1;
    bool describedChosen_ = false;  // the user asked for the window as described
};
