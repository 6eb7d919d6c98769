/*
 * Thin helpers that every window calls. The message box and restart pass straight through to
 * platform code, and date and time texts are formatted and parsed by DateTimeText. Format strings
 * written in the program's own letters are translated into Qt's letters. Weekday names follow the
 * locale of the interface language that CurrentLanguage reports. Three searches walk a table
 * model's display texts or its header captions.
 */
#include "app/Helpers.h"

#include "app/DM.h"
#include "platform/DateTimeText.h"
#include "platform/Shell.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QRegularExpression>

bool ShowMessageBox(const QString& caption, const QString& text, MessageBox::Kind kind,
                    int autoCloseSeconds)
{
    return MessageBox::show(caption, text, kind, autoCloseSeconds);
}

void RestartProgram()
{
    Shell::instance().restart();
}

QString GetFileVersionText()
{
#ifdef QUORVEL_VERSION_TEXT
    const QString v = QStringLiteral(QUORVEL_VERSION_TEXT);
    // Static, so the pattern is compiled only once. A version with more or fewer parts, such as
    // "1.2.3", yields "-".
    static const QRegularExpression four(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    return four.match(v).hasMatch() ? v : QStringLiteral("-");
#else
    return QStringLiteral("-");
#endif
}

// Language codes 1 to 5 each pick a fixed locale. Any other code, 0 included, falls back to
// Bulgarian.
static QLocale interfaceLocale()
{
    switch (CurrentLanguage()) {
    case 1: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 2: return QLocale(QLocale::Romanian);
    case 3: return QLocale(QLocale::Greek);
    case 4: return QLocale(QLocale::Macedonian);
    case 5: return QLocale(QLocale::German);
    default: return QLocale(QLocale::Bulgarian);
    }
}

QString WeekdayName(int day, bool shortName)
{
    if (day < 1 || day > 7)
        return QStringLiteral("Wrong weekday");
    // QLocale::dayName counts 1 = Monday to 7 = Sunday, the same range that is checked above.
    return interfaceLocale().dayName(day, shortName ? QLocale::ShortFormat : QLocale::LongFormat);
}

QString LZ10(int n)
{
    // Negative numbers get no zero: -3 gives "-3".
    return n < 10 ? QChar('0') + QString::number(n) : QString::number(n);
}

// Walks the format in runs of one letter, ignoring case. For example, "dd.mm.yyyy hh:nn" becomes
// "dd.MM.yyyy hh:mm": "mm" with no hour before it gives "MM", "hh" sets lastWasHour, the ":" keeps
// it, and "nn" gives "mm".
QString ToQtFormat(const QString& f)
{
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        // The literal is written again in Qt's single quotes, with inner single quotes doubled. A
        // quote that is never closed runs to the end of the format.
        if (c == '"' || c == '\'') { // quoted literal
            int j = f.indexOf(c, i + 1);
            if (j < 0)
                j = f.size();
            out += QChar('\'') + f.mid(i + 1, j - i - 1).replace(QChar('\''), QLatin1String("''")) + QChar('\'');
            i = j + 1;
            continue;
        }
        // This is checked before runs are counted, so "am/pm" in any case becomes AP. Otherwise it
        // would be read as a minutes run followed by literals.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 5;
            continue;
        }
        const QChar lc = c.toLower();
        int run = 1;
        // Case is ignored while counting, so "Dd" counts as a run of two d's.
        while (i + run < f.size() && f[i + run].toLower() == lc)
            ++run;
        const QString token(run, lc);
        if (lc == 'n') {
            out += run >= 2 ? QLatin1String("mm") : QLatin1String("m");
        } else if (lc == 'm') {
            if (lastWasHour)
                out += run >= 2 ? QLatin1String("mm") : QLatin1String("m");
            else
                out += QString(qMin(run, 4), QChar('M'));
        } else if (lc == 'h' || lc == 'd' || lc == 's' || lc == 'z') {
            // token is lower case, so "HH" comes out as "hh".
            out += token;
        } else if (lc == 'y') {
            // "y" or "yy" gives a two-digit year; three or more y's give four digits.
            out += run <= 2 ? QLatin1String("yy") : QLatin1String("yyyy");
        } else if (c.isLetter()) {
            // Other letters are quoted so that Qt does not take them as format codes.
            out += QChar('\'') + f.mid(i, run) + QChar('\'');
        } else {
            out += f.mid(i, run);
            i += run;
            continue; // separators keep "m after h" meaning minutes
        }
        // Any letter other than h clears the flag, so in "hh:ss:mm" the final m's are months.
        lastWasHour = (lc == 'h');
        i += run;
    }
    return out;
}

QString FormatDateTime(const QString& format, const QDateTime& dt)
{
    // Uses the C locale, so any month or day names come out in English whatever the interface
    // language.
    return QLocale::c().toString(dt, ToQtFormat(format));
}

QString FormatDate(const QDate& d)
{
    return DateTimeText::formatDate(d);
}

QString FormatTime(const QTime& t)
{
    return DateTimeText::formatTime(t);
}

QString FormatDateTime(const QDateTime& dt)
{
    return DateTimeText::formatDateTime(dt);
}

std::optional<QDate> StrToDate(const QString& text)
{
    // The current year is handed to the parser as a callback rather than as a fixed value.
    return DateTimeText::parseDate(text.toUtf8().toStdString(), [] { return QDate::currentDate().year(); });
}

std::optional<QTime> StrToTime(const QString& text)
{
    return DateTimeText::parseTime(text.toUtf8().toStdString());
}

// What the operator types as a date and time needs the date: a time alone is
// refused here (the server's fields may hold one, see the record readers).
std::optional<QDateTime> StrToDateTime(const QString& text)
{
    const auto parts = DateTimeText::parseDateTime(text.toUtf8().toStdString(),
                                                   [] { return QDate::currentDate().year(); }, false);
    if (!parts)
        return std::nullopt;
    // A date with no valid time is taken at midnight.
    return QDateTime(parts->date, parts->time.isValid() ? parts->time : QTime(0, 0));
}

bool IsValidDate(const QString& text)
{
    return StrToDate(text).has_value();
}

bool IsValidTime(const QString& text)
{
    return StrToTime(text).has_value();
}

bool IsValidDateTime(const QString& text)
{
    return StrToDateTime(text).has_value();
}

QDateTime AllDateTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

int NGSearch(const QAbstractItemModel* grid, int column, const QString& text, bool partial)
{
    // A null model or a column outside the model gives -1 before any row is read.
    if (!grid || column < 0 || column >= grid->columnCount())
        return -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString cell = grid->index(r, column).data(Qt::DisplayRole).toString();
        // With partial set and an empty text, the first row matches, because contains("") is true.
        if (partial ? cell.contains(text, Qt::CaseInsensitive)
                    : cell.compare(text, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

int NGColumnSearch(const QAbstractItemModel* grid, const QString& text)
{
    if (!grid)
        return -1;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(text, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int NGColumnSearch(const QAbstractItemModel* grid, const QDate& start, const QDate& date)
{
    if (!grid || grid->columnCount() < 3 || !start.isValid() || !date.isValid())
        return -1;
    // Columns 0 and 1 are not days, and column 2 is start. A date three days after start gives 5.
    // A date before start gives k < 2, and a date past the last column also gives -1.
    const qint64 k = start.daysTo(date) + 2;
    if (k < 2 || k >= grid->columnCount())
        return -1;
    return static_cast<int>(k);
}
