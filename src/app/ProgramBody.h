#pragma once
#include <QStringList>

// True when any command-line argument (after the program name) is "verbose", in any case.
bool ParseVerboseSwitch(const QStringList& arguments);
