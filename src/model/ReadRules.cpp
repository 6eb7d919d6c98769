/*
 * Implements the scalar and date conversions that TFieldTable applies to each field. Texts pass
 * through a per-thread cache so repeated short values share one QString. Numbers, Booleans and
 * reals are first parsed to optionals, and the JsonValue wrappers turn a missing key or a failed
 * parse into the caller's defaults. Dates are day counts from 30.12.1899 with the time as a
 * fraction. Now() reads a clock that a test can replace, or else the system clock with a cached
 * UTC offset.
 */
#include "model/ReadRules.h"

#include "platform/DateTimeText.h"
#include "wire/SameBytes.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <cmath>
#include <limits>

namespace ReadRules {

namespace {

constexpr qint64 kJulianDayOfZero = 2415019; // 30.12.1899
constexpr double kMsPerDay = 86400000.0;

std::function<TDateTime()>& nowSource()
{
    static std::function<TDateTime()> s;
    return s;
}

// The offset of local time from UTC that Now() uses, looked up once a minute.
struct TUtcOffsetCache {
    bool known = false;
    qint64 checkedAt = 0;
    qint64 offsetMs = 0;
};
TUtcOffsetCache& utcOffsetCache()
{
    static TUtcOffsetCache c;
    return c;
}

// For a negative day the fraction is subtracted, so day -1 at 12:00 gives -1.5, not -0.5.
TDateTime combine(qint64 days, qint64 ms)
{
    const double f = double(ms) / kMsPerDay;
    return days >= 0 ? double(days) + f : double(days) - f;
}

// Whole days and milliseconds of the day of a value.
void split(TDateTime v, qint64& days, qint64& ms)
{
    // Inverse of combine: -1.5 truncates to day -1 with |-0.5| of a day, i.e. 43200000 ms.
    days = qint64(std::trunc(v));
    ms = qint64(std::llround(std::fabs(v - double(days)) * kMsPerDay));
    // Rounding can reach a full day, e.g. 0.9999999999 gives 86400000 ms; that rolls to the next
    // day away from zero with ms 0, keeping ms below 86400000.
    if (ms >= qint64(kMsPerDay)) {
        ms = 0;
        days += v < 0 ? -1 : 1;
    }
}

} // namespace

QString SharedText(std::string_view s)
{
    constexpr size_t kMaxShared = 32;
    constexpr size_t kSlots = 1024;
    if (s.empty())
        return QString();
    // Texts over 32 bytes are not cached, which keeps every slot length within its quint8 and its
    // fixed byte array.
    if (s.size() > kMaxShared)
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    struct Slot {
        quint8 length = 0;
        char bytes[kMaxShared];
        QString text;
    };
    // Per thread, so no lock; the QStrings it hands out are shared safely.
    thread_local std::unique_ptr<Slot[]> cache(new Slot[kSlots]);
    // The length and the first and last (up to) eight bytes pick the slot,
    // read with fixed-size loads only (a copy of a variable length is a
    // call); the slot then holds the whole text to compare.
    quint64 head = 0;
    quint64 tail = 0;
    const size_t n = s.size();
    const char* p = s.data();
    if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
        quint32 a = 0, b = 0;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        head = a;
        tail = b;
    } else {
        // Texts of 1 to 3 bytes pack their first, middle and last byte: for "ab" that is 'a', 'b',
        // 'b'.
        head = quint8(p[0]) | quint64(quint8(p[n / 2])) << 8 | quint64(quint8(p[n - 1])) << 16;
    }
    quint64 h = (head * 0x9E3779B97F4A7C15ull) ^ (tail + n) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    // kSlots is a power of two, so the mask picks one of 1024 slots. A different text in the same
    // slot replaces it (no chaining).
    Slot& slot = cache[size_t(h) & (kSlots - 1)];
    if (slot.length == s.size() && SameBytes(slot.bytes, s.data(), s.size()))
        return slot.text;
    slot.text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    slot.length = quint8(s.size());
    std::memcpy(slot.bytes, s.data(), s.size());
    return slot.text;
}

QString NumberText(qint64 n)
{
    char digits[24];
    // Any qint64, sign included, needs at most 20 characters, so 24 never truncates.
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return SharedText(std::string_view(digits, size_t(end - digits)));
}

std::optional<qint64> ParseInt64(std::string_view text)
{
    qint64 v = 0;
    if (!JsonValue::parseInt64(text, v))
        return std::nullopt;
    return v;
}

std::optional<qint32> ParseInt32(std::string_view text)
{
    qint32 v = 0;
    if (!JsonValue::parseInt32(text, v))
        return std::nullopt;
    return v;
}

std::optional<double> ParseReal(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // A leading '+' is skipped here before from_chars parses the number.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" and " 1.5" fail, as do infinities and NaN.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// JSON true and false count as the numbers 1 and 0.
static int boolNumber(const JsonValue& v)
{
    // Gives 1 only when the value's number text is exactly "1"; anything else is 0.
    return v.numberText() == "1" ? 1 : 0;
}

qint32 Int32(const JsonValue& v, qint32 missing, qint32 bad)
{
    return v.isBool() ? boolNumber(v) : v.toInt(missing, bad);
}

qint64 Int64(const JsonValue& v, qint64 missing, qint64 bad)
{
    return v.isBool() ? boolNumber(v) : v.toInt64(missing, bad);
}

quint32 Low32(const JsonValue& v, quint32 missing, quint32 bad)
{
    // Booleans are turned into 0 or 1 here before toLow32 is reached.
    return v.isBool() ? quint32(boolNumber(v)) : v.toLow32(missing, bad);
}

double Real(const JsonValue& v, double missing, double bad)
{
    if (v.isMissing())
        return missing;
    return ParseReal(v.numberText()).value_or(bad);
}

std::optional<bool> ParseBool(std::string_view text, TBoolKind kind)
{
    switch (kind) {
    case TBoolKind::TextOne:
        return text == "1";
    case TBoolKind::Enabled:
        // Character-code comparison with "1": UTF-8 keeps the order of code
        // points, and only the first character can decide against a "1".
        return !text.empty() && (quint8(text[0]) > quint8('1') ||
                                 (text[0] == '1'));
    default:
        break;
    }
    // The numeric kinds reach here. A text that is not a 32-bit integer gives nothing, so the
    // caller uses its bad default.
    const auto n = ParseInt32(text);
    if (!n)
        return std::nullopt;
    switch (kind) {
    case TBoolKind::NonZero: return *n != 0;
    case TBoolKind::Positive: return *n > 0;
    case TBoolKind::EqualsOne: return *n == 1;
    default: return std::nullopt;
    }
}

bool Bool(const JsonValue& v, TBoolKind kind, bool missing, bool bad)
{
    if (v.isMissing())
        return missing;
    // JSON true and false count as 1 and 0 for every kind of Boolean.
    return ParseBool(v.numberText(), kind).value_or(bad);
}

// --- Dates and times -------------------------------------------------------------

TDateTime EncodeDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    // An invalid date such as 31.02 encodes as 0, the zero day itself.
    if (!d.isValid())
        return 0;
    return double(d.toJulianDay() - kJulianDayOfZero);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return double(((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec) / kMsPerDay;
}

// The year of "now" as the records read it (a source a test may replace).
static int currentYear()
{
    // Goes through Now(), so a replaced now source also fixes the year used for short or missing
    // years.
    return ToQDate(Now()).year();
}

std::optional<TDateTime> ParseDate(std::string_view text)
{
    const auto d = DateTimeText::parseDate(text, currentYear);
    if (!d)
        return std::nullopt;
    return double(d->toJulianDay() - kJulianDayOfZero);
}

std::optional<TDateTime> ParseTime(std::string_view text)
{
    const auto t = DateTimeText::parseTime(text);
    if (!t)
        return std::nullopt;
    return EncodeTime(t->hour(), t->minute(), t->second(), t->msec());
}

std::optional<TDateTime> ParseDateTime(std::string_view text)
{
    const auto parts = DateTimeText::parseDateTime(text, currentYear, true);
    if (!parts)
        return std::nullopt;
    const TDateTime t = parts->time.isValid() ? EncodeTime(parts->time.hour(), parts->time.minute(),
                                                           parts->time.second(), parts->time.msec())
                                              : 0;
    // A text without a date gives the time alone as a fraction of day 0.
    if (!parts->date.isValid())
        return t;
    const TDateTime d = double(parts->date.toJulianDay() - kJulianDayOfZero);
    // Same sign rule as combine: a negative date subtracts the time.
    return d >= 0 ? d + t : d - t;
}

std::optional<TDateTime> Parse(std::string_view text, TDateKind kind)
{
    switch (kind) {
    case TDateKind::Date: return ParseDate(text);
    case TDateKind::Time: return ParseTime(text);
    case TDateKind::DateTime: return ParseDateTime(text);
    }
    return std::nullopt;
}

TDateTime Date(const JsonValue& v, TDateKind kind, TDateMode mode, TDateDefault missing,
               TDateDefault bad)
{
    if (v.isMissing())
        return Resolve(missing);
    if (const auto d = Parse(v.utf8(), kind))
        return *d;
    // Only Strict throws. Try gives the missing default and Default gives bad; either may be
    // "now", resolved at read time.
    if (mode == TDateMode::Strict)
        throw TReadError("not a date or time: " + std::string(v.utf8()));
    return Resolve(mode == TDateMode::Try ? missing : bad);
}

TDateTime Now()
{
    if (const auto& s = nowSource())
        return s();
    // Records read "now" as a default for thousands of fields per answer:
    // local time from the epoch clock and a cached offset from UTC, looked up
    // again once a minute (so a change of daylight-saving time is seen within it).
    TUtcOffsetCache& cache = utcOffsetCache();
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // The offset is looked up again when unknown, a minute old, or when the clock has gone
    // backwards.
    if (!cache.known || utcMs - cache.checkedAt >= 60000 || utcMs < cache.checkedAt) {
        cache.known = true;
        cache.offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        cache.checkedAt = utcMs;
    }
    const qint64 offsetMs = cache.offsetMs;
    constexpr qint64 kDaysTo1970 = 25569; // 30.12.1899 .. 01.01.1970
    const qint64 localMs = utcMs + offsetMs;
    // Floor division for times before the epoch: localMs = -1 gives day -1 and ms 86399999, not
    // day 0 and ms -1.
    const qint64 days = localMs >= 0 ? localMs / 86400000 : (localMs - 86399999) / 86400000;
    return combine(days + kDaysTo1970, localMs - days * 86400000);
}

void ForgetUtcOffset()
{
    // Resets known, so the next Now() looks the offset up again.
    utcOffsetCache() = TUtcOffsetCache{};
}

void SetNowSource(std::function<TDateTime()> source)
{
    nowSource() = std::move(source);
}

TDateTime FromQDate(const QDate& d)
{
    return d.isValid() ? double(d.toJulianDay() - kJulianDayOfZero) : 0.0;
}

TDateTime FromQTime(const QTime& t)
{
    return t.isValid() ? double(t.msecsSinceStartOfDay()) / kMsPerDay : 0.0;
}

TDateTime FromQDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    return combine(dt.date().toJulianDay() - kJulianDayOfZero, dt.time().msecsSinceStartOfDay());
}

QDate ToQDate(TDateTime v)
{
    qint64 days = 0, ms = 0;
    split(v, days, ms);
    // Negative values keep their truncated day, matching split's convention.
    return QDate::fromJulianDay(days + kJulianDayOfZero);
}

QTime ToQTime(TDateTime v)
{
    qint64 days = 0, ms = 0;
    split(v, days, ms);
    // split keeps ms below 86400000, so the int conversion and the time of day stay in range.
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime ToQDateTime(TDateTime v)
{
    return QDateTime(ToQDate(v), ToQTime(v));
}

TDateTime DatePart(TDateTime v)
{
    qint64 days = 0, ms = 0;
    split(v, days, ms);
    return double(days);
}

TDateTime TimePart(TDateTime v)
{
    qint64 days = 0, ms = 0;
    split(v, days, ms);
    return double(ms) / kMsPerDay;
}

QString FormatDate(TDateTime v)
{
    return DateTimeText::formatDate(ToQDate(v));
}

QString FormatTime(TDateTime v)
{
    return DateTimeText::formatTime(ToQTime(v));
}

QString FormatDateTime(TDateTime v)
{
    // The two parts are joined with a single blank, as ParseDateTime reads them.
    return FormatDate(v) + QLatin1Char(' ') + FormatTime(v);
}

} // namespace ReadRules
