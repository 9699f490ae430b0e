#pragma once

#include "drill/drill.h"
#include "drill/state.h"
#include "qtform.h"
#include "runtime/random.h"
#include "window/binding.h"

class QApplication;
class QCoreApplication;
class QString;

// Gives the application its name, version and locale, and Qt's own texts in
// Japanese where Qt's translations are installed.
void setIdentity(QApplication &app);

// Draws the form's controls alike on every version of Windows, with Qt's
// windowsvista style. Elsewhere the platform's style stays.
void setLook(QApplication &app);

// Installs Qt's Japanese translation (qtbase_ja.qm) from `folder` on `app`,
// so that what Qt itself shows, such as a text box's context menu, reads in
// Japanese. Returns false, changing nothing and showing nothing, where the
// file is missing or unreadable.
bool installQtTranslation(QCoreApplication &app, const QString &folder);

// The running program: Form1 built and bound to one drill over one state.
class Program {
public:
    Program();
    void show();
    QtForm &form() { return form_; }
    const DrillState &state() const { return state_; }

private:
    DrillState state_;
    ClockRandom random_;
    QtForm form_;
    Drill drill_;
};
