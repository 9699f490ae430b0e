#include "drill/drill.h"
#include "drill/state.h"
#include "runtime/random.h"
#include "webform.h"
#include "window/binding.h"
#include "window/form1.h"
#include "window/program.h"

// In the page the program lives on after main() returns: the page's events
// reach the form, which stays for as long as the page does.
int runProgram(int, char *[])
{
    static DrillState state;
    static ClockRandom random;
    static WebForm form(Form1::description());
    static Drill drill(state, form, random);
    bindEvents(form, drill);
    form.show();
    return 0;
}
