#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A colour as the form descriptions store it: 0x00BBGGRR, blue in the high byte.
using Bgr = std::uint32_t;

// Names one element of a form: `element` is its row in the form's description;
// `index` picks a member of a control array (such as a keypad) and is -1 for a
// plain element.
struct Ctl {
    constexpr Ctl(int e, int i = -1) : element(e), index(i) {}
    int element;
    int index;
};

// The operations the event handlers use on their form. Every call happens on
// the window's one thread; none of them raises an event that runs a handler.
// Texts are UTF-8.
class Forms {
public:
    // Receives the member index of a clicked control-array element, else -1.
    using Handler = std::function<void(int index)>;

    virtual ~Forms() = default;

    // A text box's text or a label's caption.
    virtual void setText(Ctl element, const std::string &text) = 0;
    virtual std::string text(Ctl element) const = 0;
    virtual void setBackColor(Ctl element, Bgr colour) = 0;
    virtual void setVisible(Ctl element, bool visible) = 0;

    // One-shot delay: its handler runs once, `ms` after the latest arming.
    // Arming an armed timer counts the interval anew.
    virtual void armTimer(Ctl timer, int ms) = 0;
    virtual void disarmTimer(Ctl timer) = 0;

    // Runs `handler` for the element's click, or for a timer's tick. An element
    // has at most one handler; elements without one run no code.
    virtual void bind(Ctl element, Handler handler) = 0;

    // Closes the form and ends the program with exit status 0.
    virtual void end() = 0;

    static constexpr Ctl item(Ctl array, int index) { return {array.element, index}; }
};
