#pragma once
// The overtime and rest-day percentages file ("Quorvel.wtp" in the program's
// data folder): line 1 the overtime percentage, line 2 the rest-day
// percentage, each a whole decimal number. The work-time report, the main
// window's caption and the percentages dialog read and write it only here.
//
// Reading: a missing file is created empty; a missing line, or one that is not
// a whole number, reads as 100; an unreadable file (a folder, no permission)
// reads as 100 and 100 and is left alone. Writing replaces the file whole
// (never a half-written file), one value per line.
#include <QString>

namespace WorkTime {

struct TPercentages {
    int overtime = 100;
    int restDay = 100;
    bool operator==(const TPercentages&) const = default;
};

// The file in the program's data folder (the data module's folder; the
// executable's folder when there is no data module), never the current folder.
QString PercentFileName();

TPercentages ReadPercentFile(const QString& fileName);
// Writes both values; false (and error set) when the file cannot be written.
bool WritePercentFile(const QString& fileName, const TPercentages& values, QString* error = nullptr);

} // namespace WorkTime
