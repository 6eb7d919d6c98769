#pragma once
// The schedule workbook import (ImportFile TYPE 1): an .xlsx workbook in the
// layout of the monthly grid's month workbook is read and the day plans of its
// employees stored.
//
// Layout of the first worksheet (rows and columns from 1): row 4 holds the
// days from column B on (date values, or dates as "yyyy-mm-dd" / "dd.mm.yyyy"
// text), one column per day, consecutive; from row 6 one row per employee, the
// screen name in column A (the list ends at the first empty A cell) and the
// shift names in the day cells (a blank cell: no shift that day).
//
// Statuses: 0 stored, 2 not a readable workbook, 3 the dates of row 4 are
// missing or not consecutive days, 4 the database refused, 5 an employee that
// is not known (or whose screen name is not unique), 6 a shift that is not
// known. Everything is checked before anything is stored: a refused file
// changes nothing. A shift name given to more than one shift means the one
// with the lowest ID.
//
// The reader is meant for any bytes: a damaged or hostile archive gives
// status 2 (entries over a size limit are not inflated).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class JsonValue;
class TServerDatabase;

namespace ScheduleImport {

enum Status {
    Loaded = 0,
    WrongType = 1,
    Unreadable = 2,
    WrongDate = 3,
    DatabaseError = 4,
    UnknownUser = 5,
    UnknownShift = 6,
};

struct TCell {
    QString text;       // shared, inline or formula text; the number as written otherwise
    bool number = false;
    double value = 0;
};
// The cells of the workbook's first worksheet by (row, column), from 0.
using TSheet = QHash<QPair<int, int>, TCell>;

// The first worksheet, or nothing when the bytes are not a readable .xlsx.
std::optional<TSheet> ReadFirstSheet(const QByteArray& xlsx);
// One inflated part of the archive ("xl/worksheets/sheet1.xml"), nothing
// when it is absent or the archive is damaged.
std::optional<QByteArray> ReadPart(const QByteArray& xlsx, const QString& name);

struct TResult {
    Status status = Unreadable;
    int employees = 0; // employees stored
    int days = 0;
};
TResult Import(TServerDatabase& db, const QByteArray& xlsx);

// The request's DATA (an array of byte values 0-255); nothing when it is not one.
std::optional<QByteArray> BytesOf(const JsonValue& data);

} // namespace ScheduleImport
