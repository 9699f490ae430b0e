#pragma once

#include "drill/drill.h"
#include "drill/state.h"
#include "runtime/qtform.h"
#include "runtime/random.h"

class QApplication;

// Gives the application its name, version and locale.
void setIdentity(QApplication &app);

// Routes the five events that run code to their handlers; every other event
// of the form runs none.
void bindEvents(Forms &form, Drill &drill);

// Quit: the program ends at once, whatever timer is armed.
void Command2_Click(Forms &form);

// The running program: Form1 built and bound to one drill over one state.
class Program {
public:
    Program();
    void show() { form_.show(); }
    QtForm &form() { return form_; }
    const DrillState &state() const { return state_; }

private:
    DrillState state_;
    ClockRandom random_;
    QtForm form_;
    Drill drill_;
};
