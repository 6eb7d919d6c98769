/*
 * Splits a backup file name into its prefix and its yyyymmddhhnnss stamp, and turns the stamp into
 * DATE. When the stamp does not give a valid date and time, DATE keeps the time of reading.
 * BackupFileList holds the records.
 */
#include "model/DBFileName.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// Decimal value of part of the stamp; fallback when it is not a number.
int stampPart(const QString& stamp, qsizetype from, qsizetype length, int fallback)
{
    const QByteArray part = stamp.mid(from, length).toLatin1();
    return ReadRules::ParseInt32(std::string_view(part.constData(), size_t(part.size())))
        .value_or(fallback);
}

} // namespace

TDB_FileName::TDB_FileName(const JsonValue& js)
{
    DATE = ReadRules::Now();
    FullName = js["NAME"].text();
    QString name = FullName;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0) {
        NAME = name;
        return;
    }
    const QString stamp = name.mid(underscore + 1);
    NAME = name.left(underscore);
    // A year part that does not parse becomes 2000 and other parts become 0. So a stamp of only
    // "2024" gives month 0, an invalid date, and DATE stays at the reading time.
    const QDate d(stampPart(stamp, 0, 4, 2000), stampPart(stamp, 4, 2, 0),
                  stampPart(stamp, 6, 2, 0));
    const QTime t(stampPart(stamp, 8, 2, 0), stampPart(stamp, 10, 2, 0),
                  stampPart(stamp, 12, 2, 0));
    if (d.isValid() && t.isValid())
        DATE = ReadRules::FromQDateTime(QDateTime(d, t));
}

TOwnerList<TDB_FileName>& BackupFileList()
{
    static TOwnerList<TDB_FileName> list;
    return list;
}
