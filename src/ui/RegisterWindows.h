#pragma once
// Offers every subsystem's windows to the main window's commands
// (MainWindows). Safe to call more than once.
void RegisterWindows();
