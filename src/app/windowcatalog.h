#pragma once
class WindowManager;

// Tells the window manager how to make every window of the program.
void registerProgramWindows(WindowManager &windows);
