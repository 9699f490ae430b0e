#pragma once

// The program: builds Form1 from its description, binds its events to one
// drill over one state, shows it and runs until the program ends. Each
// toolkit's adapter defines it; returns the exit status.
int runProgram(int argc, char *argv[]);
