/*
 * Answers the work-time requests by command code. Answer opens a TWorkTimeStore on the call's
 * database, refuses when its tables could not be made, and routes the code to one handler each for
 * shifts, day plans, templates, holidays, the four numeric settings or the report. Every handler
 * reads fields of the call's query, checks ranges and existence, and then writes through the store
 * or reads from it. It returns JSON bodies, or nothing once refuse has logged the reason.
 * ReadShift turns the client's shift form into a WorkTime::TShift in minutes of the day. Report
 * builds one plan and pass list per employee, runs WorkTime::Compute, and writes four arrays into
 * one object.
 */
#include "WorkTimeRequests.h"

#include "Database.h"
#include "WorkTimeStore.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"
#include "wire/Protocol.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

Q_LOGGING_CATEGORY(lcServerWorkTimeRequests, "quorvel.server.worktime.requests")

namespace WorkTimeRequests {

namespace {

// period() refuses when daysTo reaches this value, so at most 366 days are accepted, counting both
// ends: 01.01.2024 to 31.12.2024 (daysTo 365) passes, while 01.01.2024 to 01.01.2025 (daysTo 366)
// is refused.
constexpr int kMaxPeriodDays = 366;
// Upper bound for every minutes attribute in ReadShift; the lower bound is 0.
constexpr int kMaxAttribMinutes = 240;
// Upper bound for the shift attribute percentages in ReadShift and for the holiday percentage set
// by code 56.
constexpr double kMaxAttribPercent = 500;
// Counted in QString units and applied to the untrimmed text, while emptiness is judged on the
// trimmed text; shift and template names use it.
constexpr int kMaxNameLength = 100;
// Checked against the raw description, while the three-character minimum in holidays() is checked
// on its simplified form.
constexpr int kMaxHolidayDescription = 50;
// The one date format both read from requests by date() and written into answers and refusal
// messages.
const QString kShownDate = QStringLiteral("dd.MM.yyyy");
const QString kShownTime = QStringLiteral("dd.MM.yyyy HH:mm:ss");

using Body = std::optional<QList<QByteArray>>;

// Logs the reason at warning level and yields the refused body, so each handler can end a failed
// check with a single return.
Body refuse(const TCall& c, const QString& why)
{
    qCWarning(lcServerWorkTimeRequests).noquote() << "request" << c.exe << "of" << c.operatorName << "refused:" << why;
    return std::nullopt;
}

// Wraps the fields written by fill in one JSON object; used for the one-field answers such as the
// new ID.
QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// Leading and trailing blanks are trimmed first; any text that is not a real dd.MM.yyyy date, such
// as 31.02.2024, gives nothing.
std::optional<QDate> date(const JsonValue& v)
{
    const QDate d = QDate::fromString(v.text().trimmed(), kShownDate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A time of day as the client writes it: a day fraction (0 <= f < 1, a value
// within a second of 1 being the end of the day) or "hh:nn[:ss]".
std::optional<int> minuteOfDay(const JsonValue& v)
{
    // A number is read as a fraction of the day; `!(f >= 0)` also turns away NaN, which an
    // ordinary `f < 0` test would let through.
    if (v.isNumber()) {
        const double f = v.toDouble(-1, -1);
        if (!(f >= 0) || f >= 1)
            return std::nullopt;
        // The modulo folds a fraction that rounds up to 1440 back to midnight: 0.5 gives 720
        // (12:00), and 0.99999 gives 1439.99 rounded to 1440, which becomes 0.
        return int(std::llround(f * 1440)) % 1440;
    }
    const QString t = v.text().trimmed();
    // Formats are tried in order and the first valid parse wins; seconds are dropped, so
    // "08:00:59" and "8:00" both give 480.
    for (const char* format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time.hour() * 60 + time.minute();
    }
    return std::nullopt;
}

// "1,5, 7" (empty parts skipped); nothing when a part is not a number >= 0.
std::optional<QList<qint64>> ids(const QString& text)
{
    // An empty text gives an empty list, not nothing; duplicates and 0 pass through here, and the
    // callers skip them.
    QList<qint64> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            return std::nullopt;
        out << id;
    }
    return out;
}

// Both dates must parse and from may not come after to; the two keys name the request fields,
// which differ between the plan requests and the report.
std::optional<std::pair<QDate, QDate>> period(const JsonValue& qry, const char* fromKey, const char* toKey)
{
    const auto from = date(qry[fromKey]), to = date(qry[toKey]);
    if (!from || !to || *from > *to || from->daysTo(*to) >= kMaxPeriodDays)
        return std::nullopt;
    return std::pair{*from, *to};
}

// --- Shifts --------------------------------------------------------------------------------------

Body addShift(const TCall& c, TWorkTimeStore& store)
{
    // The name is stored untrimmed, and the times must be in the full HH:mm:ss form; addShift
    // accepts neither day fractions nor "H:mm".
    const QString name = c.qry["NAME"].text();
    const QTime start = QTime::fromString(c.qry["STARTTIME"].text().trimmed(), QStringLiteral("HH:mm:ss"));
    const QTime end = QTime::fromString(c.qry["ENDTIME"].text().trimmed(), QStringLiteral("HH:mm:ss"));
    if (name.trimmed().isEmpty() || name.size() > kMaxNameLength || !start.isValid() || !end.isValid())
        return refuse(c, QStringLiteral("a new shift needs a name and two times"));
    // The store answers 0 when its tables are not ready or the insert fails, so any ID of 0 or
    // less is a refusal.
    const qint64 id = store.addShift(name, start, end);
    if (id <= 0)
        return refuse(c, QStringLiteral("the shift was not stored"));
    qCInfo(lcServerWorkTimeRequests).noquote() << c.operatorName << "added shift" << id;
    return QList<QByteArray>{object([&](TJsonWriter& w) { w.field("ID", id); })};
}

Body deleteShift(const TCall& c, TWorkTimeStore& store)
{
    // Deleted yields an empty body; InUse and Unknown both refuse, Unknown by leaving the switch
    // and reaching the final refusal.
    const qint64 id = c.qry["ID_SCHEDULE"].toInt64(0, 0);
    switch (store.deleteShift(id)) {
    case TWorkTimeStore::TDeleteResult::Deleted:
        qCInfo(lcServerWorkTimeRequests).noquote() << c.operatorName << "deleted shift" << id;
        return QList<QByteArray>{};
    case TWorkTimeStore::TDeleteResult::InUse:
        return refuse(c, QStringLiteral("shift %1 is planned for employees").arg(id));
    case TWorkTimeStore::TDeleteResult::Unknown:
        break;
    }
    return refuse(c, QStringLiteral("no shift %1").arg(id));
}

// The whole form is validated by ReadShift before anything is written, so a bad weekday or
// attribute leaves the stored shift untouched.
Body confirmShift(const TCall& c, TWorkTimeStore& store)
{
    QString why;
    const auto form = ReadShift(c.qry, &why);
    if (!form)
        return refuse(c, why);
    // Minutes from ReadShift lie in 0 to 1439, so the sum never wraps past midnight: 450 gives
    // 07:30:00.
    const QTime start = QTime(0, 0).addSecs(form->start * 60), end = QTime(0, 0).addSecs(form->end * 60);
    // saveShift fails both for an unknown ID and for a failed write; the refusal reports either
    // case as a missing shift.
    if (!store.saveShift(form->shift, start, end))
        return refuse(c, QStringLiteral("no shift %1").arg(form->shift.id));
    // The audit row is written only after the shift is saved, and only when the request has no
    // LOG_FUNC key; its time is local server time in the shown format.
    if (!c.qry["LOG_FUNC"].exists()) {
        TEventRow audit;
        audit.kind = THistoryKind::Audit;
        audit.time = QDateTime::currentDateTime().toString(kShownTime);
        audit.admin = c.operatorId;
        audit.value = kAuditConfirmShift;
        c.db.addEvents({audit});
    }
    qCInfo(lcServerWorkTimeRequests).noquote() << c.operatorName << "confirmed shift" << form->shift.id;
    return QList<QByteArray>{object([&](TJsonWriter& w) { w.field("ID", form->shift.id); })};
}

// --- Day plans -----------------------------------------------------------------------------------

Body getPlan(const TCall& c, TWorkTimeStore& store)
{
    // The answer has one object per accepted user per day of the period, in request order: users
    // "3,3,9" for 01.03 to 03.03 give three rows for 3 and three for 9, provided both exist.
    const auto users = ids(c.qry["ID_USER"].text());
    const auto p = period(c.qry, "DATE_FROM", "DATE_TO");
    if (!users || !p)
        return refuse(c, QStringLiteral("unreadable users or period"));
    TJsonWriter w;
    w.beginArray();
    QSet<qint64> seen;
    for (qint64 user : *users) {
        // User 0, repeats and unknown users are skipped without refusing, so a partly wrong list
        // still answers for the rest.
        if (user == 0 || seen.contains(user) || !store.userExists(user))
            continue;
        seen.insert(user);
        const auto plan = store.plan(user, p->first, p->second);
        // A day with no stored plan row is reported with shift 0, which is how the plan marks a
        // day without a shift.
        for (QDate d = p->first; d <= p->second; d = d.addDays(1))
            w.beginObject()
                .field("ID_USER", user)
                .field("DATE", d.toString(kShownDate))
                .field("ID_SCHEDULE", plan.value(d, 0))
                .endObject();
    }
    w.endArray();
    return QList<QByteArray>{w.take()};
}

// Every entry is checked before the store is called, so one bad day, user or shift refuses the
// whole list and nothing is written.
Body setPlan(const TCall& c, TWorkTimeStore& store)
{
    const auto p = period(c.qry, "DATE_FROM", "DATE_TO");
    const JsonValue list = c.qry["USER_DAY_SCHEDULE"];
    if (!p || !list.isArray())
        return refuse(c, QStringLiteral("unreadable period or days"));
    QList<TWorkTimeStore::TPlanEntry> entries;
    // The shift cache starts with 0, so a day without a shift is accepted without a lookup; each
    // user or shift ID is looked up at most once per request.
    QSet<qint64> knownUsers, knownShifts{0};
    for (const JsonValue e : list) {
        TWorkTimeStore::TPlanEntry entry;
        // The -1 fallbacks fail the checks below (a user must be above 0, a shift at least 0), so
        // an entry without an ID is refused.
        entry.user = e["ID_USER"].toInt64(-1, -1);
        entry.shift = e["ID_SCHEDULE"].toInt64(-1, -1);
        const auto d = date(e["DATE"]);
        if (!d || *d < p->first || *d > p->second)
            return refuse(c, QStringLiteral("a day outside the period"));
        entry.day = *d;
        if (!knownUsers.contains(entry.user)) {
            if (entry.user <= 0 || !store.userExists(entry.user))
                return refuse(c, QStringLiteral("no user %1").arg(entry.user));
            knownUsers.insert(entry.user);
        }
        if (!knownShifts.contains(entry.shift)) {
            if (entry.shift < 0 || !store.shiftExists(entry.shift))
                return refuse(c, QStringLiteral("no shift %1").arg(entry.shift));
            knownShifts.insert(entry.shift);
        }
        entries << entry;
    }
    // The store writes with INSERT OR REPLACE in list order, so if one user and day appear twice
    // the later entry wins; days of the period that are not listed keep their old plan.
    if (!store.setPlan(entries))
        return refuse(c, QStringLiteral("the days were not stored"));
    qCInfo(lcServerWorkTimeRequests).noquote() << c.operatorName << "planned" << entries.size() << "days";
    return QList<QByteArray>{};
}

// --- Templates -----------------------------------------------------------------------------------

Body templates(const TCall& c, TWorkTimeStore& store)
{
    // Code 74 lists templates with no right check; 71 adds, 72 edits, and 73 reaches the delete at
    // the end, and all three need one of the two rights.
    if (c.exe == 74)
        return store.templateList();
    // The templates window belongs to the shift editor, the schedule grid to the planners.
    if (!c.hasRight(rightSettingsMenu) && !c.hasRight(rightManageShifts))
        return refuse(c, QStringLiteral("no right to change templates"));
    const qint64 id = c.qry["ID_TEMPLATE"].toInt64(0, 0);
    const QString name = c.qry["DESCRIPTION"].text();
    const bool nameOk = !name.trimmed().isEmpty() && name.size() <= kMaxNameLength;
    if (c.exe == 71) {
        // An unusable name skips the insert, and the store answers 0 on failure, so both cases end
        // in the same refusal.
        const qint64 added = nameOk ? store.addTemplate(name) : 0;
        if (added <= 0)
            return refuse(c, QStringLiteral("a template needs a name"));
        return QList<QByteArray>{object([&](TJsonWriter& w) { w.field("ID_TEMPLATE", added); })};
    }
    if (c.exe == 72) {
        // Shift IDs each followed by ";" (the last ";" may be missing); 0 is a day without a shift.
        QString items;
        // The items are rebuilt in normal form: " 3; 0;5" is stored as "3;0;5;". Empty parts are
        // skipped, so an empty ITEMS stores an empty text, and every non-zero ID must name an
        // existing shift.
        for (const QString& part : c.qry["ITEMS"].text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 shift = part.trimmed().toLongLong(&ok);
            if (!ok || shift < 0 || (shift != 0 && !store.shiftExists(shift)))
                return refuse(c, QStringLiteral("template items are not shifts: %1").arg(c.qry["ITEMS"].text()));
            items += QString::number(shift) + QLatin1Char(';');
        }
        // The items are checked before the name, so a request with bad items and a bad name
        // reports the items; editTemplate succeeds only when exactly one row changed.
        if (!nameOk || !store.editTemplate(id, name, items))
            return refuse(c, QStringLiteral("no template %1, or no name").arg(id));
        return QList<QByteArray>{object([&](TJsonWriter& w) { w.field("ID_TEMPLATE", id); })};
    }
    if (!store.deleteTemplate(id))
        return refuse(c, QStringLiteral("no template %1").arg(id));
    return QList<QByteArray>{};
}

// --- Holidays ---------------------------------------------------------------------------------------

Body holidays(const TCall& c, TWorkTimeStore& store)
{
    // 52 lists one year, 53 adds, 55 edits, 54 deletes and 56 sets the percentage; Answer sends
    // only these five codes here.
    switch (c.exe) {
    case 52: {
        const qint64 year = c.qry["DATE_YEAR"].toInt64(-1, -1);
        if (year < 1900 || year > 9999)
            return refuse(c, QStringLiteral("no such year"));
        return store.holidayList(int(year));
    }
    case 53:
    case 55: {
        TWorkTimeStore::THolidayRow row;
        // ID 0 makes saveHoliday insert; an edit needs an ID above 0, which the check below
        // enforces.
        row.id = c.exe == 55 ? c.qry["ID_HOLIDAY"].toInt64(-1, -1) : 0;
        const qint64 day = c.qry["DATE_DAY"].toInt64(0, 0), month = c.qry["DATE_MONTH"].toInt64(0, 0),
                     year = c.qry["DATE_YEAR"].toInt64(0, 0);
        // Impossible combinations within these ranges, such as day 31 of month 2, still make an
        // invalid QDate and are refused below.
        row.date = day > 0 && day <= 31 && month > 0 && month <= 12 && year >= 1900 && year <= 9999
                       ? QDate(int(year), int(month), int(day))
                       : QDate();
        row.description = c.qry["DESCRIPTION"].text();
        // Whitespace is collapsed only for the length test: the description needs at least three
        // characters once runs of blanks are squeezed, but it is stored as sent.
        const QString plain = row.description.simplified();
        // Any non-zero value is stored as 1; only checked holidays are counted by the report.
        row.checked = c.qry["IS_CHECKED"].toInt(1, 1) != 0 ? 1 : 0;
        // The worked-instead date arrives in STARTTIME as dd.MM.yyyy; an unreadable date or a year
        // of 1900 or earlier clears it, and the store then writes an empty text.
        const QDate work = date(c.qry["STARTTIME"]).value_or(QDate());
        row.workDate = work.isValid() && work.year() > 1900 ? work : QDate();
        if (!row.date.isValid() || plain.size() < 3 || row.description.size() > kMaxHolidayDescription ||
            (c.exe == 55 && row.id <= 0))
            return refuse(c, QStringLiteral("a holiday needs a valid date and a description"));
        // saveHoliday returns -1 when another holiday already has that date, 0 or less when the
        // write failed or an edit matched no row, and the holiday's ID otherwise.
        const qint64 id = store.saveHoliday(row);
        if (id == -1)
            return refuse(c, QStringLiteral("a holiday on %1 exists").arg(row.date.toString(kShownDate)));
        if (id <= 0)
            return refuse(c, QStringLiteral("no holiday %1").arg(row.id));
        qCInfo(lcServerWorkTimeRequests).noquote() << c.operatorName << "stored holiday" << id;
        return QList<QByteArray>{object([&](TJsonWriter& w) { w.field("ID_HOLIDAY", id); })};
    }
    case 54:
        if (!store.deleteHoliday(c.qry["ID_HOLIDAY"].toInt64(0, 0)))
            return refuse(c, QStringLiteral("no such holiday"));
        return QList<QByteArray>{};
    case 56: {
        const double percent = c.qry["E_HOLIDAY"].toDouble(-1, -1);
        // The negated range test also refuses NaN; the value is rounded to two decimals first, so
        // 12.345 becomes round(1234.5)/100 = 12.35, and a failed store write gets the same
        // refusal.
        if (!(percent >= 0 && percent <= kMaxAttribPercent) || !store.setHolidayPercent(std::round(percent * 100) / 100))
            return refuse(c, QStringLiteral("holiday percentage out of range"));
        return QList<QByteArray>{};
    }
    default:
        return std::nullopt;
    }
}

// Each of the four keys must be a whole number from 0 to 99999 and is stored as soon as it passes,
// in this order, so a refusal on a later key leaves the earlier ones written.
Body unspecified(const TCall& c, TWorkTimeStore& store)
{
    for (const char* key : {"WORK_LOW", "WORK_HIGH", "MINS_SHIFT_END", "MINS_SHIFT_INDEX"}) {
        const qint64 v = c.qry[key].toInt64(-1, -1);
        if (v < 0 || v > 99999)
            return refuse(c, QStringLiteral("%1 out of range").arg(QLatin1String(key)));
        store.setSetting(QLatin1String(key), QString::number(v));
    }
    return QList<QByteArray>{};
}

// Formats a present time, or returns the fixed text the report uses for a missing one ("-1" for a
// missing entry, "0" for a missing exit, empty for FILO).
QString shown(const std::optional<QDateTime>& t, const char* missing)
{
    return t ? t->toString(kShownTime) : QString::fromLatin1(missing);
}

} // namespace

// The shift needs an ID above 0, a name and both times. ATTRIBS, RESTS and WEEKDAYS are optional,
// and anything present but malformed refuses the whole form. On refusal why is always set and the
// shift is not returned.
std::optional<TShiftForm> ReadShift(const JsonValue& qry, QString* why)
{
    TShiftForm f;
    WorkTime::TShift& s = f.shift;
    s.id = qry["ID"].toInt64(0, 0);
    s.name = qry["NAME"].text();
    const auto start = minuteOfDay(qry["STARTTIME"]), end = minuteOfDay(qry["ENDTIME"]);
    if (s.id <= 0 || s.name.trimmed().isEmpty() || s.name.size() > kMaxNameLength || !start || !end) {
        *why = QStringLiteral("a shift needs its ID, a name and its times");
        return std::nullopt;
    }
    f.start = *start;
    f.end = *end;
    const JsonValue a = qry["ATTRIBS"];
    if (a.isObject()) {
        auto minutes = [&](const char* key, int& out) {
            // The value is stored even when out of range; the false result then stops the whole
            // check chain below.
            const qint64 v = a[key].toInt64(0, -1);
            out = int(v);
            return v >= 0 && v <= kMaxAttribMinutes;
        };
        auto percent = [&](const char* key, double& out) {
            out = a[key].toDouble(0, -1);
            return out >= 0 && out <= kMaxAttribPercent;
        };
        // Any non-zero value switches the count on.
        auto on = [&](const char* key) { return a[key].toInt64(0, 0) != 0; };
        WorkTime::TAttributes& t = s.attribs;
        t.countLate = on("CHK_LATE");
        t.countEarly = on("CHK_EARLY");
        t.countOvertime = on("CHK_OT");
        t.countRestDay = on("CHK_WORKRESTDAY");
        // The checks short-circuit at the first value out of range, so only that one attribute is
        // reported.
        if (!minutes("SE_LATE", t.lateAfter) || !minutes("SE_EARLY", t.earlyBefore) ||
            !minutes("SE_OT", t.overtimeAfter) || !minutes("SE_FLOATING_REST", t.floatingRest) ||
            !percent("E_LATE", t.latePercent) || !percent("E_EARLY", t.earlyPercent) ||
            !percent("E_OT", t.overtimePercent) || !percent("E_WORKRESTDAY", t.restDayPercent)) {
            *why = QStringLiteral("shift %1: an attribute is out of range").arg(s.id);
            return std::nullopt;
        }
    } else if (!a.isNull() && a.exists()) {
        *why = QStringLiteral("shift %1: ATTRIBS is not an object").arg(s.id);
        return std::nullopt;
    }
    const JsonValue rests = qry["RESTS"], weekdays = qry["WEEKDAYS"];
    if ((rests.exists() && !rests.isArray()) || (weekdays.exists() && !weekdays.isArray())) {
        *why = QStringLiteral("shift %1: RESTS and WEEKDAYS are lists").arg(s.id);
        return std::nullopt;
    }
    // Rests are kept in the order the client sends them; saveShift keeps that order, and the first
    // rest also goes into the shift's own columns.
    for (const JsonValue r : rests) {
        const auto rs = minuteOfDay(r["STARTTIME"]), re = minuteOfDay(r["ENDTIME"]);
        if (!r.isObject() || !rs || !re) {
            *why = QStringLiteral("shift %1: a rest without valid times").arg(s.id);
            return std::nullopt;
        }
        s.rests << WorkTime::TSpan{*rs, *re};
    }
    for (const JsonValue d : weekdays) {
        const qint64 day = d["ID_DAY"].toInt64(0, 0);
        const auto ds = minuteOfDay(d["STARTTIME"]), de = minuteOfDay(d["ENDTIME"]);
        // The day number picks a row of seven: anything else is refused, never used.
        if (!d.isObject() || day < 1 || day > 7 || s.days[day - 1] || !ds || !de) {
            *why = QStringLiteral("shift %1: a weekday that is not 1 to 7, twice, or without valid times").arg(s.id);
            return std::nullopt;
        }
        // Day 1 fills slot 0; the duplicate test above relies on the slot being empty until its
        // day is seen once.
        s.days[day - 1] = WorkTime::TSpan{*ds, *de};
    }
    return f;
}

std::optional<QByteArray> Report(TWorkTimeStore& store, const JsonValue& qry, QString* why)
{
    // The report uses its own field names for the period and the user list, but the same 366-day
    // limit and ID rules as the plan requests.
    const auto p = period(qry, "DATE_START", "DATE_STOP");
    const auto users = ids(qry["USER_LIST"].text());
    if (!p || !users) {
        *why = QStringLiteral("unreadable period or user list");
        return std::nullopt;
    }
    WorkTime::TOptions o;
    const qint64 finish = qry["SE_SHIFTFINISH"].toInt64(0, -1);
    const qint64 outOfShift = qry["OUTOFSHIFT"].toInt64(0, -1);
    const qint64 pOt = qry["PERCENTOT"].toInt64(100, -1), pRest = qry["PERCENTDO"].toInt64(100, -1);
    // The shift-finish setting travels as 16-bit minutes.
    if (finish < 0 || finish > 65535 || outOfShift < 0 || outOfShift > 2 || pOt < 0 || pOt > 10000 || pRest < 0 ||
        pRest > 10000) {
        *why = QStringLiteral("a counting option is out of range");
        return std::nullopt;
    }
    // 0, which is also the fallback for a missing value, means 360 minutes.
    o.shiftFinish = finish > 0 ? int(finish) : 360;
    o.alignStart = qry["SHIFTSTART"].toInt64(0, 0) != 0;
    o.alignEnd = qry["SHIFTSTOP"].toInt64(0, 0) != 0;
    o.minusToZero = qry["MINUS"].toInt64(0, 0) != 0;
    o.visualOnly = qry["VISUALS"].toInt64(0, 0) != 0;
    o.outOfShift = int(outOfShift);
    o.overtimePercent = double(pOt);
    o.restDayPercent = double(pRest);
    // The holiday percentage comes from the stored setting, not from the request.
    o.holidayPercent = store.holidayPercent();

    const auto [from, to] = *p;
    WorkTime::TCalendar calendar;
    calendar.shifts = store.shifts();
    calendar.holidays = store.holidays(from, to);
    // Both ends count: 01.03 to 31.03 gives 31 days, which is the size of each DAILY row.
    const int dayCount = int(from.daysTo(to)) + 1;

    TJsonWriter common, daily, detail, filo;
    for (TJsonWriter* w : {&common, &daily, &detail, &filo})
        w->beginArray();
    // The store drops unknown IDs and repeats and sorts by name, so the report follows name order,
    // not request order.
    for (const TWorkTimeStore::TEmployee& e : store.employees(*users)) {
        // simplified() removes the double blank an empty middle name leaves behind: "Ann", "",
        // "Lee" becomes "Ann Lee".
        const QString name = QStringList{e.first, e.middle, e.last}.join(QLatin1Char(' ')).simplified();
        // A day before and two after: night shifts across the ends of the period.
        calendar.plan = store.plan(e.id, from.addDays(-1), to.addDays(1));
        // Each returned day must fall within from..to, because its offset from from indexes perDay
        // below.
        const QList<WorkTime::TDay> days =
            WorkTime::Compute(store.passes(e.id, from.addDays(-1).startOfDay(), to.addDays(2).startOfDay()), calendar,
                              o, from, to);
        // Filled with zeros, so a day without any record still shows 0 minutes in DAILY.
        QList<int> perDay(dayCount, 0);
        qint64 total = 0;
        for (const WorkTime::TDay& d : days) {
            perDay[int(from.daysTo(d.date))] += d.total;
            total += d.total;
            // DETAIL gets one row per record and FILO one row per day, each repeating the
            // employee's ID and name.
            for (const WorkTime::TRecord& r : d.records)
                detail.beginObject()
                    .field("ID", e.id)
                    .field("NAME", name)
                    .field("DAY_START", shown(r.in, "-1"))
                    .field("DAY_STOP", shown(r.out, "0"))
                    .field("MINS_START_STOP", r.minutes)
                    .field("REST_INTERVAL", r.restText)
                    .field("REST_MINS", r.restMinutes)
                    .field("EARLY", r.early)
                    .field("LATE", r.late)
                    .field("OT", r.overtime)
                    .field("REST", r.restDay)
                    .field("HOLIDAY", r.holiday)
                    .field("TOTAL", r.total)
                    .field("VIRTUAL_STOP", r.virtualOut ? 1 : 0)
                    .field("VIRTUAL_START", r.virtualIn ? 1 : 0)
                    .field("SCHEDULE_NAME", d.shiftName)
                    .field("MANDATORY", e.screen)
                    .field("NAME_FORM", name)
                    .field("DEPT_NAME", e.department)
                    .endObject();
            filo.beginObject()
                .field("ID", e.id)
                .field("NAME", name)
                .field("FILO_START", shown(d.firstIn, ""))
                .field("FILO_STOP", shown(d.lastOut, ""))
                .field("FILO_MINS", d.span)
                .field("MANDATORY", e.screen)
                .field("NAME_FORM", name)
                .endObject();
        }
        // TOTALKOEF is hours times the employee's rate, rounded to two decimals and always written
        // with two: 450 minutes at rate 1.5 gives 7.5 × 1.5 = "11.25", and 500 minutes at rate 1
        // gives 8.333, written as "8.33".
        common.beginObject()
            .field("ID", e.id)
            .field("NAME", name)
            .field("TOTALMINS", total)
            .rawField("TOTALKOEF", QByteArray::number(std::round(double(total) / 60.0 * e.rate * 100) / 100, 'f', 2))
            .field("MANDATORY", e.screen)
            .field("NAME_FORM", name)
            .endObject();
        // The per-day fields are numbered from 1, so a three-day period gives MINS_1 to MINS_3,
        // each followed by the name of the shift planned for that day.
        daily.beginObject().field("ID", e.id).field("NAME", name).field("TOTAL_DAYS", dayCount);
        for (int i = 0; i < dayCount; ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            daily.field(QByteArray("MINS_" + n).constData(), perDay.at(i));
            daily.field(QByteArray("SCHEDULE_NAME_" + n).constData(),
                        WorkTime::PlannedShiftName(calendar, from.addDays(i)));
        }
        daily.field("TOTAL_MINS", total)
            .field("MANDATORY", e.screen)
            .field("NAME_FORM", name)
            .field("EGN", e.egn)
            .field("CARD", QString::number(e.card))
            .field("NDOG", QString::number(e.contract))
            .endObject();
    }
    // The buffer is sized from the four arrays so far, plus room for the four keys and the braces.
    TJsonWriter w(common.data().size() + daily.data().size() + detail.data().size() + filo.data().size() + 64);
    w.beginObject();
    // Each array is closed only here, after all employees are written, and then moved into the one
    // answer object.
    w.key("COMMON").raw(common.endArray().take());
    w.key("DAILY").raw(daily.endArray().take());
    w.key("DETAIL").raw(detail.endArray().take());
    w.key("FILO").raw(filo.endArray().take());
    w.endObject();
    return w.take();
}

// A store is built for every call, and its constructor runs the CREATE IF NOT EXISTS statements
// each time.
std::optional<QList<QByteArray>> Answer(const TCall& c)
{
    TWorkTimeStore store(c.db);
    if (!store.ready())
        return refuse(c, QStringLiteral("the work-time tables are not available"));
    switch (c.exe) {
    case 81:
        return store.shiftList();
    case 83:
        return addShift(c, store);
    case 85:
        return deleteShift(c, store);
    case 86:
        return confirmShift(c, store);
    case 64:
        return setPlan(c, store);
    case 65:
        return getPlan(c, store);
    case 71:
    case 72:
    case 73:
    case 74:
        return templates(c, store);
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
        return holidays(c, store);
    case 87:
        return unspecified(c, store);
    // The report is the only request whose body comes from a non-refusing helper; its reason is
    // passed on to refuse here.
    case 33: {
        QString why;
        const auto report = Report(store, c.qry, &why);
        if (!report)
            return refuse(c, why);
        return QList<QByteArray>{*report};
    }
    default:
        return refuse(c, QStringLiteral("not a work-time request"));
    }
}

} // namespace WorkTimeRequests
