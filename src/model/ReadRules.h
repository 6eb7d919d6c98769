#pragma once
// Reading rules shared by every record built from a server answer, and the
// field table that applies them.
//
// Rules (one object in, one record out; nothing here ever fails a read unless
// a field asks for the strict mode):
//   - A key that is missing gives the field its "missing" default.
//   - A present key is read as the text of its value: the characters of a
//     string, the literal digits of a number ("true"/"false" for Booleans,
//     empty for null, arrays and objects). Where a number or a Boolean is
//     read, JSON true and false count as 1 and 0.
//   - Integers: decimal with an optional sign, no blanks. A text that is not
//     one, or that does not fit the conversion (32 or 64 bits, signed), gives
//     the "bad" default. A field narrower than its conversion keeps the
//     low-order bits of the converted value (static_cast semantics: a 32-bit
//     conversion into an unsigned 64-bit field is sign-extended).
//   - Booleans come in several kinds (TBoolKind); the numeric kinds use the
//     32-bit conversion and give the "bad" default for a non-number.
//   - Reals use "." as decimal separator; a non-number gives the "bad" default.
//   - Dates and times are day counts from 30.12.1899 with the time of day as
//     the fraction (TDateTime), read from "dd.mm.yyyy", "hh:nn[:ss[.zzz]]" or
//     "dd.mm.yyyy hh:nn[:ss[.zzz]]". TDateMode says what an unreadable text
//     does: Try keeps the missing default, Default stores the bad default,
//     Strict throws TReadError (the answer is abandoned by the dispatcher).
//
// A record declares its keys once, in reading order:
//
//   using F = TFieldTable<TCard>;
//   static const F table{
//       F::Int64("ID_USER", &TCard::fID_USER),              // 64-bit, 0 / 0
//       F::Int32("TIMEZONE", &TCard::fTimeZone),            // 32-bit into a byte
//       F::Text("CARD_DESCRIPTION", &TCard::fCARD_DESCRIPTION),
//       F::DateTime("TIME", &TUser::fLAST_EVENT, TDateMode::Try, 0.0),
//   };
//   table.read(*this, js);
//
// read() walks the object's pairs once (a hash lookup per key, the first pair
// of a duplicated key wins; several fields may read one key), then applies the fields in table order: every
// field gets either its present-value conversion or its missing default, so a
// field may depend on fields declared before it (F::Custom / whenMissing).
#include "wire/JsonValue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

// Day count from 30.12.1899 with the time of day as fraction. Before that day
// the fraction counts forward from the (negative) day, as on the wire.
using TDateTime = double;

// Raised by a Strict conversion (and by record code that must refuse an
// answer); the dispatcher drops the frame and keeps what was read before.
class TReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TBoolKind {
    NonZero,   // 32-bit conversion, true when not 0
    Positive,  // 32-bit conversion, true when greater than 0
    EqualsOne, // 32-bit conversion, true when exactly 1
    TextOne,   // the text is exactly "1"
    Enabled,   // the text compares >= "1" by character codes ("1", "2", "10" true; "0", "" false)
};

enum class TDateMode { Try, Default, Strict };
enum class TDateKind { Date, Time, DateTime };

// A date default: a fixed value or "the current date-time when the record is read".
struct TDateDefault {
    TDateTime value = 0;
    bool now = false;
    constexpr TDateDefault() = default;
    constexpr TDateDefault(double v) : value(v) {}
    static constexpr TDateDefault Now()
    {
        TDateDefault d;
        d.now = true;
        return d;
    }
};

namespace ReadRules {

// --- Scalars -----------------------------------------------------------------
// The UTF-8 text as a QString. Short texts seen a moment ago (department and
// job names, extensions, first names of a long list) share one QString
// instead of each record allocating its own copy.
QString SharedText(std::string_view utf8);
// The decimal text of n (as QString::number), shared like SharedText.
QString NumberText(qint64 n);
inline QString Text(const JsonValue& v, const QString& missing = QString())
{
    return v.exists() ? SharedText(v.utf8()) : missing;
}
std::optional<qint32> ParseInt32(std::string_view text);
std::optional<qint64> ParseInt64(std::string_view text);
std::optional<double> ParseReal(std::string_view text);
qint32 Int32(const JsonValue& v, qint32 missing = 0, qint32 bad = 0);
qint64 Int64(const JsonValue& v, qint64 missing = 0, qint64 bad = 0);
// 64-bit conversion, low-order 32 bits kept.
quint32 Low32(const JsonValue& v, quint32 missing = 0, quint32 bad = 0);
double Real(const JsonValue& v, double missing = 0, double bad = 0);
// The Boolean of a present text; nothing when a numeric kind meets a non-number.
std::optional<bool> ParseBool(std::string_view text, TBoolKind kind);
bool Bool(const JsonValue& v, TBoolKind kind, bool missing = false, bool bad = false);

// --- Dates and times ---------------------------------------------------------
// "dd.mm.yyyy" (day and month 1 or 2 digits; a year of 1 or 2 digits is in the
// current century; no year means the current year).
std::optional<TDateTime> ParseDate(std::string_view text);
// "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz"; the value is the fraction of a day.
std::optional<TDateTime> ParseTime(std::string_view text);
// A date, a date and a time separated by blanks, or a time alone.
std::optional<TDateTime> ParseDateTime(std::string_view text);
std::optional<TDateTime> Parse(std::string_view text, TDateKind kind);
// Date field of mode Default/Try: bad is used for Default, missing for Try.
TDateTime Date(const JsonValue& v, TDateKind kind, TDateMode mode, TDateDefault missing,
               TDateDefault bad = TDateDefault());

// The current date-time; tests replace its source (an empty function restores
// the system clock).
TDateTime Now();
void SetNowSource(std::function<TDateTime()> source);
// The next Now() looks the offset from UTC up afresh, as the first call of a
// process does (tests).
void ForgetUtcOffset();
inline TDateTime Resolve(TDateDefault d)
{
    return d.now ? Now() : d.value;
}

// Conversions between TDateTime and Qt's types (local time, millisecond precision).
TDateTime EncodeDate(int year, int month, int day); // 0 for an invalid date
TDateTime EncodeTime(int hour, int minute, int second = 0, int msec = 0);
TDateTime FromQDate(const QDate& d);
TDateTime FromQTime(const QTime& t);
TDateTime FromQDateTime(const QDateTime& dt);
QDate ToQDate(TDateTime v);
QTime ToQTime(TDateTime v);
QDateTime ToQDateTime(TDateTime v);
// Whole days and time of day of a value.
TDateTime DatePart(TDateTime v);
TDateTime TimePart(TDateTime v);
// "dd.mm.yyyy", "hh:nn:ss", "dd.mm.yyyy hh:nn:ss".
QString FormatDate(TDateTime v);
QString FormatTime(TDateTime v);
QString FormatDateTime(TDateTime v);

} // namespace ReadRules

// --- Field tables --------------------------------------------------------------

template <class R>
class TFieldTable {
public:
    // Called once per field and record: with the value when the key is
    // present, with a missing JsonValue when it is not.
    using Apply = std::function<void(R&, const JsonValue&)>;

    struct Field {
        std::string_view key;
        Apply apply;
        // Replaces what a missing key does (runs in table order, so it may read
        // fields declared earlier), e.g. a name looked up from an ID.
        Field whenMissing(std::function<void(R&)> f) &&
        {
            Apply inner = std::move(apply);
            apply = [inner = std::move(inner), f = std::move(f)](R& r, const JsonValue& v) {
                if (v.exists())
                    inner(r, v);
                else
                    f(r);
            };
            return std::move(*this);
        }
    };

    static constexpr int kMaxFields = 256;

    TFieldTable(std::initializer_list<Field> fields) : m_fields(fields) { buildIndex(); }
    // For tables built in a loop (keys numbered 1 to 4 ...). Keys are views:
    // they must outlive the table (string literals do).
    explicit TFieldTable(std::vector<Field> fields) : m_fields(std::move(fields)) { buildIndex(); }

    int size() const { return int(m_fields.size()); }

    // Fills r from object: every field of the table, present or missing. A
    // value that is not an object reads as an object without keys.
    void read(R& r, const JsonValue& object) const
    {
        std::array<quint16, kMaxFields> found; // pair index + 1, 0 = missing
        const size_t n = m_fields.size();
        std::fill_n(found.begin(), n, quint16(0));
        const qsizetype pairs = object.isObject() ? object.size() : 0;
        for (qsizetype i = 0; i < pairs && i < 0xFFFF; ++i) {
            const int f = lookup(object.keyAt(i));
            if (f >= 0 && found[size_t(f)] == 0)
                found[size_t(f)] = quint16(i + 1);
        }
        const JsonValue none;
        for (size_t f = 0; f < n; ++f) {
            const quint16 at = found[m_first[f]];
            m_fields[f].apply(r, at ? object.at(at - 1) : none);
        }
    }

    // Missing defaults only (a record built without an object).
    void setDefaults(R& r) const
    {
        const JsonValue none;
        for (const Field& f : m_fields)
            f.apply(r, none);
    }

    // --- Field makers. M is the member's type; integer conversions narrow with
    // static_cast (low-order bits), as the reading rules say.

    template <class M>
    static Field Text(std::string_view key, M R::*m, QString missing = QString())
    {
        return {key, [m, missing](R& r, const JsonValue& v) {
                    r.*m = v.exists() ? ReadRules::SharedText(v.utf8()) : missing;
                }};
    }
    // Text cut to at most maxChars characters.
    template <class M>
    static Field TextCut(std::string_view key, M R::*m, qsizetype maxChars,
                         QString missing = QString())
    {
        return {key, [m, maxChars, missing](R& r, const JsonValue& v) {
                    r.*m = v.exists() ? ReadRules::SharedText(v.utf8()).left(maxChars) : missing;
                }};
    }
    template <class M>
    static Field Int32(std::string_view key, M R::*m, qint32 missing = 0, qint32 bad = 0)
    {
        return {key, [m, missing, bad](R& r, const JsonValue& v) {
                    r.*m = static_cast<M>(ReadRules::Int32(v, missing, bad));
                }};
    }
    template <class M>
    static Field Int64(std::string_view key, M R::*m, qint64 missing = 0, qint64 bad = 0)
    {
        return {key, [m, missing, bad](R& r, const JsonValue& v) {
                    r.*m = static_cast<M>(ReadRules::Int64(v, missing, bad));
                }};
    }
    // A number kept as its normalised decimal text (64-bit conversion): "007"
    // is held as "7", a non-number as the text of bad.
    template <class M>
    static Field Int64Text(std::string_view key, M R::*m, qint64 missing = 0, qint64 bad = 0)
    {
        return {key, [m, missing, bad](R& r, const JsonValue& v) {
                    r.*m = ReadRules::NumberText(ReadRules::Int64(v, missing, bad));
                }};
    }
    template <class M>
    static Field Bool(std::string_view key, M R::*m, TBoolKind kind, bool missing = false,
                      bool bad = false)
    {
        return {key, [m, kind, missing, bad](R& r, const JsonValue& v) {
                    r.*m = ReadRules::Bool(v, kind, missing, bad);
                }};
    }
    template <class M>
    static Field Real(std::string_view key, M R::*m, double missing = 0, double bad = 0)
    {
        return {key, [m, missing, bad](R& r, const JsonValue& v) {
                    r.*m = ReadRules::Real(v, missing, bad);
                }};
    }
    // Integer in hundredths (32-bit conversion) stored divided by 100.
    template <class M>
    static Field Hundredths(std::string_view key, M R::*m, double missing, double bad)
    {
        return {key, [m, missing, bad](R& r, const JsonValue& v) {
                    if (v.isMissing()) {
                        r.*m = missing;
                        return;
                    }
                    const auto n = ReadRules::ParseInt32(v.utf8());
                    r.*m = n ? double(*n) / 100.0 : bad;
                }};
    }
    // Date, time or date-time. Try: an unreadable text leaves the missing
    // default; Default: it stores bad; Strict: it throws TReadError.
    template <class M>
    static Field Date(std::string_view key, M R::*m, TDateKind kind, TDateMode mode,
                      TDateDefault missing, TDateDefault bad = TDateDefault())
    {
        return {key, [key, m, kind, mode, missing, bad](R& r, const JsonValue& v) {
                    if (v.isMissing()) {
                        r.*m = ReadRules::Resolve(missing);
                        return;
                    }
                    if (const auto d = ReadRules::Parse(v.utf8(), kind)) {
                        r.*m = *d;
                        return;
                    }
                    if (mode == TDateMode::Strict)
                        throw TReadError(std::string(key) + ": not a date or time");
                    r.*m = ReadRules::Resolve(mode == TDateMode::Try ? missing : bad);
                }};
    }
    template <class M>
    static Field DateTime(std::string_view key, M R::*m, TDateMode mode, TDateDefault missing,
                          TDateDefault bad = TDateDefault())
    {
        return Date(key, m, TDateKind::DateTime, mode, missing, bad);
    }
    // Anything else: f sees the value (missing when the key is absent).
    static Field Custom(std::string_view key, Apply f) { return {key, std::move(f)}; }
    // A step with no key, run at its place in the table (a value built from
    // the fields before it).
    static Field Step(std::function<void(R&)> f)
    {
        return {std::string_view(), [f = std::move(f)](R& r, const JsonValue&) { f(r); }};
    }

private:
    // The length and three 8-byte loads (start, middle, end) instead of a
    // walk over every byte: keys are short, and numbered keys such as
    // "TEMPERATURE_1_TEMPERATURE" differ in the middle. Equal hashes only
    // cost a probe; the key itself is always compared.
    static quint32 hashKey(std::string_view k)
    {
        const size_t n = k.size();
        quint64 a = 0, b = 0, c = 0;
        if (n >= 8) {
            std::memcpy(&a, k.data(), 8);
            std::memcpy(&b, k.data() + n / 2 - 4, 8);
            std::memcpy(&c, k.data() + n - 8, 8);
        } else if (n > 0) {
            std::memcpy(&a, k.data(), n);
        }
        quint64 h = a * 0x9E3779B97F4A7C15ull;
        h ^= (b + n) * 0xC2B2AE3D27D4EB4Full;
        h ^= c * 0x165667B19E3779F9ull;
        h ^= h >> 32;
        return quint32(h);
    }

    void buildIndex()
    {
        if (m_fields.size() > size_t(kMaxFields))
            throw std::logic_error("field table too large");
        size_t cap = 8;
        while (cap < m_fields.size() * 3)
            cap *= 2;
        m_slots.assign(cap, -1);
        m_mask = quint32(cap - 1);
        m_first.resize(m_fields.size());
        for (size_t f = 0; f < m_fields.size(); ++f) {
            if (m_fields[f].key.data() == nullptr) { // a Step
                m_first[f] = quint16(f);
                continue;
            }
            // Several fields may read the same key (one state giving two
            // flags): they share the first field's slot.
            const int earlier = lookup(m_fields[f].key);
            m_first[f] = quint16(earlier >= 0 ? earlier : int(f));
            if (earlier >= 0)
                continue;
            quint32 s = hashKey(m_fields[f].key) & m_mask;
            while (m_slots[s] >= 0)
                s = (s + 1) & m_mask;
            m_slots[s] = qint16(f);
        }
    }

    int lookup(std::string_view k) const
    {
        if (m_slots.empty())
            return -1;
        quint32 s = hashKey(k) & m_mask;
        while (m_slots[s] >= 0) {
            if (m_fields[size_t(m_slots[s])].key == k)
                return m_slots[s];
            s = (s + 1) & m_mask;
        }
        return -1;
    }

    std::vector<Field> m_fields;
    std::vector<qint16> m_slots;
    std::vector<quint16> m_first; // field -> first field with the same key
    quint32 m_mask = 0;
};
