/*
 * Checks the JSON writer's string escaping, for values and for keys given as QString or as UTF-8 C
 * strings. It also checks that output stays 7-bit ASCII and that Qt's QJsonDocument reads it back
 * to the same text. The chained builder must place commas correctly at every nesting level, and
 * integers of every width must print exactly. take() hands over the text and empties the writer,
 * so a single writer can be reused between checks.
 */
#include "wire/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <limits>

class tst_JsonWriter : public QObject {
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
    void outputIsAsciiAndRoundTrips();
    void builderPlacesCommas();
    void numbers_data();
    void numbers();
};

void tst_JsonWriter::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("plain") << QStringLiteral("abc 123") << QByteArray(R"("abc 123")");
    QTest::newRow("empty") << QString() << QByteArray(R"("")");
    QTest::newRow("quote") << QStringLiteral("a\"b") << QByteArray(R"("a\"b")");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray(R"("a\\b")");
    QTest::newRow("solidus") << QStringLiteral("a/b") << QByteArray(R"("a\/b")");
    QTest::newRow("backspace") << QStringLiteral("\b") << QByteArray(R"("\b")");
    QTest::newRow("tab") << QStringLiteral("\t") << QByteArray(R"("\t")");
    QTest::newRow("line feed") << QStringLiteral("\n") << QByteArray(R"("\n")");
    QTest::newRow("form feed") << QStringLiteral("\f") << QByteArray(R"("\f")");
    QTest::newRow("carriage return") << QStringLiteral("\r") << QByteArray(R"("\r")");
    QTest::newRow("U+0001") << QString(QChar(0x01)) << QByteArray(R"("\u0001")");
    QTest::newRow("U+001F") << QString(QChar(0x1F)) << QByteArray(R"("\u001F")");
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(R"("\u0000")");
    QTest::newRow("DEL stays") << QString(QChar(0x7F)) << QByteArray("\"\x7F\"");
    QTest::newRow("e acute") << QStringLiteral("é") << QByteArray(R"("\u00E9")");
    QTest::newRow("Cyrillic Ya") << QStringLiteral("Я") << QByteArray(R"("\u042F")");
    QTest::newRow("upper-case hex") << QString(QChar(0xABCD)) << QByteArray(R"("\uABCD")");
    QTest::newRow("emoji: two units") << QStringLiteral("\U0001F600")
                                      << QByteArray(R"("\uD83D\uDE00")");
    QTest::newRow("mixed") << QStringLiteral("Иван \"Ив\"/1\r\n")
                           << QByteArray(R"("\u0418\u0432\u0430\u043D \"\u0418\u0432\"\/1\r\n")");
}

void tst_JsonWriter::escapes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    // The static quoted() and the streaming value() must give the same bytes.
    QCOMPARE(TJsonWriter::quoted(text), json);
    TJsonWriter w;
    w.value(text);
    QCOMPARE(w.take(), json);
    // Keys are escaped the same way, also when given as UTF-8 literals.
    TJsonWriter k;
    k.beginObject().key(text).value(1).endObject();
    QCOMPARE(k.take(), "{" + json + ":1}");
    // The UTF-8 overloads take C strings, which end at the first NUL byte, so the NUL row is
    // skipped for them.
    if (!text.contains(QChar(0))) {
        k.beginObject().key(text.toUtf8().constData()).value(text.toUtf8().constData()).endObject();
        QCOMPARE(k.take(), "{" + json + ":" + json + "}");
    }
}

// Any text (control characters, Cyrillic, emoji, other BMP characters) comes out as
// 7-bit ASCII that a standard parser reads back to the same text.
void tst_JsonWriter::outputIsAsciiAndRoundTrips()
{
    // A fixed seed makes every run generate the same 500 strings, so a failure can be repeated.
    QRandomGenerator rng(20240601);
    for (int round = 0; round < 500; ++round) {
        QString text;
        const int len = rng.bounded(40);
        for (int i = 0; i < len; ++i) {
            // The mix covers ASCII including control characters, the Cyrillic block, a
            // surrogate-pair emoji, and BMP characters below 0xD800. No lone surrogates are
            // produced, so the round trip must be exact.
            switch (rng.bounded(4)) {
            case 0: text += QChar(char16_t(rng.bounded(0, 128))); break;
            case 1: text += QChar(char16_t(rng.bounded(0x400, 0x500))); break;
            case 2: text += QStringLiteral("\U0001F600"); break;
            default: text += QChar(char16_t(rng.bounded(0x80, 0xD800))); break;
            }
        }
        TJsonWriter w;
        w.beginArray().value(text).endArray();
        const QByteArray out = w.take();
        // Every output byte must be below 128, and the failure message shows the whole output.
        for (char c : out)
            QVERIFY2(static_cast<unsigned char>(c) < 128, out.constData());
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &err);
        QCOMPARE(err.error, QJsonParseError::NoError);
        QCOMPARE(doc.array().at(0).toString(), text);
    }
}

// Commas go between siblings only, never before the first member or inside empty {} and [].
// field() writes a key and its value in one call. raw() inserts its text unchanged, so "12.50"
// keeps its trailing zero.
void tst_JsonWriter::builderPlacesCommas()
{
    TJsonWriter w;
    w.beginObject()
        .key("ID").value(7)
        .key("NAME").value(QStringLiteral("x"))
        .key("LIST").beginArray().value(1).value(2).beginObject().endObject().beginArray()
        .endArray().endArray()
        .key("SUB").beginObject().field("A", true).field("B", false).key("C").null().endObject()
        .key("REAL").raw("12.50")
        .field("TXT", "literal")
        .endObject();
    QCOMPARE(w.data(),
             QByteArray(R"({"ID":7,"NAME":"x","LIST":[1,2,{},[]],"SUB":{"A":true,"B":false,)"
                        R"("C":null},"REAL":12.50,"TXT":"literal"})"));
    // take() empties the writer; it starts afresh.
    QVERIFY(!w.take().isEmpty());
    w.beginArray().value(1).endArray();
    QCOMPARE(w.take(), QByteArray("[1]"));
    QVERIFY(w.data().isEmpty());
}

void tst_JsonWriter::numbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    // Writes one value and returns its text, so each row goes through the value() overload chosen
    // for its argument type.
    auto one = [](auto v) {
        TJsonWriter w;
        w.value(v);
        return w.take();
    };
    QTest::newRow("zero") << one(0) << QByteArray("0");
    QTest::newRow("int32 min") << one(std::numeric_limits<qint32>::min())
                               << QByteArray("-2147483648");
    QTest::newRow("uint32 max") << one(std::numeric_limits<quint32>::max())
                                << QByteArray("4294967295");
    QTest::newRow("int64 min") << one(std::numeric_limits<qint64>::min())
                               << QByteArray("-9223372036854775808");
    QTest::newRow("uint64 max") << one(std::numeric_limits<quint64>::max())
                                << QByteArray("18446744073709551615");
    // An 8-bit integer must print as the number 200, not as a character.
    QTest::newRow("uint8 is a number") << one(quint8(200)) << QByteArray("200");
    QTest::newRow("long") << one(-5L) << QByteArray("-5");
}

void tst_JsonWriter::numbers()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    // The writer output is produced in numbers_data, so this slot only compares it with the
    // expected text.
    QCOMPARE(json, expected);
}

QTEST_GUILESS_MAIN(tst_JsonWriter)
#include "tst_JsonWriter.moc"
