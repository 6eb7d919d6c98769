#pragma once
// The two schedule workbooks of the monthly schedule grid, written as .xlsx:
//
//  - the month workbook ("prepare file"): one sheet, A4 landscape. Rows 1-3
//    merged over A..last day column (two title lines and an empty one), A4:A5
//    the "name" header, then per day d (1..D) in column d+1 the date (row 4)
//    and its weekday (row 5), both as date values shown through the Bulgarian
//    formats "[$-402]D-MMM" and "[$-402]DDD". From row 6 one row per employee
//    (screen name in column A, the day cells empty unless given), then after
//    two empty rows the legend of the shifts (name, start, end, net hours).
//    The server's import reads this layout back (names in column A from row 6,
//    dates in row 4 from column B, shift names in the day cells);
//  - the form-76 schedule sheet: the period title in A4, and from A11 the
//    weekday initials, the header row and one row per employee with the shift
//    names of the days (a whole-number name as a number, anything else as text).
//
// Both are written to a temporary file beside the target and moved over it
// only when complete, so a failure never leaves a half-written file behind.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace MonthWorkbook {

// Minutes of the day 0..1439.
struct TShiftLegend {
    QString name;
    int start = 0;
    int end = 0;
    QList<QPair<int, int>> rests; // start, end
};

// The net minutes of a shift: from start to end (on the next day when the end
// is not after the start) less each rest, a rest that ends before it starts
// running over midnight. Never below 0.
int NetMinutes(const TShiftLegend& shift);
// "hh:mm" of minutes (hours may exceed 23).
QString HoursText(int minutes);
// Spreadsheet column letters of a 0-based column: 0 "A", 27 "AB".
QString ColumnName(int column);

struct TMonthSheet {
    QString title;       // row 1
    QString monthLine;   // row 2
    QDate month;         // any day of the month
    QStringList names;   // column A from row 6
    // Optional texts of the day cells, per employee and day (index 0 = day 1).
    QList<QStringList> days;
    QList<TShiftLegend> legend;
};
// The last day column's letters for the month ("AC" for 28 days).
QString LastDayColumn(const QDate& month);
// False with the reason in error when the file could not be written.
bool WriteMonthSheet(const QString& fileName, const TMonthSheet& sheet, QString* error);

struct TForm76Row {
    QString department;
    QString name;
    QStringList days; // shift name per day of the period, empty for none
};
struct TForm76Sheet {
    QDate from, to;
    QList<TForm76Row> rows;
};
bool WriteForm76(const QString& fileName, const TForm76Sheet& sheet, QString* error);

} // namespace MonthWorkbook
