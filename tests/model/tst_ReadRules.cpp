// The reading rules every record follows, and the field table that applies them.
#include "model/ReadRules.h"
#include "model/ModelFixture.h"

#include <QtTest>

// QtTest runs each slot that has a matching _data slot once per row of that table, fetching the
// row's columns with QFETCH.
class tst_ReadRules : public QObject {
    Q_OBJECT
private slots:
    void integers_data();
    void integers();
    void jsonLiterals_data();
    void jsonLiterals();
    void booleans_data();
    void booleans();
    void reals_data();
    void reals();
    void dates_data();
    void dates();
    void dateModes_data();
    void dateModes();
    void dateTimeRoundTrip();
    void tableDefaultsAndOrder();
    void tableDuplicateKeysAndSharedKeys();
    void tableStrictThrows();
};

// A small record that uses every kind of field.
struct Rec {
    // These start values differ from the table defaults (11 for I, "none" for T, true for E, 1.5
    // for R, 100 for D), so a check can tell whether the table wrote a field or left it alone.
    qint32 i32 = -7;
    quint8 byte = 9;
    // A 64-bit field filled through Int32: -1 arrives sign-extended as all ones, as
    // tableDefaultsAndOrder checks.
    quint64 wide = 9;
    // A 32-bit field filled through Int64 keeps only the low 32 bits; 8589934593 is 2^33 + 1 and
    // becomes 1.
    quint32 low = 9;
    QString text = "x";
    // Filled by Int64Text, which stores the number as text: a missing key gives "0" and "007"
    // gives "7".
    QString number;
    bool flag = false;
    double real = -1;
    TDateTime when = -1;
    QString joined;

    // The function-local static builds the table once, on the first call. Every later read walks
    // the entries in the listed order, whatever the key order in the JSON.
    static const TFieldTable<Rec>& table()
    {
        using F = TFieldTable<Rec>;
        static const F t{
            F::Int32("I", &Rec::i32, 11, 22),
            F::Int32("B", &Rec::byte),
            F::Int32("W", &Rec::wide),
            F::Int64("L", &Rec::low),
            F::Text("T", &Rec::text, "none"),
            F::Int64Text("N", &Rec::number),
            F::Bool("E", &Rec::flag, TBoolKind::Enabled, true),
            F::Real("R", &Rec::real, 1.5, 2.5),
            F::DateTime("D", &Rec::when, TDateMode::Try, 100.0),
            F::Step([](Rec& r) { r.joined = r.text + "/" + r.number; }),
        };
        return t;
    }
};

// Each row holds the value expected from Int32, Int64 and Low32, plus what the 8-bit field B holds
// after the same literal goes through the table's Int32 entry.
void tst_ReadRules::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("i32");
    QTest::addColumn<qint64>("i64");
    QTest::addColumn<qint64>("low32");
    QTest::addColumn<int>("byte");
    // With no defaults given, a missing or bad value reads as 0 for every width.
    QTest::newRow("missing") << QByteArray("{}") << 0LL << 0LL << 0LL << 0;
    QTest::newRow("number") << QByteArray(R"({"v":42})") << 42LL << 42LL << 42LL << 42;
    QTest::newRow("string") << QByteArray(R"({"v":"42"})") << 42LL << 42LL << 42LL << 42;
    QTest::newRow("plus sign") << QByteArray(R"({"v":"+5"})") << 5LL << 5LL << 5LL << 5;
    // Low32 keeps the bit pattern, so -1 becomes 2^32 - 1 = 4294967295, and the 8-bit field keeps
    // its low byte, 255.
    QTest::newRow("negative") << QByteArray(R"({"v":-1})") << -1LL << -1LL << 4294967295LL << 255;
    // 300 - 256 = 44: the table stores only the low byte of a value that passed the 32-bit check.
    QTest::newRow("byte wraps") << QByteArray(R"({"v":300})") << 300LL << 300LL << 300LL << 44;
    // 2^32 fails the 32-bit parse, so Int32 and the byte field give 0, while Int64 accepts it.
    QTest::newRow("beyond 32 bits") << QByteArray(R"({"v":4294967296})") << 0LL << 4294967296LL
                                    << 0LL << 0;
    // Above the 64-bit range, every reader falls back to 0.
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"v":"99999999999999999999"})") << 0LL
                                    << 0LL << 0LL << 0;
    // A leading blank makes the text bad rather than being trimmed.
    QTest::newRow("blank inside") << QByteArray(R"({"v":" 5"})") << 0LL << 0LL << 0LL << 0;
    // A JSON real is refused even when its value is whole.
    QTest::newRow("real") << QByteArray(R"({"v":1.0})") << 0LL << 0LL << 0LL << 0;
    QTest::newRow("letters") << QByteArray(R"({"v":"12a"})") << 0LL << 0LL << 0LL << 0;
    QTest::newRow("empty") << QByteArray(R"({"v":""})") << 0LL << 0LL << 0LL << 0;
    QTest::newRow("null") << QByteArray(R"({"v":null})") << 0LL << 0LL << 0LL << 0;
    // JSON true and false are numbers 1 and 0; the texts "true" and "false" are not.
    QTest::newRow("JSON true") << QByteArray(R"({"v":true})") << 1LL << 1LL << 1LL << 1;
    QTest::newRow("JSON false") << QByteArray(R"({"v":false})") << 0LL << 0LL << 0LL << 0;
    QTest::newRow("text true") << QByteArray(R"({"v":"true"})") << 0LL << 0LL << 0LL << 0;
}

void tst_ReadRules::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, i32);
    QFETCH(qint64, i64);
    QFETCH(qint64, low32);
    QFETCH(int, byte);
    Parsed p(json);
    const JsonValue v = p.root()["v"];
    QCOMPARE(qint64(ReadRules::Int32(v)), i32);
    QCOMPARE(ReadRules::Int64(v), i64);
    QCOMPARE(qint64(ReadRules::Low32(v)), low32);
    Rec r;
    // A fresh object under key B carries the same literal text, or 0 when the key was missing, so
    // the table path sees exactly what the direct readers saw.
    Parsed rp("{\"B\":" + (v.exists() ? v.toJson() : QByteArray("0")) + "}");
    Rec::table().read(r, rp.root());
    QCOMPARE(int(r.byte), byte);
    // Missing and bad defaults are the caller's.
    QCOMPARE(ReadRules::Int32(JsonValue(), 3, 4), 3);
    // The bad default 4 is checked only for rows whose number text fails ParseInt32, for example
    // "12a" or 4294967296. A missing key is excluded because it takes the missing default instead.
    if (v.exists() && !ReadRules::ParseInt32(v.numberText()))
        QCOMPARE(ReadRules::Int32(v, 3, 4), 4);
}

// Booleans and reals from JSON literals: true and false count as 1 and 0 for
// every kind (ENABLED false is not enabled); the text "false" stays a text.
void tst_ReadRules::jsonLiterals_data()
{
    QTest::addColumn<QByteArray>("json");
    // There is one letter per kind, in the order of the kinds array in jsonLiterals.
    QTest::addColumn<QString>("expected"); // NonZero Positive EqualsOne TextOne Enabled
    QTest::addColumn<double>("real");
    QTest::newRow("true") << QByteArray(R"({"v":true})") << "TTTTT" << 1.0;
    QTest::newRow("false") << QByteArray(R"({"v":false})") << "FFFFF" << 0.0;
    // The text "false" is bad for the three numeric kinds. TextOne reads it as false and Enabled
    // as true. Real gives -1, the bad default passed in jsonLiterals.
    QTest::newRow("text false") << QByteArray(R"({"v":"false"})") << "BBBFT" << -1.0;
}

void tst_ReadRules::jsonLiterals()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QFETCH(double, real);
    Parsed p(json);
    const JsonValue v = p.root()["v"];
    const TBoolKind kinds[] = {TBoolKind::NonZero, TBoolKind::Positive, TBoolKind::EqualsOne,
                               TBoolKind::TextOne, TBoolKind::Enabled};
    QString got;
    for (TBoolKind k : kinds) {
        // 'B' marks the bad default (a numeric kind meeting a text).
        const bool a = ReadRules::Bool(v, k, false, false);
        // The same call is repeated with the bad default flipped. A value that was really read
        // answers the same both times, so only a fallback to the bad default makes a and b differ.
        const bool b = ReadRules::Bool(v, k, false, true);
        got += a != b ? QLatin1Char('B') : (a ? QLatin1Char('T') : QLatin1Char('F'));
    }
    QCOMPARE(got, expected);
    // Missing default 0, bad default -1: true gives 1.0, false gives 0.0.
    QCOMPARE(ReadRules::Real(v, 0, -1), real);
}

void tst_ReadRules::booleans_data()
{
    QTest::addColumn<QByteArray>("text");
    // Here "-" means ParseBool returns no value at all. That differs from jsonLiterals, where B
    // shows the bad default.
    QTest::addColumn<QString>("expected"); // NonZero Positive EqualsOne TextOne Enabled; "-" = bad
    QTest::newRow("1") << QByteArray("1") << "TTTTT";
    QTest::newRow("0") << QByteArray("0") << "FFFFF";
    // The numeric kinds split on the number 2: NonZero and Positive accept it, while EqualsOne and
    // TextOne do not. Enabled is true.
    QTest::newRow("2") << QByteArray("2") << "TTFFT";
    // -1 is nonzero but not positive.
    QTest::newRow("-1") << QByteArray("-1") << "TFFFF";
    QTest::newRow("10") << QByteArray("10") << "TTFFT";
    // Empty text is bad for the numeric kinds but false for TextOne and Enabled.
    QTest::newRow("empty") << QByteArray("") << "---FF";
    QTest::newRow("true") << QByteArray("true") << "---FT";
    // "01" parses to 1, so EqualsOne is true. TextOne is false, showing that it compares the text
    // itself, not the number.
    QTest::newRow("01") << QByteArray("01") << "TTTFF";
    // A trailing blank makes the numeric kinds fail, while Enabled still reads true.
    QTest::newRow("1 with blank") << QByteArray("1 ") << "---FT";
    QTest::newRow("cyrillic") << QByteArray("д") << "---FT";
}

void tst_ReadRules::booleans()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const TBoolKind kinds[] = {TBoolKind::NonZero, TBoolKind::Positive, TBoolKind::EqualsOne,
                               TBoolKind::TextOne, TBoolKind::Enabled};
    for (int k = 0; k < 5; ++k) {
        const auto b = ReadRules::ParseBool(std::string_view(text.constData(), text.size()), kinds[k]);
        const QChar want = expected[k];
        // A '-' requires an empty optional. Any other letter requires a value equal to T or F.
        QVERIFY2(want == '-' ? !b.has_value() : (b.has_value() && *b == (want == 'T')),
                 qPrintable(QString("kind %1").arg(k)));
    }
}

// The rows go through the table's R entry, so 1.5 is the missing default and 2.5 the bad one.
void tst_ReadRules::reals_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expected");
    QTest::newRow("missing") << QByteArray("{}") << 1.5;
    QTest::newRow("number") << QByteArray(R"({"R":1.25})") << 1.25;
    QTest::newRow("string") << QByteArray(R"({"R":"-0.5"})") << -0.5;
    QTest::newRow("integer") << QByteArray(R"({"R":"3"})") << 3.0;
    QTest::newRow("exponent") << QByteArray(R"({"R":1e2})") << 100.0;
    // A comma is not a decimal separator: "1,25" is bad, so the bad default 2.5 applies.
    QTest::newRow("comma") << QByteArray(R"({"R":"1,25"})") << 2.5;
    QTest::newRow("text") << QByteArray(R"({"R":"abc"})") << 2.5;
    QTest::newRow("empty") << QByteArray(R"({"R":""})") << 2.5;
}

void tst_ReadRules::reals()
{
    QFETCH(QByteArray, json);
    QFETCH(double, expected);
    Rec r;
    Parsed p(json);
    Rec::table().read(r, p.root());
    QCOMPARE(r.real, expected);
}

void tst_ReadRules::dates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    // Times come out on day 30.12.1899, which is day zero of the serial dates.
    QTest::addColumn<QString>("expected"); // "dd.MM.yyyy HH:mm:ss.zzz", empty = does not convert
    const int D = int(TDateKind::Date), T = int(TDateKind::Time), DT = int(TDateKind::DateTime);
    QTest::newRow("date") << QByteArray("01.03.2019") << D << "01.03.2019 00:00:00.000";
    QTest::newRow("short date") << QByteArray("1.3.2019") << D << "01.03.2019 00:00:00.000";
    // The two-digit year 19 is read as 2019.
    QTest::newRow("two-digit year") << QByteArray("01.03.19") << D << "01.03.2019 00:00:00.000";
    // The year comes from the current time, which dates() pins with FixedNow.
    QTest::newRow("no year") << QByteArray("01.03") << D << "01.03.2024 00:00:00.000";
    QTest::newRow("31 February") << QByteArray("31.02.2020") << D << "";
    QTest::newRow("29 February leap") << QByteArray("29.02.2020") << D << "29.02.2020 00:00:00.000";
    QTest::newRow("ISO is not the format") << QByteArray("2019-03-01") << D << "";
    QTest::newRow("date with time is no date") << QByteArray("01.03.2019 08:00") << D << "";
    // Dates before day zero are accepted; their serial numbers are negative.
    QTest::newRow("before 1899") << QByteArray("01.01.1800") << D << "01.01.1800 00:00:00.000";
    QTest::newRow("time") << QByteArray("08:05") << T << "30.12.1899 08:05:00.000";
    QTest::newRow("time seconds") << QByteArray("23:59:59") << T << "30.12.1899 23:59:59.000";
    QTest::newRow("time ms") << QByteArray("23:59:59.999") << T << "30.12.1899 23:59:59.999";
    QTest::newRow("25 hours") << QByteArray("25:00") << T << "";
    QTest::newRow("60 minutes") << QByteArray("10:60") << T << "";
    QTest::newRow("hour only") << QByteArray("10") << T << "";
    QTest::newRow("date-time") << QByteArray("12.05.2024 08:01:22") << DT << "12.05.2024 08:01:22.000";
    QTest::newRow("date-time, date only") << QByteArray("12.05.2024") << DT << "12.05.2024 00:00:00.000";
    // The DateTime kind also accepts a bare time and puts it on day zero.
    QTest::newRow("date-time, time only") << QByteArray("08:01") << DT << "30.12.1899 08:01:00.000";
    QTest::newRow("date-time, bad time") << QByteArray("12.05.2024 24:00") << DT << "";
    // For the DateTime kind, blanks around the text are trimmed. Integers instead treat a leading
    // blank as bad.
    QTest::newRow("date-time, blanks around") << QByteArray(" 12.05.2024 08:01 ") << DT << "12.05.2024 08:01:00.000";
    QTest::newRow("empty") << QByteArray("") << DT << "";
    QTest::newRow("text") << QByteArray("never") << DT << "";
}

void tst_ReadRules::dates()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // The pinned time supplies the year for the row that has none.
    FixedNow now;
    const auto v = ReadRules::Parse(std::string_view(text.constData(), text.size()), TDateKind(kind));
    if (expected.isEmpty()) {
        QVERIFY(!v.has_value());
        return;
    }
    QVERIFY(v.has_value());
    // The serial value is compared through ToQDateTime and a fixed format, so the check includes
    // milliseconds.
    QCOMPARE(ReadRules::ToQDateTime(*v).toString("dd.MM.yyyy HH:mm:ss.zzz"), expected);
}

void tst_ReadRules::dateModes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("expected");
    // The expected value is taken here, outside any FixedNow object. The test then compares it
    // with the time read while dateModes holds its own FixedNow.
    const double now = FixedNow::value();
    const double good = ReadRules::EncodeDate(2019, 3, 1);
    // Mode 0 is labelled try and mode 1 default. Both give the missing default 5.0 for an absent
    // key. They differ only on bad text: try keeps 5.0, while default mode uses the bad default,
    // the pinned current time.
    for (int m = 0; m < 2; ++m) {
        const char* name = m == 0 ? "try" : "default";
        QTest::addRow("%s missing", name) << QByteArray("{}") << m << 5.0;
        QTest::addRow("%s good", name) << QByteArray(R"({"D":"01.03.2019"})") << m << good;
        QTest::addRow("%s bad", name) << QByteArray(R"({"D":"31.02.2019"})") << m
                                      << (m == 0 ? 5.0 : now);
    }
}

void tst_ReadRules::dateModes()
{
    QFETCH(QByteArray, json);
    QFETCH(int, mode);
    QFETCH(double, expected);
    FixedNow fixed;
    Parsed p(json);
    // 5.0 is the missing default and TDateDefault::Now() the bad default.
    const double v = ReadRules::Date(p.root()["D"], TDateKind::Date, TDateMode(mode), 5.0,
                                     TDateDefault::Now());
    QCOMPARE(v, expected);
}

void tst_ReadRules::dateTimeRoundTrip()
{
    // Days from 30.12.1899; before it the time of day still counts forward.
    QCOMPARE(ReadRules::EncodeDate(1899, 12, 30), 0.0);
    // 1 January 2000 lies 36526 days after 30.12.1899.
    QCOMPARE(ReadRules::EncodeDate(2000, 1, 1), 36526.0);
    const QDateTime dt(QDate(1899, 12, 29), QTime(6, 0));
    // -1.25 is day -1 with a quarter day, 6 hours, as the time of day. It is not -1 + 0.25 =
    // -0.75.
    QCOMPARE(ReadRules::FromQDateTime(dt), -1.25);
    QCOMPARE(ReadRules::ToQDateTime(-1.25), dt);
    const QDateTime later(QDate(2024, 5, 12), QTime(8, 1, 22, 500));
    // The 500 ms survive the round trip.
    QCOMPARE(ReadRules::ToQDateTime(ReadRules::FromQDateTime(later)), later);
    // FormatDateTime shows whole seconds only.
    QCOMPARE(ReadRules::FormatDateTime(ReadRules::FromQDateTime(later)), "12.05.2024 08:01:22");
}

void tst_ReadRules::tableDefaultsAndOrder()
{
    FixedNow fixed;
    {
        Rec r;
        Parsed p("{}");
        Rec::table().read(r, p.root());
        QCOMPARE(r.i32, 11);
        QCOMPARE(r.text, "none");
        // Int64Text turns a missing key into the text "0".
        QCOMPARE(r.number, "0");
        QCOMPARE(r.flag, true);
        QCOMPARE(r.when, 100.0);
        QCOMPARE(r.joined, "none/0"); // a step sees the fields before it
    }
    {
        Rec r;
        // Keys in any order; the step still runs after T and N.
        Parsed p(R"({"N":"007","I":"x","W":-1,"L":8589934593,"T":"t","E":"0","D":"nope"})");
        Rec::table().read(r, p.root());
        // "x" is bad for I, so it takes the bad default 22, not the missing default 11.
        QCOMPARE(r.i32, 22);
        QCOMPARE(r.wide, quint64(0xFFFFFFFFFFFFFFFFull)); // 32-bit conversion, sign-extended
        QCOMPARE(r.low, 1u);                               // low 32 bits of a 64-bit conversion
        // Leading zeros are dropped because the text is stored as the parsed number.
        QCOMPARE(r.number, "7");
        // Enabled reads the text "0" as false, overriding the missing default true.
        QCOMPARE(r.flag, false);
        QCOMPARE(r.when, 100.0); // try: keeps the missing default
        QCOMPARE(r.joined, "t/7");
    }
    {
        // Not an object: every field takes its missing default.
        Rec r;
        // An array root has no keys, so the fields fall back to their missing defaults instead of
        // failing.
        Parsed p("[1,2]");
        Rec::table().read(r, p.root());
        QCOMPARE(r.text, "none");
    }
}

void tst_ReadRules::tableDuplicateKeysAndSharedKeys()
{
    struct Two {
        bool attached = false;
        bool ok = false;
        QString t;
    };
    using F = TFieldTable<Two>;
    // Two entries may read the same key with different kinds. Each entry applies its own rule to
    // the one value.
    const F table{
        F::Bool("S", &Two::attached, TBoolKind::Positive),
        F::Bool("S", &Two::ok, TBoolKind::EqualsOne),
        F::Text("T", &Two::t),
    };
    Two a;
    Parsed p(R"({"T":"first","S":2,"T":"second"})");
    table.read(a, p.root());
    QCOMPARE(a.t, "first"); // the first pair of a repeated key counts
    // 2 is positive, so attached is set, but 2 is not one, so ok stays false.
    QVERIFY(a.attached);
    QVERIFY(!a.ok);
}

void tst_ReadRules::tableStrictThrows()
{
    struct S {
        TDateTime t = 0;
    };
    using F = TFieldTable<S>;
    // Strict mode with missing default 0.0.
    const F table{F::Date("T", &S::t, TDateKind::Time, TDateMode::Strict, 0.0)};
    S s;
    Parsed good(R"({"T":"06:30"})");
    table.read(s, good.root());
    QCOMPARE(ReadRules::FormatTime(s.t), "06:30:00");
    Parsed missing("{}");
    // A missing key does not throw in strict mode. It overwrites the earlier 06:30 with the
    // missing default 0.0.
    table.read(s, missing.root());
    QCOMPARE(s.t, 0.0);
    Parsed bad(R"({"T":"6h30"})");
    // Only bad text throws TReadError in strict mode.
    QVERIFY_THROWS_EXCEPTION(TReadError, table.read(s, bad.root()));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since nothing here needs images or
// widgets.
QTEST_GUILESS_MAIN(tst_ReadRules)
#include "tst_ReadRules.moc"
