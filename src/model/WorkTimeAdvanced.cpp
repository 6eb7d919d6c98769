/*
 * Parses the four record kinds of the advanced work-time report from JSON objects and keeps one
 * shared list per kind. Each constructor reads named keys through a static field table that is
 * built on first use. The common record also derives an hours text from its minutes. The daily
 * record first bounds its day count, then sizes its minute and schedule arrays and fills them in a
 * single pass over the object's keys. The detail record turns two keys into flags. HoursText and
 * dayOfKey are the helpers these steps share.
 */
#include "model/WorkTimeAdvanced.h"

#include <string_view>

// Works on the magnitude: negating through unsigned arithmetic also covers the lowest qint64,
// whose signed negation would overflow. For 125, 125 / 60 is 2 and 125 % 60 is 5, padded to "05",
// which gives "2:05".
QString HoursText(qint64 minutes)
{
    // The sign goes in front of the whole text: -61 is "-1:01", never "-1:0-1".
    const quint64 m = minutes < 0 ? quint64(0) - quint64(minutes) : quint64(minutes);
    QString s = minutes < 0 ? QStringLiteral("-") : QString();
    s += QString::number(m / 60);
    s += QLatin1Char(':');
    s += QString::number(m % 60).rightJustified(2, QLatin1Char('0'));
    return s;
}

namespace {

// Day number of a key "<prefix><n>" (n written without leading zeros); 0 when
// the key is not one.
int dayOfKey(std::string_view key, std::string_view prefix)
{
    // The key must be longer than the prefix, so a bare "MINS_" has no digits and gives 0.
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return 0;
    const std::string_view digits = key.substr(prefix.size());
    // At most four digits keeps n well inside int, and a leading zero is refused, so "MINS_07"
    // gives 0 instead of day 7. digits cannot be empty here, so front() is valid.
    if (digits.size() > 4 || digits.front() == '0')
        return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        // For "MINS_12" n becomes 1, then 12.
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

TWorkTimeAdvanced_Common::TWorkTimeAdvanced_Common(const JsonValue& js)
{
    using F = TFieldTable<TWorkTimeAdvanced_Common>;
    using C = TWorkTimeAdvanced_Common;
    // The final step derives fhours from fminsTotal; a TOTALMINS of 125 gives "2:05".
    static const F table{
        F::Int64("ID", &C::fID),
        F::Text("NAME", &C::fuserName),
        F::Int32("TOTALMINS", &C::fminsTotal),
        F::Real("TOTALKOEF", &C::ftotalKoef),
        F::Text("MANDATORY", &C::fmandatory),
        F::Text("NAME_FORM", &C::fnameForm),
        F::Step([](C& c) { c.fhours = HoursText(c.fminsTotal); }),
    };
    table.read(*this, js);
}

TWorkTimeAdvanced_Daily::TWorkTimeAdvanced_Daily(const JsonValue& js)
{
    using F = TFieldTable<TWorkTimeAdvanced_Daily>;
    using D = TWorkTimeAdvanced_Daily;
    static const F table{
        F::Int64("ID", &D::fID),
        F::Text("NAME", &D::fuserName),
        // The server's count is not trusted to size the arrays.
        F::Custom("TOTAL_DAYS",
                  [](D& d, const JsonValue& v) {
                      // A negative count becomes 0 and a count above the limit is cut to it, so a
                      // TOTAL_DAYS of 1000 yields 366 days.
                      d.fDayCount = qBound(0, ReadRules::Int32(v), kMaxReportDays);
                  }),
        F::Int32("TOTAL_MINS", &D::fminsTotal),
        F::Text("MANDATORY", &D::fmandatory),
        F::Text("NAME_FORM", &D::fnameForm),
        F::Text("EGN", &D::fEGN),
        F::Text("CARD", &D::fCard),
        F::Text("NDOG", &D::fNDog),
    };
    table.read(*this, js);

    const int n = fDayCount;
    // The arrays are sized only after the table read, so they follow the bounded count. Every day
    // starts at 0 minutes and an empty schedule name, which is what a missing MINS_i or
    // SCHEDULE_NAME_i leaves behind.
    fDays.assign(size_t(n), 0);
    fSchedule = QStringList(n, QString());
    // With no days there is nothing to fill, and a non-object has no keys to walk.
    if (n == 0 || !js.isObject())
        return;
    // One walk over the pairs; the first pair of a repeated key wins.
    std::vector<bool> minsSeen(size_t(n), false);
    std::vector<bool> nameSeen(size_t(n), false);
    for (qsizetype i = 0; i < js.size(); ++i) {
        const std::string_view key = js.keyAt(i);
        // Day numbers outside 1..n are dropped, for example MINS_400 when there are 366 days. A
        // key that matches neither prefix is ignored.
        if (const int day = dayOfKey(key, "MINS_"); day >= 1 && day <= n) {
            if (!minsSeen[size_t(day - 1)]) {
                minsSeen[size_t(day - 1)] = true;
                // The index is day - 1, so MINS_1 fills fDays[0].
                fDays[size_t(day - 1)] = ReadRules::Int32(js.at(i));
            }
        } else if (const int d2 = dayOfKey(key, "SCHEDULE_NAME_"); d2 >= 1 && d2 <= n) {
            if (!nameSeen[size_t(d2 - 1)]) {
                nameSeen[size_t(d2 - 1)] = true;
                fSchedule[d2 - 1] = js.at(i).text();
            }
        }
    }
}

TWorkTimeAdvanced_Detail::TWorkTimeAdvanced_Detail(const JsonValue& js)
{
    using F = TFieldTable<TWorkTimeAdvanced_Detail>;
    using D = TWorkTimeAdvanced_Detail;
    // A flag is set by a number other than 0.
    auto flag = [](bool D::*m) {
        return [m](D& d, const JsonValue& v) {
            // A value such as "1" sets the flag. "0", a value that does not parse as an integer,
            // or a missing key leaves it false.
            const auto n = ReadRules::ParseInt64(v.utf8());
            d.*m = v.exists() && n && *n != 0;
        };
    };
    static const F table{
        F::Int64("ID", &D::fID),
        F::Text("NAME", &D::fuserName),
        F::Text("DAY_START", &D::fDateTime_IN),
        F::Text("DAY_STOP", &D::fDateTime_OUT),
        F::Int64("MINS_START_STOP", &D::fminsTotal),
        F::Text("REST_INTERVAL", &D::fRestInterval),
        F::Int64("REST_MINS", &D::fRestminsTotal),
        F::Int64("EARLY", &D::fminsEarly),
        F::Int64("LATE", &D::fminsLate),
        F::Int64("OT", &D::fminsOT),
        F::Int64("REST", &D::fminsRest),
        F::Int64("HOLIDAY", &D::fminsHoliday),
        F::Int64("TOTAL", &D::fminsFinalTotal),
        F::Custom("VIRTUAL_STOP", flag(&D::fvirtualStop)),
        F::Custom("VIRTUAL_START", flag(&D::fvirtualStart)),
        F::Text("SCHEDULE_NAME", &D::fscheduleName),
        F::Text("MANDATORY", &D::fmandatory),
        F::Text("NAME_FORM", &D::fnameForm),
        F::Text("DEPT_NAME", &D::fdepartment),
    };
    table.read(*this, js);
}

TWorkTimeAdvanced_FILO::TWorkTimeAdvanced_FILO(const JsonValue& js)
{
    using F = TFieldTable<TWorkTimeAdvanced_FILO>;
    using L = TWorkTimeAdvanced_FILO;
    static const F table{
        F::Int64("ID", &L::fID),
        F::Text("NAME", &L::fuserName),
        F::Text("FILO_START", &L::fDateTime_IN),
        F::Text("FILO_STOP", &L::fDateTime_OUT),
        F::Int64("FILO_MINS", &L::fminsTotal),
        F::Text("MANDATORY", &L::fmandatory),
        F::Text("NAME_FORM", &L::fnameForm),
    };
    table.read(*this, js);
}

// Each report kind has its own process-wide list, made on the first call.
TOwnerList<TWorkTimeAdvanced_Common>& WorkTimeCommonList()
{
    static TOwnerList<TWorkTimeAdvanced_Common> list;
    return list;
}

TOwnerList<TWorkTimeAdvanced_Daily>& WorkTimeDailyList()
{
    static TOwnerList<TWorkTimeAdvanced_Daily> list;
    return list;
}

TOwnerList<TWorkTimeAdvanced_Detail>& WorkTimeDetailList()
{
    static TOwnerList<TWorkTimeAdvanced_Detail> list;
    return list;
}

TOwnerList<TWorkTimeAdvanced_FILO>& WorkTimeFILOList()
{
    static TOwnerList<TWorkTimeAdvanced_FILO> list;
    return list;
}
