/*
 * Scans the command-line arguments, skipping the program name, for the "verbose" switch.
 */
#include "app/ProgramBody.h"

bool ParseVerboseSwitch(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].compare(QLatin1String("verbose"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
