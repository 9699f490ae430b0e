#pragma once

class Drill;
class Forms;

// Routes the five events that run code to their handlers; every other event
// of the form runs none.
void bindEvents(Forms &form, Drill &drill);

// Quit: the program ends at once, whatever timer is armed.
void Command2_Click(Forms &form);
