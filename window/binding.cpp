/*
 * Connects each event that runs code to its handler; the lambdas hold the drill and form by
 * reference, so both must outlive the form's event dispatch.
 */
#include "binding.h"

#include "drill/drill.h"
#include "form1.h"

void bindEvents(Forms &form, Drill &drill)
{
    using namespace Form1;
    form.bind(Command1, [&drill](int) { drill.Command1_Click(); });
    // Label1's index is the digit on the pressed key, so the drill receives that digit as its
    // answer.
    form.bind(Label1, [&drill](int index) { drill.Label1_Click(static_cast<std::int16_t>(index)); });
    form.bind(Timer2, [&drill](int) { drill.Timer2_Timer(); });
    form.bind(Timer1, [&drill](int) { drill.Timer1_Timer(); });
    form.bind(Command2, [&form](int) { Command2_Click(form); });
}

void Command2_Click(Forms &form)
{
    form.end();
}
