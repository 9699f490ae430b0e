#pragma once

#include "runtime/formdesc.h"

// The main window: its elements by number (the rows of its description).
namespace Form1 {

enum Element : int {
    Label2, Text4, Text1, Text2, Text5, Text6, Text8, Text7, Text3,
    Text9, Text11, Text10, Label3, Label1, Label4, Command1, Command2, Label5,
    Timer1, Timer2,
    ElementCount
};

const FormDesc &description();

} // namespace Form1
