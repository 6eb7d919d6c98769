/*
 * Writes two workbooks with libxlsxwriter: a month sheet of names by day with a shift legend, and
 * a sheet of departments and names over a date range. TBook wraps one workbook. It writes into a
 * hidden ".part" file beside the target and makes each distinct style's format once. It also
 * records the longest content per column for fitColumns(), and keeps only the first error. Writers
 * keep calling after an error, but commit() then fails and the destructor removes the temporary
 * file. Only a successful commit() renames it onto the target name.
 */
#include "platform/MonthWorkbook.h"

#include "platform/ResStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace MonthWorkbook {

namespace {

// Colours of the sheets (black text stays readable on every fill).
constexpr lxw_color_t kBorder = 0x000000;
constexpr lxw_color_t kNameHeader = 0xCCFFCC;
constexpr lxw_color_t kDayHeader = 0xCCE5CC;
constexpr lxw_color_t kWeekendHeader = 0xFF9999;
constexpr lxw_color_t kLegendHeader = 0xDDDDDD;
constexpr lxw_color_t kWeekend = 0xC0C0C0;
constexpr int kPaperA4 = 9;
// Marker for no fill, checked in style(); it is never passed to the library as a colour.
constexpr lxw_color_t kNoFill = 0xFFFFFFFFu;

enum Flag : unsigned {
    Bold = 1,
    Border = 2,
    Center = 4,      // both ways
    Right = 8,
    VCenter = 16,
    TopBorder = 32,
    Left = 64,
};

// Filled by brace initialisation in member order. Example: {Bold | Center, 14} is bold, centred,
// size 14, with no fill, number format or font.
struct TStyle {
    unsigned flags = 0;
    double size = 0;          // 0: default
    lxw_color_t fill = kNoFill;
    const char* numFormat = nullptr;
    const char* font = nullptr;
};

// One workbook being written: formats are made once per style.
class TBook {
public:
    explicit TBook(const QString& fileName) : m_fileName(fileName)
    {
        const QFileInfo target(fileName);
        // The temporary file sits in the target's folder so that the final rename stays within one
        // folder. Auto-removal is off so the name stays reserved for workbook_new after close().
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
        reserve.setAutoRemove(false);
        // On failure m_book and m_sheet stay null: every writer returns early, and commit()
        // reports m_error.
        if (!reserve.open()) {
            m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), reserve.errorString());
            return;
        }
        m_tempName = reserve.fileName();
        reserve.close();
        m_book = workbook_new(QFile::encodeName(m_tempName).constData());
        if (!m_book)
            m_error = QDir::toNativeSeparators(fileName);
        else
            m_sheet = workbook_add_worksheet(m_book, nullptr);
        if (m_book && !m_sheet)
            m_error = QDir::toNativeSeparators(fileName);
    }
    ~TBook()
    {
        // Reached with m_book set only when commit() never ran; the temporary file is then
        // removed.
        if (m_book)
            workbook_close(m_book);
        if (!m_done && !m_tempName.isEmpty())
            QFile::remove(m_tempName);
    }
    bool ok() const { return m_error.isEmpty(); }
    lxw_worksheet* sheet() const { return m_sheet; }

    lxw_format* style(const TStyle& s)
    {
        if (!m_book)
            return nullptr;
        // Format names and font names are compared by their text. A style asked for again, as in
        // the per-day loops, returns the cached format, so 31 days use one format.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(s.flags)
                                .arg(s.size)
                                .arg(s.fill)
                                .arg(QLatin1String(s.numFormat ? s.numFormat : ""))
                                .arg(QLatin1String(s.font ? s.font : ""));
        if (lxw_format* f = m_formats.value(key))
            return f;
        lxw_format* f = workbook_add_format(m_book);
        if (!f)
            return nullptr;
        if (s.flags & Bold)
            format_set_bold(f);
        if (s.flags & Border) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, kBorder);
        }
        if (s.flags & TopBorder) {
            format_set_top(f, LXW_BORDER_THIN);
            format_set_top_color(f, kBorder);
        }
        if (s.flags & Center) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (s.flags & Right)
            format_set_align(f, LXW_ALIGN_RIGHT);
        if (s.flags & Left)
            format_set_align(f, LXW_ALIGN_LEFT);
        if (s.flags & VCenter)
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (s.size > 0)
            format_set_font_size(f, s.size);
        if (s.fill != kNoFill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, s.fill);
        }
        if (s.numFormat)
            format_set_num_format(f, s.numFormat);
        if (s.font)
            format_set_font_name(f, s.font);
        m_formats.insert(key, f);
        return f;
    }

    void check(lxw_error e)
    {
        // Only the first error is kept, so the message names the first failing call.
        if (e != LXW_NO_ERROR && m_error.isEmpty())
            m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_fileName), QString::fromUtf8(lxw_strerror(e)));
    }
    void text(int row, int col, const QString& t, lxw_format* f)
    {
        if (!m_sheet)
            return;
        // The format's limit for one cell.
        const QByteArray u = t.left(32767).toUtf8();
        check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), u.constData(), f));
        widen(col, t.size());
    }
    // shownChars stands in for the text length, which a number or date cell does not have.
    void number(int row, int col, double v, lxw_format* f, int shownChars)
    {
        if (!m_sheet)
            return;
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), v, f));
        widen(col, shownChars);
    }
    void date(int row, int col, const QDate& d, lxw_format* f, int shownChars)
    {
        if (!m_sheet)
            return;
        // Dates are written with the time of day at zero.
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &dt, f));
        widen(col, shownChars);
    }
    void blank(int row, int col, lxw_format* f)
    {
        if (m_sheet)
            check(worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(col), f));
    }
    void merge(int row, int firstCol, int lastCol, const QString& t, lxw_format* f)
    {
        if (!m_sheet)
            return;
        const QByteArray u = t.toUtf8();
        // Asking for lastCol <= firstCol writes a single cell instead of a merge.
        if (lastCol <= firstCol) { // one cell: nothing to merge
            check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(firstCol), u.constData(), f));
            return;
        }
        check(worksheet_merge_range(m_sheet, lxw_row_t(row), lxw_col_t(firstCol), lxw_row_t(row), lxw_col_t(lastCol),
                                    u.constData(), f));
    }
    // Column widths from the longest content, as far as lastCol.
    void fitColumns(int lastCol)
    {
        // Width is the longest content, at least 4, plus 2. Example: a 20-character name gives 22,
        // and a column with no content gives 6.
        for (int c = 0; c <= lastCol && m_sheet; ++c)
            check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::max(4, m_widths.value(c)) + 2.0, nullptr));
    }
    bool commit(QString* error)
    {
        if (m_book) {
            // Closing the workbook is what writes it to the temporary file; its error counts like
            // any other.
            check(workbook_close(m_book));
            m_book = nullptr;
        }
        if (ok() && std::rename(QFile::encodeName(m_tempName).constData(), QFile::encodeName(m_fileName).constData()) != 0)
            m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_fileName),
                                                   QString::fromLocal8Bit(std::strerror(errno)));
        // With m_done set, the destructor leaves the renamed file alone.
        m_done = ok();
        if (!m_done && error)
            *error = m_error;
        return m_done;
    }

private:
    // Content longer than 80 characters widens a column only as far as 80.
    void widen(int col, qsizetype chars)
    {
        m_widths[col] = std::max(m_widths.value(col), int(std::min<qsizetype>(chars, 80)));
    }

    QString m_fileName, m_tempName, m_error;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<QString, lxw_format*> m_formats;
    QHash<int, int> m_widths;
    bool m_done = false;
};

QString hhmm(int minutes)
{
    // Example: 510 gives "08:30" and 1440 gives "24:00"; the hours are not wrapped at 24.
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool weekend(const QDate& d)
{
    // Qt counts Monday as 1, so 6 and 7 are Saturday and Sunday.
    return d.dayOfWeek() >= 6;
}

// A shift name that is a whole number ("8", "-2") goes in as a number.
bool wholeNumber(const QString& s, double& value)
{
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    // toLongLong accepts surrounding blanks and a plus sign, so these checks keep " 8" and "+8" as
    // text. "8" and "-2" become numbers, and "8a" stays text.
    if (!ok || s.trimmed() != s || s.startsWith(QLatin1Char('+')))
        return false;
    value = double(v);
    return true;
}

} // namespace

int NetMinutes(const TShiftLegend& shift)
{
    // An end at or before the start crosses midnight. Example: 22:00 to 06:00 is 360 - 1320 + 1440
    // = 480 minutes, and a 30-minute rest leaves 450. An equal start and end counts as a full
    // 1440.
    int gross = shift.end - shift.start;
    if (shift.end <= shift.start)
        gross += 1440;
    for (const auto& r : shift.rests) {
        int rest = r.second - r.first;
        // A rest that crosses midnight wraps the same way.
        if (rest < 0)
            rest += 1440;
        gross -= rest;
    }
    // Rests longer than the shift give 0, never a negative time.
    return std::max(0, gross);
}

QString HoursText(int minutes)
{
    return hhmm(std::max(0, minutes));
}

QString ColumnName(int column)
{
    QString out;
    // Bijective base 26 on column + 1. Example: 26 becomes c = 27, giving 'A' with c = 1, then 'A'
    // again, which is "AA". 0 gives "A".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

QString LastDayColumn(const QDate& month)
{
    // Day D sits in column D with names in A, so a 31-day month ends in ColumnName(31) = "AF".
    return ColumnName(month.daysInMonth());
}

bool WriteMonthSheet(const QString& fileName, const TMonthSheet& data, QString* error)
{
    TBook book(fileName);
    lxw_worksheet* ws = book.sheet();
    if (ws) {
        worksheet_set_paper(ws, kPaperA4);
        worksheet_set_landscape(ws);
    }
    // Only the year and month of data.month count.
    const QDate first(data.month.year(), data.month.month(), 1);
    const int days = first.daysInMonth();
    const int last = days; // column of day D (B is day 1)

    lxw_format* title = book.style({Bold | Center, 14});
    // Rows 0 and 1 hold the two titles and row 2 a top border, all across columns A to the last
    // day.
    book.merge(0, 0, last, data.title, title);
    book.merge(1, 0, last, data.monthLine, title);
    book.merge(2, 0, last, QString(), book.style({TopBorder}));
    if (ws) {
        worksheet_set_row(ws, 0, 28, nullptr);
        worksheet_set_row(ws, 1, 21, nullptr); // 28 pixels
    }

    lxw_format* nameHead = book.style({Bold | Center | Border, 11, kNameHeader, nullptr, "Calibri"});
    if (ws) {
        const QByteArray name = ResStr(Rs::MgColName).toUtf8();
        // The name header spans rows 3 and 4 in column A, beside the two day-header rows.
        book.check(worksheet_merge_range(ws, 3, 0, 4, 0, name.constData(), nameHead));
    }
    for (int d = 1; d <= days; ++d) {
        const QDate day = first.addDays(d - 1);
        // Both day-header rows hold the real date; the number formats show it differently. Rows 3
        // and 4 pass widths 6 and 4.
        book.date(3, d, day, book.style({Bold | Center | Border, 10, kDayHeader, "[$-402]D-MMM", "Calibri"}), 6);
        book.date(4, d, day,
                  book.style({Bold | Center | Border, 11, weekend(day) ? kWeekendHeader : kDayHeader, "[$-402]DDD",
                              "Calibri"}),
                  4);
    }

    lxw_format* cell = book.style({Border});
    for (int i = 0; i < data.names.size(); ++i) {
        const int row = 5 + i;
        book.text(row, 0, data.names.at(i), cell);
        // A missing list or day gives an empty text, which still gets a bordered blank so the grid
        // is complete.
        const QStringList given = data.days.value(i);
        for (int d = 1; d <= days; ++d) {
            const QString t = given.value(d - 1);
            if (t.isEmpty())
                book.blank(row, d, cell);
            else
                book.text(row, d, t, cell);
        }
    }

    // The legend starts after two empty rows. Example: 3 names take rows 5 to 7, and the legend
    // header is row 10.
    int row = 5 + int(data.names.size()) + 2;
    const unsigned head = Bold | Border | VCenter;
    book.text(row, 0, ResStr(Rs::MgLegendShift), book.style({head | Left, 11, kLegendHeader, nullptr, "Calibri"}));
    lxw_format* headRight = book.style({head | Right, 11, kLegendHeader, nullptr, "Calibri"});
    book.text(row, 1, ResStr(Rs::MgLegendStart), headRight);
    book.text(row, 2, ResStr(Rs::MgLegendEnd), headRight);
    book.text(row, 3, ResStr(Rs::MgLegendHours), headRight);
    lxw_format* left = book.style({Border | Left});
    lxw_format* right = book.style({Border | Right});
    for (const TShiftLegend& s : data.legend) {
        ++row;
        book.text(row, 0, s.name, left);
        book.text(row, 1, hhmm(s.start), right);
        book.text(row, 2, hhmm(s.end), right);
        // The hours column shows the net time from NetMinutes(), rests removed.
        book.text(row, 3, HoursText(NetMinutes(s)), right);
    }
    book.fitColumns(last);
    return book.commit(error);
}

bool WriteForm76(const QString& fileName, const TForm76Sheet& data, QString* error)
{
    TBook book(fileName);
    // The title goes in A4 without a format.
    const QString title = ResStr(Rs::MgForm76Title) + data.from.toString(QStringLiteral("dd.MM.yy ")) +
                          ResStr(Rs::MgForm76To) + data.to.toString(QStringLiteral("dd.MM.yy "));
    if (book.sheet()) {
        const QByteArray t = title.toUtf8();
        book.check(worksheet_write_string(book.sheet(), 3, 0, t.constData(), nullptr));
    }
    // Inclusive count: the 1st to the 31st gives 31. An invalid start, or an end before it, gives
    // 0 days and only the headers and names.
    const int days = data.from.isValid() && data.to >= data.from ? int(data.from.daysTo(data.to)) + 1 : 0;
    const int lastCol = 1 + days;
    const QStringList initials = ResStr(Rs::MgWeekdayInitials).split(QLatin1Char(','));
    // dayOfWeek() % 7 turns Sunday's 7 into 0, so the text needs seven comma-separated initials
    // from Sunday; any missing one shows as empty.
    auto initial = [&](const QDate& d) { return initials.value(d.dayOfWeek() % 7); }; // Sunday first

    constexpr int top = 10; // A11
    // Rows 10 and 11 carry the weekday initial and the day number for each date from column C on.
    // Weekend columns are shaded down every row.
    for (int i = 0; i < days; ++i) {
        const QDate d = data.from.addDays(i);
        const lxw_color_t fill = weekend(d) ? kWeekend : kNoFill;
        book.text(top, 2 + i, initial(d), book.style({Border | Center, 0, fill}));
        book.number(top + 1, 2 + i, d.day(), book.style({Bold | Border | Center, 0, fill}), 2);
    }
    lxw_format* boldBorder = book.style({Bold | Border});
    book.text(top + 1, 0, ResStr(Rs::MgColDepartment), boldBorder);
    book.text(top + 1, 1, ResStr(Rs::MgColName), boldBorder);

    lxw_format* border = book.style({Border});
    for (int r = 0; r < data.rows.size(); ++r) {
        const TForm76Row& e = data.rows.at(r);
        // Entries start at row 12. e.days is indexed by the offset from data.from, not by the day
        // of the month.
        const int row = top + 2 + r;
        book.text(row, 0, e.department, border);
        book.text(row, 1, e.name, border);
        for (int i = 0; i < days; ++i) {
            const QDate d = data.from.addDays(i);
            lxw_format* f = book.style({Border | Center, 0, weekend(d) ? kWeekend : kNoFill});
            const QString shift = e.days.value(i);
            double value = 0;
            // A blank shift writes a formatted blank. A whole number goes in as a number with
            // format "0", and anything else as text.
            if (shift.trimmed().isEmpty())
                book.blank(row, 2 + i, f);
            else if (wholeNumber(shift, value))
                book.number(row, 2 + i, value,
                            book.style({Border | Center, 0, weekend(d) ? kWeekend : kNoFill, "0"}),
                            int(shift.size()));
            else
                book.text(row, 2 + i, shift, f);
        }
    }
    // lastCol is the last date's column, so the columns up to it are sized.
    book.fitColumns(lastCol);
    return book.commit(error);
}

} // namespace MonthWorkbook
