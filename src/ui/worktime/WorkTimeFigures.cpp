/*
 * Turns the server's work-time records into report rows, where each Row holds display text, a
 * background, a text colour and a numeric sort key for every column. The detailed, second-layout
 * and first-entry/last-exit builders expect an employee's records to come one after another, since
 * a change of ID is what writes that employee's total row. DailyHeaders and DailyRows both take
 * positions from DailyFirstDayColumn and DailyTotalColumn, so headers and cells line up. The
 * settings helpers clamp the shift-finish amount and wrap the percentages file.
 */
#include "ui/worktime/WorkTimeFigures.h"
#include "ui/worktime/PercentFile.h"

#include "platform/ResStrings.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace WorkTime {

QString FormatMinutes(qint64 value, bool minutesMode, bool force)
{
    // Zero becomes empty text unless force is set. Minutes mode gives the plain number; otherwise
    // HoursText formats the value.
    if (value == 0 && !force)
        return {};
    if (minutesMode)
        return QString::number(value);
    return HoursText(value);
}

QColor BgrColor(quint32 bgr)
{
    // The low byte is red, the next is green and the third is blue, so 0x0000FF is pure red.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

Row::Row(int columns)
    : cells(columns), background(columns), foreground(columns), sortValue(columns, 0)
{
}

void Row::set(int column, const QString& text, std::optional<qint64> minutes)
{
    cells[column] = text;
    if (minutes)
        sortValue[column] = *minutes;
}

void Row::paintAll(quint32 bgr)
{
    const QColor c = BgrColor(bgr);
    for (QColor& b : background)
        b = c;
}

namespace {

// The employee's name as the report shows it: the name form, else the name.
template <class R>
QString employeeName(const R& r)
{
    return r.nameForm().isEmpty() ? r.userName() : r.nameForm();
}

// Always forced, so zero shows as a formatted zero rather than a blank.
QString hours(qint64 minutes) { return FormatMinutes(minutes, false, true); }

} // namespace

// --- Summary --------------------------------------------------------------------------------

Rows CommonRows(const std::vector<const TWorkTimeAdvanced_Common*>& list, bool withRate)
{
    Rows rows;
    rows.reserve(list.size());
    for (const TWorkTimeAdvanced_Common* c : list) {
        Row r(withRate ? CommonCol::Count : CommonCol::Rate);
        r.userId = c->ID();
        r.set(CommonCol::ScreenName, c->mandatory());
        r.set(CommonCol::Employee, c->nameForm().isEmpty() ? c->userName() : c->nameForm());
        r.set(CommonCol::Minutes, QString::number(c->minsTotal()), c->minsTotal());
        r.set(CommonCol::Hours, c->hours(), c->minsTotal());
        if (withRate)
            r.set(CommonCol::Rate, QString::asprintf("%0.2f", c->totalKoef()), qint64(c->totalKoef() * 100));
        rows.push_back(std::move(r));
    }
    return rows;
}

// --- Daily ----------------------------------------------------------------------------------

QList<QDate> PeriodDays(const QDate& from, const QDate& to)
{
    QList<QDate> days;
    // An invalid bound or a reversed period gives no days, and so no day columns anywhere.
    if (!from.isValid() || !to.isValid() || to < from)
        return days;
    for (QDate d = from; d <= to; d = d.addDays(1))
        days << d;
    return days;
}

int DailyFirstDayColumn(const DailyOptions& o)
{
    return 2 + int(o.personalNumber) + int(o.card) + int(o.contract);
}

int DailyTotalColumn(const DailyOptions& o)
{
    // With all three optional columns on and shifts shown over a 3-day period, the first day
    // column is 5 and the total column is 5 + 3*2 = 11, so a daily row has 12 cells.
    return DailyFirstDayColumn(o) + int(PeriodDays(o.from, o.to).size()) * (o.shifts ? 2 : 1);
}

QStringList DailyHeaders(const DailyOptions& o)
{
    QStringList h{ResStr(Rs::WtColScreenName), ResStr(Rs::WtColEmployee)};
    if (o.personalNumber)
        h << ResStr(Rs::WtColPersonalNumber);
    if (o.card)
        h << ResStr(Rs::WtColCard);
    if (o.contract)
        h << ResStr(Rs::WtColContract);
    for (const QDate& d : PeriodDays(o.from, o.to)) {
        // Headers are added in the same order DailyRows fills cells: the day first, then its shift
        // column when shifts are shown.
        h << d.toString(QStringLiteral("dd\nMM"));
        if (o.shifts)
            h << ResStr(Rs::WtColShift) + QLatin1Char('\n') + d.toString(QStringLiteral("dd/MM"));
    }
    h << ResStr(Rs::WtColTotal);
    return h;
}

Rows DailyRows(const std::vector<const TWorkTimeAdvanced_Daily*>& list, const DailyOptions& o)
{
    const int dayCount = int(PeriodDays(o.from, o.to).size());
    const int first = DailyFirstDayColumn(o);
    const int total = DailyTotalColumn(o);
    Rows rows;
    rows.reserve(list.size());
    for (const TWorkTimeAdvanced_Daily* d : list) {
        // total is the index of the last column, so the row needs total + 1 cells.
        Row r(total + 1);
        r.userId = d->ID();
        r.set(0, d->mandatory());
        r.set(1, employeeName(*d));
        int c = 2;
        if (o.personalNumber)
            r.set(c++, d->EGN());
        if (o.card)
            r.set(c++, d->Card());
        if (o.contract)
            r.set(c++, d->NDog());
        const TMinsArray& days = d->Days();
        for (int i = 0; i < dayCount; ++i) {
            // With shifts shown, each day takes two columns: the minutes, then the shift caption.
            const int col = first + i * (o.shifts ? 2 : 1);
            // Days beyond what the record holds stay blank and uncoloured.
            if (size_t(i) < days.size()) {
                const qint64 v = days[size_t(i)];
                r.set(col, FormatMinutes(v, o.minutesMode, true), v);
                r.paint(col, v < 0 ? Colour::Red : Colour::White);
            }
            if (o.shifts)
                r.set(col + 1, d->Schedules().value(i));
        }
        r.set(total, FormatMinutes(d->minsTotal(), o.minutesMode, true), d->minsTotal());
        rows.push_back(std::move(r));
    }
    return rows;
}

Unspecified UnspecifiedFigures(const TMinsArray& days, int low, int high, bool perDay)
{
    Unspecified u;
    // Per-day mode counts each day at or above low and adds, in whole hours, only the part of that
    // day above high. With high 480, a 600-minute day adds 2 and a 500-minute day adds 0, because
    // each day is truncated on its own.
    if (perDay) {
        for (const qint32 d : days) {
            if (d >= low)
                ++u.days;
            if (d > high)
                u.hours += (qint64(d) - high) / 60;
        }
        return u;
    }
    qint64 sum = 0;
    for (const qint32 d : days) {
        if (d > 0) {
            ++u.days;
            sum += d;
        }
    }
    // Otherwise each day with positive minutes counts and is allowed 480 minutes, and only the
    // excess of the sum is reported, in whole hours. Days {600, 540} give 2 days and 1140 - 960 =
    // 180 minutes, so 3 hours.
    const qint64 norm = qint64(u.days) * 480;
    u.hours = sum > norm ? (sum - norm) / 60 : 0;
    return u;
}

// --- Detailed -------------------------------------------------------------------------------

namespace {

struct Sums {
    qint64 late = 0, early = 0, overtime = 0, restDay = 0, holiday = 0, rest = 0, total = 0;
};

// A total row starts with only the screen name and the employee's name; the caller fills in the
// sums.
Row detailTotalRow(const TWorkTimeAdvanced_Detail& who)
{
    Row r(DetailCol::Count);
    r.kind = RowKind::Total;
    r.userId = who.ID();
    r.set(DetailCol::ScreenName, who.mandatory());
    r.set(DetailCol::Employee, employeeName(who));
    return r;
}

} // namespace

Rows DetailRows(const std::vector<const TWorkTimeAdvanced_Detail*>& list, bool minutesMode)
{
    Rows rows;
    const TWorkTimeAdvanced_Detail* current = nullptr; // the employee being walked
    Sums employee;
    Sums day;
    auto fmt = [minutesMode](qint64 v, bool force) { return FormatMinutes(v, minutesMode, force); };
    auto writeTotal = [&] {
        Row r = detailTotalRow(*current);
        r.set(DetailCol::Late, fmt(employee.late, true), employee.late);
        r.set(DetailCol::Early, fmt(employee.early, true), employee.early);
        r.set(DetailCol::Overtime, fmt(employee.overtime, true), employee.overtime);
        r.set(DetailCol::RestDay, fmt(employee.restDay, true), employee.restDay);
        r.set(DetailCol::Holiday, fmt(employee.holiday, true), employee.holiday);
        r.set(DetailCol::FinalTotal, fmt(employee.total, true), employee.total);
        r.paintAll(employee.total < 0 ? Colour::Red : Colour::SteelBlue);
        rows.push_back(std::move(r));
    };

    for (const TWorkTimeAdvanced_Detail* d : list) {
        // A new ID writes the previous employee's total row. This check comes before the skip
        // test, so an employee whose records are all skipped still gets a total row of zeros.
        if (!current || d->ID() != current->ID()) {
            if (current)
                writeTotal();
            current = d;
            employee = {};
            // A day left open by the previous employee is not carried into
            // this one's first day.
            day = {};
        }
        // A record is skipped when it has no exit ("0"), no entry ("-1"), or no exit together with
        // no final total and no rest interval. Its minutes add to neither the day sums nor the
        // employee sums.
        if (d->DateTime_OUT() == QLatin1String("0") || d->DateTime_IN() == QLatin1String("-1")
            || (d->DateTime_OUT().isEmpty() && d->minsFinalTotal() == 0 && d->RestInterval().isEmpty()))
            continue;

        Row r(DetailCol::Count);
        r.userId = d->ID();
        r.set(DetailCol::ScreenName, d->mandatory());
        r.set(DetailCol::Employee, employeeName(*d));
        r.set(DetailCol::In, d->DateTime_IN());
        r.set(DetailCol::Out, d->DateTime_OUT());
        if (!d->DateTime_IN().isEmpty())
            for (int c = DetailCol::No; c <= DetailCol::Minutes; ++c)
                r.paint(c, Colour::MoneyGreen);
        if (d->virtualStart())
            r.paint(DetailCol::In, Colour::Yellow);
        if (d->virtualStop())
            r.paint(DetailCol::Out, Colour::Yellow);

        // Minutes and the final total are not forced, so zero shows blank there; the other figure
        // columns show a zero.
        r.set(DetailCol::Minutes, fmt(d->minsTotal(), false), d->minsTotal());
        r.set(DetailCol::RestInterval, d->RestInterval());
        r.set(DetailCol::RestTotal, fmt(d->RestminsTotal(), true), d->RestminsTotal());
        if (!d->RestInterval().isEmpty()) {
            r.paint(DetailCol::RestInterval, Colour::RestGreen);
            r.paint(DetailCol::RestTotal, Colour::RestGreen);
        }
        // A figure column is coloured only when its value is non-zero.
        auto mark = [&](int col, qint64 v, quint32 bg, quint32 fg) {
            r.set(col, fmt(v, true), v);
            if (v != 0) {
                r.paint(col, bg);
                r.paintText(col, fg);
            }
        };
        mark(DetailCol::Late, d->minsLate(), Colour::Red, Colour::White);
        // A non-positive early value is shown in red, a positive one in blue.
        mark(DetailCol::Early, d->minsEarly(), d->minsEarly() < 1 ? Colour::Red : Colour::EarlyBlue,
             Colour::Yellow);
        mark(DetailCol::Overtime, d->minsOT(), Colour::Orange, Colour::Black);
        mark(DetailCol::RestDay, d->minsRest(), Colour::RestDay, Colour::Yellow);
        mark(DetailCol::Holiday, d->minsHoliday(), Colour::Holiday, Colour::Yellow);

        // Day sums build up across the records of one day until a record with a non-zero final
        // total closes it.
        day.holiday += d->minsHoliday();
        day.restDay += d->minsRest();
        day.overtime += d->minsOT();
        day.early += d->minsEarly();
        day.late += d->minsLate();
        day.rest += d->RestminsTotal();

        if (d->minsFinalTotal() != 0) {
            // The record closes a day: the row shows the day's sums.
            r.paintAll(d->minsFinalTotal() < 0 ? Colour::Red : Colour::SkyBlue);
            for (QColor& f : r.foreground)
                f = QColor();
            r.set(DetailCol::RestTotal, fmt(day.rest, true), day.rest);
            r.set(DetailCol::Late, fmt(day.late, true), day.late);
            r.set(DetailCol::Early, fmt(day.early, true), day.early);
            r.set(DetailCol::Overtime, fmt(day.overtime, true), day.overtime);
            r.set(DetailCol::RestDay, fmt(day.restDay, true), day.restDay);
            r.set(DetailCol::Holiday, fmt(day.holiday, true), day.holiday);
            day = {};
        }
        r.set(DetailCol::FinalTotal, fmt(d->minsFinalTotal(), false), d->minsFinalTotal());
        rows.push_back(std::move(r));

        // Employee sums take each record's own values, whether or not that record closed a day.
        employee.late += d->minsLate();
        employee.early += d->minsEarly();
        employee.overtime += d->minsOT();
        employee.restDay += d->minsRest();
        employee.holiday += d->minsHoliday();
        employee.total += d->minsFinalTotal();
    }
    if (current)
        writeTotal();
    // Numbering runs over every row, total rows included, starting at 1.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].set(DetailCol::No, QString::number(i + 1), qint64(i + 1));
    return rows;
}

// --- Second layout --------------------------------------------------------------------------

qint64 OvertimePlus(const TWorkTimeAdvanced_Detail& d)
{
    // Early minutes are added to overtime and a negative result becomes 0: overtime 30 with early
    // -45 gives 0, and with early 15 gives 45.
    return std::max<qint64>(0, qint64(d.minsOT()) + d.minsEarly());
}

Rows Ver2Rows(const std::vector<const TWorkTimeAdvanced_Detail*>& list)
{
    Rows rows;
    const TWorkTimeAdvanced_Detail* current = nullptr;
    qint64 finalSum = 0;
    qint64 overtimeSum = 0;
    auto writeTotal = [&] {
        Row r(Ver2Col::Count);
        r.kind = RowKind::Total;
        r.userId = current->ID();
        r.set(Ver2Col::ScreenName, current->mandatory());
        r.set(Ver2Col::Employee, employeeName(*current));
        r.set(Ver2Col::Department, current->department());
        r.set(Ver2Col::Hours, hours(finalSum - overtimeSum), finalSum - overtimeSum);
        r.set(Ver2Col::Overtime, hours(overtimeSum), overtimeSum);
        r.set(Ver2Col::Total, hours(finalSum), finalSum);
        r.paintAll(finalSum < 0 ? Colour::Red : Colour::SteelBlue);
        rows.push_back(std::move(r));
    };

    // A row covers one record, or several records of one employee whose day
    // closes on the last of them (the earlier ones carry a final total of 0).
    // A record with a missing entry or exit is a row of its own with zero
    // hours; it adds nothing to the employee's sums and never takes the
    // record after it (that record's day is counted on its own row).
    size_t i = 0;
    while (i < list.size()) {
        const TWorkTimeAdvanced_Detail* d = list[i];
        if (!current || d->ID() != current->ID()) {
            if (current)
                writeTotal();
            current = d;
            finalSum = 0;
            overtimeSum = 0;
        }
        Row r(Ver2Col::Count);
        r.userId = d->ID();
        r.set(Ver2Col::ScreenName, d->mandatory());
        r.set(Ver2Col::Employee, employeeName(*d));
        r.set(Ver2Col::Department, d->department());
        // "-1" as the entry and "0" as the exit mark a missing side, which the cell shows as
        // blank.
        const bool noEntry = d->DateTime_IN() == QLatin1String("-1");
        const bool noExit = d->DateTime_OUT() == QLatin1String("0");
        r.set(Ver2Col::In, noEntry ? QString() : d->DateTime_IN());
        r.set(Ver2Col::Out, noExit ? QString() : d->DateTime_OUT());
        r.set(Ver2Col::Shift, d->scheduleName());
        if (!d->department().isEmpty()) {
            for (int c = Ver2Col::ScreenName; c <= Ver2Col::Out; ++c)
                r.paint(c, Colour::MoneyGreen);
            if (d->virtualStart())
                r.paint(Ver2Col::In, Colour::Yellow);
            if (d->virtualStop())
                r.paint(Ver2Col::Out, Colour::Yellow);
        }
        auto showOvertime = [&](qint64 ot) {
            r.set(Ver2Col::Overtime, hours(ot), ot);
            if (ot != 0) {
                r.paint(Ver2Col::Overtime, Colour::Orange);
                r.paintText(Ver2Col::Overtime, Colour::Black);
            }
        };

        if (noEntry || noExit) {
            r.set(Ver2Col::Hours, hours(0), 0);
            r.set(Ver2Col::Total, hours(0), 0);
            showOvertime(0);
            rows.push_back(std::move(r));
            ++i;
            continue;
        }

        // Records of the same employee up to the one that closes the day.
        qint64 overtime = OvertimePlus(*d);
        size_t last = i;
        // The group grows while the current record has a final total of 0 and the next one belongs
        // to the same employee with both sides present. For example, a record with overtime 30,
        // early -10 and final 0, followed by one with overtime 0, early 0 and final 500, make one
        // row: overtime 20, hours 480, total 500.
        while (last + 1 < list.size() && list[last]->minsFinalTotal() == 0 && list[last + 1]->ID() == d->ID()
               && list[last + 1]->DateTime_IN() != QLatin1String("-1")
               && list[last + 1]->DateTime_OUT() != QLatin1String("0")) {
            ++last;
            overtime += OvertimePlus(*list[last]);
        }
        const TWorkTimeAdvanced_Detail* closing = list[last];
        if (last != i) {
            // A merged row shows the first record's entry and the closing record's exit, and the
            // exit's shading follows the closing record.
            r.set(Ver2Col::Out, closing->DateTime_OUT());
            if (!d->department().isEmpty())
                r.paint(Ver2Col::Out, closing->virtualStop() ? Colour::Yellow : Colour::MoneyGreen);
        }
        const qint64 total = closing->minsFinalTotal();
        showOvertime(overtime);
        r.set(Ver2Col::Hours, hours(total - overtime), total - overtime);
        r.set(Ver2Col::Total, hours(total), total);
        rows.push_back(std::move(r));
        finalSum += total;
        overtimeSum += overtime;
        // Resumes after the last merged record, so no record is counted twice.
        i = last + 1;
    }
    if (current)
        writeTotal();
    return rows;
}

// --- First entry, last exit -----------------------------------------------------------------

Rows FiloRows(const std::vector<const TWorkTimeAdvanced_FILO*>& list)
{
    Rows rows;
    const TWorkTimeAdvanced_FILO* current = nullptr;
    qint64 sum = 0;
    auto writeTotal = [&] {
        Row r(FiloCol::Count);
        r.kind = RowKind::Total;
        r.userId = current->ID();
        r.set(FiloCol::ScreenName, current->mandatory());
        r.set(FiloCol::Employee, employeeName(*current));
        // The total row puts the Total caption in the exit column and shows the employee's summed
        // minutes in both the minutes and hours columns.
        r.set(FiloCol::Out, ResStr(Rs::WtColTotal));
        r.set(FiloCol::Minutes, QString::number(sum), sum);
        r.set(FiloCol::Hours, hours(sum), sum);
        r.paintAll(Colour::Orange);
        rows.push_back(std::move(r));
    };
    for (const TWorkTimeAdvanced_FILO* f : list) {
        if (!current || f->ID() != current->ID()) {
            if (current)
                writeTotal();
            current = f;
            sum = 0;
        }
        Row r(FiloCol::Count);
        r.userId = f->ID();
        r.set(FiloCol::ScreenName, f->mandatory());
        r.set(FiloCol::Employee, employeeName(*f));
        r.set(FiloCol::In, f->DateTime_IN());
        r.set(FiloCol::Out, f->DateTime_OUT());
        r.set(FiloCol::Minutes, QString::number(f->minsTotal()), f->minsTotal());
        r.set(FiloCol::Hours, hours(f->minsTotal()), f->minsTotal());
        rows.push_back(std::move(r));
        sum += f->minsTotal();
    }
    if (current)
        writeTotal();
    return rows;
}

// --- Settings -------------------------------------------------------------------------------

int MaxShiftFinishAmount(int unitIndex)
{
    // Unit 0 counts hours and unit 1 counts minutes, so the maximum is the same span expressed in
    // either unit.
    return unitIndex == 0 ? kMaxShiftFinishMinutes / 60 : kMaxShiftFinishMinutes;
}

std::pair<int, int> ValidShiftFinish(qint64 amount, qint64 unitIndex)
{
    // Any unit index other than 1 means hours; a zero or negative amount becomes 6 before the cap
    // is applied.
    const int unit = unitIndex == 1 ? 1 : 0;
    if (amount <= 0)
        amount = 6;
    return {int(std::min<qint64>(amount, MaxShiftFinishAmount(unit))), unit};
}

quint16 ShiftFinishMinutes(int amount, int unitIndex)
{
    const auto [a, unit] = ValidShiftFinish(amount, unitIndex);
    // Hours are multiplied by 60. Because the amount is already capped, the result never exceeds
    // kMaxShiftFinishMinutes; amount 3 in unit 0 gives 180 as long as 3 hours is within the
    // maximum.
    return quint16(unit == 0 ? a * 60 : a);
}

std::pair<int, int> ReadPercentages(const QString& fileName)
{
    const TPercentages p = ReadPercentFile(fileName);
    return {p.overtime, p.restDay};
}

std::pair<QString, QString> SplitDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // Splits at the first blank only; text without a blank comes back whole, with an empty time
    // part.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {t, QString()};
    return {t.left(blank), t.mid(blank + 1).trimmed()};
}

QString JoinIds(const QList<quint32>& ids)
{
    QStringList parts;
    // Zero IDs are dropped: {5, 0, 7} gives "5,7", and an empty or all-zero list gives an empty
    // string.
    for (const quint32 id : ids)
        if (id != 0)
            parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace WorkTime
