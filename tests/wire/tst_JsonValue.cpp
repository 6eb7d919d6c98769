// The ordered JSON value: what a record reader can rely on when it reads an answer.
#include "wire/JsonValue.h"

#include <QtTest>

// Each slot pins down one behaviour of JsonDocument or JsonValue that code reading server answers
// depends on.
class tst_JsonValue : public QObject {
    Q_OBJECT
private slots:
    void parseValidity_data();
    void parseValidity();
    void keepsOrderDuplicatesAndLiterals();
    void decodesStrings();
    void keysIgnoringCase();
    void integerConversions_data();
    void integerConversions();
    void scalarsAsText();
    void inPlaceAndCopiedParseAgree();
    void viewsSurviveMove();
    void deepNestingIsRefusedNotCrashed();
};

// Exactly one root value of any kind is accepted, with blanks allowed around it. Anything after
// the root, as in "42 43" or "[1][2]", fails.
void tst_JsonValue::parseValidity_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("array") << QByteArray(R"([{"A":1},[],{}])") << true;
    QTest::newRow("object root") << QByteArray(R"({"A":[1,2]})") << true;
    // The trailing blank shows that whitespace after a bare number root is accepted.
    QTest::newRow("number root") << QByteArray("42 ") << true;
    QTest::newRow("string root") << QByteArray("\"s\"") << true;
    QTest::newRow("atom root") << QByteArray("true") << true;
    QTest::newRow("two number roots") << QByteArray("42 43") << false;
    QTest::newRow("two string roots") << QByteArray("\"a\" \"b\"") << false;
    QTest::newRow("blanks around") << QByteArray(" \r\n[1] \n") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("truncated") << QByteArray(R"([{"A":1},)") << false;
    QTest::newRow("unclosed string") << QByteArray(R"([{"A":"x}])") << false;
    QTest::newRow("missing colon") << QByteArray(R"([{"A" 1}])") << false;
    QTest::newRow("bad number") << QByteArray(R"([1x])") << false;
    QTest::newRow("leading zero") << QByteArray(R"([01])") << false;
    QTest::newRow("bad atom") << QByteArray(R"([nul])") << false;
    QTest::newRow("two roots") << QByteArray(R"([1][2])") << false;
    QTest::newRow("invalid utf8") << QByteArray("[\"a\xff\xfe\"]") << false;
    QTest::newRow("overlong utf8") << QByteArray("[\"\xc0\xaf\"]") << false;
    QTest::newRow("bad escape") << QByteArray(R"(["\q"])") << false;
    QTest::newRow("lone surrogate") << QByteArray(R"(["\ud800x"])") << false;
}

// A failed parse must leave no root and must give a non-empty error text.
void tst_JsonValue::parseValidity()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    const JsonDocument d = JsonDocument::parse(json);
    QCOMPARE(d.ok(), ok);
    QCOMPARE(d.root().exists(), ok);
    if (!ok)
        QVERIFY(!d.errorText().isEmpty());
}

// Members keep their wire order, duplicates included. Numbers keep their wire text, so a 20-digit
// value beyond 64 bits, a trailing zero and "-0e+1" are not rewritten, and toJson reproduces the
// input byte for byte.
void tst_JsonValue::keepsOrderDuplicatesAndLiterals()
{
    const JsonDocument d = JsonDocument::parse(
        QByteArray(R"([{"Z":1,"A":"x","Z":2,"N":12345678901234567890,"F":1.50,"E":-0e+1}])"));
    QVERIFY(d.ok());
    const JsonValue o = d.root().at(0);
    QVERIFY(o.isObject());
    QCOMPARE(o.size(), 6);
    QStringList keys;
    for (qsizetype i = 0; i < o.size(); ++i)
        keys << o.keyTextAt(i);
    QCOMPARE(keys, QStringList({"Z", "A", "Z", "N", "F", "E"}));
    // The first of duplicate keys answers a lookup; the second stays reachable by index.
    QCOMPARE(o["Z"].text(), "1");
    QCOMPARE(o.at(2).text(), "2");
    // Numbers keep the text they had on the wire.
    QCOMPARE(o["N"].text(), "12345678901234567890");
    QCOMPARE(o["F"].text(), "1.50");
    QCOMPARE(o["E"].text(), "-0e+1");
    QVERIFY(o["N"].isNumber());
    QCOMPARE(o.toJson(), QByteArray(R"({"Z":1,"A":"x","Z":2,"N":12345678901234567890,"F":1.50,"E":-0e+1})"));
}

void tst_JsonValue::decodesStrings()
{
    const JsonDocument d = JsonDocument::parse(
        QByteArray(R"(["a\/b\"c\\d\n", "\u0421\u044a\u0440\u0432\u044a\u0440", "\ud83d\ude00", "Дом", ""])"));
    QVERIFY(d.ok());
    const JsonValue a = d.root();
    QCOMPARE(a.at(0).text(), QString("a/b\"c\\d\n"));
    QCOMPARE(a.at(1).text(), QStringLiteral("Сървър"));
    QCOMPARE(a.at(2).text(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCOMPARE(a.at(3).text(), QStringLiteral("Дом"));
    QVERIFY(a.at(4).isString());
    QCOMPARE(a.at(4).text(), QString());
}

// The [] operator matches case exactly, so "VER" misses "Ver", while valueIgnoringCase finds it.
void tst_JsonValue::keysIgnoringCase()
{
    const JsonDocument d = JsonDocument::parse(QByteArray(R"({"Ver":"1","uid":"u"})"));
    const JsonValue o = d.root();
    QVERIFY(o["VER"].isMissing());
    QCOMPARE(o.valueIgnoringCase("VER").text(), "1");
    QCOMPARE(o.valueIgnoringCase("UID").text(), "u");
    QVERIFY(!o.containsIgnoringCase("HNDL"));
    // Lookups on a non-object, or through a missing value, are missing too.
    QVERIFY(o["Ver"]["X"].isMissing());
    QVERIFY(o["nope"].at(3)["deeper"].isMissing());
}

// The first default is used when V is absent, and the second when V is present but does not
// convert. For example, "missing" gives -7 and 7, while "real" gives -9 and 9.
void tst_JsonValue::integerConversions_data()
{
    QTest::addColumn<QByteArray>("json"); // the value of key V, or no V at all when empty
    QTest::addColumn<qint32>("asInt");    // toInt(-7, -9)
    QTest::addColumn<qint64>("asInt64");  // toInt64(-7, -9)
    QTest::addColumn<quint32>("low32");   // toLow32(7, 9)
    QTest::newRow("missing") << QByteArray() << -7 << qint64(-7) << 7u;
    QTest::newRow("number") << QByteArray("123") << 123 << qint64(123) << 123u;
    QTest::newRow("string digits") << QByteArray("\"123\"") << 123 << qint64(123) << 123u;
    // toLow32 keeps the low 32 bits of the two's-complement value: -5 becomes 0xFFFFFFFB.
    QTest::newRow("negative") << QByteArray("-5") << -5 << qint64(-5) << 0xFFFFFFFBu;
    QTest::newRow("plus sign") << QByteArray("\"+5\"") << 5 << qint64(5) << 5u;
    // 4294967297 is 2^32 + 1. It does not fit in 32 bits, so toInt gives -9, while toLow32 keeps
    // the low half, which is 1.
    QTest::newRow("64-bit card") << QByteArray("4294967297") << -9 << qint64(4294967297) << 1u;
    QTest::newRow("int32 max") << QByteArray("2147483647") << 2147483647 << qint64(2147483647)
                               << 2147483647u;
    // 2^63 overflows int64, so toLow32 also falls back to 9 instead of taking low bits.
    QTest::newRow("int64 overflow") << QByteArray("9223372036854775808") << -9 << qint64(-9) << 9u;
    // Only digits with an optional sign convert. A decimal point, blank or padded text, hex, null,
    // booleans and objects all give the second default.
    QTest::newRow("real") << QByteArray("1.0") << -9 << qint64(-9) << 9u;
    QTest::newRow("blank text") << QByteArray("\"\"") << -9 << qint64(-9) << 9u;
    QTest::newRow("padded text") << QByteArray("\" 5\"") << -9 << qint64(-9) << 9u;
    QTest::newRow("hex text") << QByteArray("\"0x10\"") << -9 << qint64(-9) << 9u;
    QTest::newRow("null") << QByteArray("null") << -9 << qint64(-9) << 9u;
    QTest::newRow("true") << QByteArray("true") << -9 << qint64(-9) << 9u;
    QTest::newRow("object") << QByteArray("{}") << -9 << qint64(-9) << 9u;
}

void tst_JsonValue::integerConversions()
{
    QFETCH(QByteArray, json);
    QFETCH(qint32, asInt);
    QFETCH(qint64, asInt64);
    QFETCH(quint32, low32);
    // An empty row means the root is {} with no V, so the lookup gives a missing value.
    const QByteArray text = json.isEmpty() ? QByteArray("{}") : "{\"V\":" + json + "}";
    const JsonDocument d = JsonDocument::parse(text);
    QVERIFY(d.ok());
    const JsonValue v = d.root()["V"];
    QCOMPARE(v.toInt(-7, -9), asInt);
    QCOMPARE(v.toInt64(-7, -9), asInt64);
    QCOMPARE(v.toLow32(7, 9), low32);
}

void tst_JsonValue::scalarsAsText()
{
    const JsonDocument d =
        JsonDocument::parse(QByteArray(R"({"B":true,"F":false,"N":null,"A":[1],"R":"2.5"})"));
    const JsonValue o = d.root();
    QCOMPARE(o["B"].text(), "true");
    QCOMPARE(o["F"].text(), "false");
    QCOMPARE(o["N"].text(), QString());
    QCOMPARE(o["A"].text(), QString());
    QCOMPARE(o["X"].text("def"), "def");
    QCOMPARE(o["N"].text("def"), QString());
    QCOMPARE(o["R"].toDouble(-1, -2), 2.5);
    QCOMPARE(o["B"].toDouble(-1, -2), -2.0);
    QCOMPARE(o["X"].toDouble(-1, -2), -1.0);
}

// The same text is parsed from a buffer with spare capacity and from raw data wrapped without a
// copy. Whichever path the parser takes for each, the trees must serialise identically and decode
// Cyrillic alike.
void tst_JsonValue::inPlaceAndCopiedParseAgree()
{
    const QByteArray text = R"([{"VER":"1","UID":"userlist"},{"ID":"1","FNAME":"Иван"}])";
    QByteArray padded;
    padded.reserve(text.size() + 64);
    padded.append(text);
    QVERIFY(padded.capacity() >= text.size() + 64);
    const JsonDocument a = JsonDocument::parse(padded);
    const JsonDocument b = JsonDocument::parse(QByteArray::fromRawData(text.data(), text.size()));
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(a.root().toJson(), b.root().toJson());
    QCOMPARE(a.root().at(1)["FNAME"].text(), QStringLiteral("Иван"));
}

// A value taken before the document is moved must still read correctly afterwards, and so must the
// moved-to document.
void tst_JsonValue::viewsSurviveMove()
{
    JsonDocument d = JsonDocument::parse(QByteArray(R"([{"K":"v"}])"));
    const JsonValue v = d.root().at(0)["K"];
    JsonDocument moved = std::move(d);
    QCOMPARE(v.text(), "v");
    QCOMPARE(moved.root().at(0)["K"].text(), "v");
}

// 100000 nested arrays must be refused with an error rather than exhausting the stack, while 500
// levels still parse. The depth limit therefore lies between the two.
void tst_JsonValue::deepNestingIsRefusedNotCrashed()
{
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const JsonDocument d = JsonDocument::parse(deep);
    QVERIFY(!d.ok());
    const QByteArray ok = QByteArray(500, '[') + QByteArray(500, ']');
    QVERIFY(JsonDocument::parse(ok).ok());
}

QTEST_GUILESS_MAIN(tst_JsonValue)
#include "tst_JsonValue.moc"
