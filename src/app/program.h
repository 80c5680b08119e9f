#pragma once
#include <functional>

class WindowManager;

// Starts the program: the toolkit, the program-wide values and the record store, then the first
// window (LoginWindow), and runs until the last window has closed. The run directory is the
// executable's folder. registerWindows tells the window manager how to make every window.
int runProgram(int argc, char **argv, const std::function<void(WindowManager &)> &registerWindows);
