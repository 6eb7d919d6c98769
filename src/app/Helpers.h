#pragma once
// Shared helpers of the shell used by every window.
#include "platform/Dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

class QObject;
class QAbstractItemModel;

// Modal message box; true when the operator pressed the affirmative button.
// A positive autoCloseSeconds closes the box after that many seconds.
bool ShowMessageBox(const QString& caption, const QString& text, MessageBox::Kind kind,
                    int autoCloseSeconds = 0);


// Starts the program again and ends this instance.
void RestartProgram();

// The program's version as four dotted numbers; "-" when unknown.
QString GetFileVersionText();

// Weekday 1 (Monday) .. 7 (Sunday) in the interface language; "Wrong weekday" otherwise.
QString WeekdayName(int day, bool shortName);

// Decimal text with one leading "0" below 10.
QString LZ10(int n);

// Converts a date/time format written with the letters of the original
// ("dd.mm.yyyy hh:nn:ss": mm = month, nn = minutes; m straight after h = minutes)
// into the letters Qt uses.
QString ToQtFormat(const QString& format);
QString FormatDateTime(const QString& format, const QDateTime& dt);
QString FormatDate(const QDate& d);         // "dd.mm.yyyy"
QString FormatTime(const QTime& t);         // "hh:nn:ss"
QString FormatDateTime(const QDateTime& dt); // "dd.mm.yyyy hh:nn:ss"

// Text to date/time under the process-wide formats (date separator ".",
// time separator ":"); nothing when the text does not convert.
std::optional<QDate> StrToDate(const QString& text);
std::optional<QTime> StrToTime(const QString& text);
std::optional<QDateTime> StrToDateTime(const QString& text);
bool IsValidDate(const QString& text);
bool IsValidTime(const QString& text);
bool IsValidDateTime(const QString& text);
// The day of date with the time of day of time.
QDateTime AllDateTime(const QDate& date, const QTime& time);

// Grid search helpers over a table model (display texts, header captions).
// First row whose cell in column contains (partial) or equals the text, ignoring case; -1 when none.
int NGSearch(const QAbstractItemModel* grid, int column, const QString& text, bool partial);
// First column whose header caption equals the text, ignoring case; -1 when none.
int NGColumnSearch(const QAbstractItemModel* grid, const QString& text);
// Columns from index 2 stand for consecutive days from start; the column of date, or -1.
int NGColumnSearch(const QAbstractItemModel* grid, const QDate& start, const QDate& date);
