#pragma once
// Offers every subsystem's windows to the main window's commands
// (MainWindows). Runs once; later calls do nothing.
void RegisterWindows();
