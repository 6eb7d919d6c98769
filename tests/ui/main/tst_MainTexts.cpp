// The texts, colours and feature sets of the main window, state by state.
#include "model/Controller.h"
#include "model/ModelFixture.h"
#include "ui/main/LogPages.h"
#include "ui/main/MainTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Data-driven tests of the window's text and colour helpers and of the two log models. Each *_data
// slot fills a table, and its partner slot runs once per row, fetching the columns by name.
class tst_MainTexts : public QObject {
    Q_OBJECT
private slots:
    void hidePrivateData_data();
    void hidePrivateData();
    void levelStyle_data();
    void levelStyle();
    void controllerStateLines_data();
    void controllerStateLines();
    void cardStates_data();
    void cardStates();
    void clientVariantFlags_data();
    void clientVariantFlags();
    void caption_data();
    void caption();
    void pageKeepsNewestLines();
    void rtfKeepsColoursAndLetters();
};

void tst_MainTexts::hidePrivateData_data()
{
    // Each row gives an input and the exact text HidePrivateData must return. The value of a key
    // that is, or ends in, PASS or PASSWORD, in any letter case, becomes six asterisks whatever
    // its length, even when empty. Spacing and the other members stay as they were.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lower-case key") << R"({"password":"abc"})" << R"({"password":"******"})";
    QTest::newRow("upper-case key") << R"({"USER":"x","PASSWORD":"abc"})" << R"({"USER":"x","PASSWORD":"******"})";
    QTest::newRow("mixed case PASS") << R"({"Pass":"abc"})" << R"({"Pass":"******"})";
    QTest::newRow("value with a comma") << R"({"PASSWORD":"a,b","X":1})" << R"({"PASSWORD":"******","X":1})";
    // The value holds an escaped quote followed by a comma, so the masking has to honour backslash
    // escapes. Stopping at that quote or comma would leave part of the value and break the member
    // after it.
    QTest::newRow("escaped quote") << R"({"PASSWORD":"a\"b,c","X":1})" << R"({"PASSWORD":"******","X":1})";
    // Here the value ends in an escaped backslash, so the quote right after it does close the
    // string. Reading that quote as escaped would mask ,"X" too.
    QTest::newRow("escaped backslash last") << R"({"PASSWORD":"ab\\","X":"y"})" << R"({"PASSWORD":"******","X":"y"})";
    QTest::newRow("empty value") << R"({"PASSWORD":""})" << R"({"PASSWORD":"******"})";
    // Every matching member is masked, not only the first; the key with the trailing underscore
    // still counts.
    QTest::newRow("two members") << R"({"PASS":"one","NAME":"n","PASSWORD_":"two"})"
                                 << R"({"PASS":"******","NAME":"n","PASSWORD_":"******"})";
    QTest::newRow("key ending in password") << R"({"NEW_PASSWORD":"x"})" << R"({"NEW_PASSWORD":"******"})";
    QTest::newRow("spaces around the colon") << R"({"password" : "a b"})" << R"({"password" : "******"})";
    // An unquoted value is masked up to its comma, and no quotes are added; with no closing quote
    // at all, masking runs to the end of the text.
    QTest::newRow("number value") << R"({"PASSWORD":12345,"A":1})" << R"({"PASSWORD":******,"A":1})";
    QTest::newRow("Cyrillic value") << R"({"PASSWORD":"Пароλа"})" << R"({"PASSWORD":"******"})";
    // The password sits in JSON embedded as a string in another object, so its quotes appear as \"
    // and its value holds an escaped backslash and quote. The mask must end at the escaped closing
    // quote and keep QRY and EXE intact.
    QTest::newRow("query inside a request")
        << R"(Request already exists: {"QRY":"{\"USERNAME\":\"a\",\"PASSWORD\":\"s,e\\\"c\"}","EXE":0})"
        << R"(Request already exists: {"QRY":"{\"USERNAME\":\"a\",\"PASSWORD\":\"******\"}","EXE":0})";
    QTest::newRow("unterminated value") << R"(text {"PASSWORD":"abc)" << R"(text {"PASSWORD":"******)";
    // Only a key triggers masking: the word as a value, the longer key PASSWORD_ONLY and plain
    // text all pass through unchanged.
    QTest::newRow("the word as a value") << R"({"NAME":"password"})" << R"({"NAME":"password"})";
    QTest::newRow("flag key") << R"({"PASSWORD_ONLY":"1"})" << R"({"PASSWORD_ONLY":"1"})";
    QTest::newRow("plain text") << "Смяна на парола" << "Смяна на парола";
}

void tst_MainTexts::hidePrivateData()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(HidePrivateData(text), shown);
}

void tst_MainTexts::levelStyle_data()
{
    // Levels 0 to 4 map to the page of the same number, and only 3 is bold. Level 255 goes to page
    // 0 in orange, and a level with no entry, such as 7, falls back to page 0, black.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("page");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");
    QTest::newRow("0 plain") << 0 << 0 << QColor(0, 0, 0) << false;
    QTest::newRow("1 green") << 1 << 1 << QColor(0, 128, 0) << false;
    QTest::newRow("2 maroon") << 2 << 2 << QColor(128, 0, 0) << false;
    QTest::newRow("3 red bold") << 3 << 3 << QColor(255, 0, 0) << true;
    QTest::newRow("4 olive") << 4 << 4 << QColor(128, 128, 0) << false;
    QTest::newRow("255 orange") << 255 << 0 << QColor(255, 149, 43) << false;
    QTest::newRow("7 outside the table") << 7 << 0 << QColor(0, 0, 0) << false;
}

void tst_MainTexts::levelStyle()
{
    QFETCH(int, level);
    QFETCH(int, page);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    const TLogLevelStyle s = LogLevelStyle(level);
    QCOMPARE(s.page, page);
    QCOMPARE(s.colour, colour);
    QCOMPARE(s.bold, bold);
    // WinColor takes red from the lowest byte: 0x00FFFF gives red 255, green 255, blue 0. This
    // check and the next do not depend on the row.
    QCOMPARE(WinColor(0x00FFFF), QColor(255, 255, 0)); // yellow of the alternative scheme
    // With the second argument true, level 4 is that yellow instead of the default olive.
    QCOMPARE(LogLevelStyle(4, true).colour, QColor(255, 255, 0));
}

void tst_MainTexts::controllerStateLines_data()
{
    // previous is the state before the report, with 255 for a first report; logs counts new
    // events. Connect appears only when state 2 follows another state. Sync appears when events
    // arrived and the state is 2, or is 1 right after 2, where it replaces the wrong-data line.
    // State 0 always gives only the no-connection line.
    QTest::addColumn<int>("online");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("logs");
    QTest::addColumn<QStringList>("lines"); // "level|text"
    // Connect is at level 1, the two failures at level 3, and sync at level 4 with the count 12 in
    // its text. Only the no-connection line adds the port.
    const QString conn = "1|Връзка с контролер: 10.0.0.7 (Вход) осъществена";
    const QString sync = "4|Синхронизация с контролер 10.0.0.7 (Вход) - завършена, добавени 12 нови събития";
    const QString none = "3|Няма връзка с контролер 10.0.0.7:4370 (Вход)";
    const QString wrong = "3|Грешни данни за контролер 10.0.0.7 (Вход)";
    QTest::newRow("2 after 2, no events") << 2 << 2 << 0 << QStringList{};
    QTest::newRow("2 after 2, events") << 2 << 2 << 12 << QStringList{sync};
    QTest::newRow("2 after 0") << 2 << 0 << 0 << QStringList{conn};
    QTest::newRow("2 after 0, events") << 2 << 0 << 12 << QStringList{conn, sync};
    QTest::newRow("2 first report") << 2 << 255 << 0 << QStringList{conn};
    QTest::newRow("2 after 1") << 2 << 1 << 12 << QStringList{conn, sync};
    QTest::newRow("1 after 0") << 1 << 0 << 12 << QStringList{wrong};
    QTest::newRow("1 after 1") << 1 << 1 << 0 << QStringList{wrong};
    QTest::newRow("1 after 2") << 1 << 2 << 12 << QStringList{sync};
    QTest::newRow("3 after 0") << 3 << 0 << 0 << QStringList{wrong};
    QTest::newRow("0 after 2") << 0 << 2 << 12 << QStringList{none};
    QTest::newRow("0 after 0") << 0 << 0 << 0 << QStringList{none};
    QTest::newRow("0 first report") << 0 << 255 << 0 << QStringList{none};
}

void tst_MainTexts::controllerStateLines()
{
    QFETCH(int, online);
    QFETCH(int, previous);
    QFETCH(int, logs);
    QFETCH(QStringList, lines);
    // The current state and event count are set on the record, while the previous state is passed
    // to ControllerStateLines.
    auto c = recordOf<TController>(R"({"ID":7,"IP":"10.0.0.7","PORT":4370,"DESCRIPTION":"Вход"})");
    c->setOnline(quint8(online));
    c->setLogsLately(logs);
    QStringList got;
    for (const TLogLine& l : ControllerStateLines(*c, quint8(previous)))
        got << QString::number(l.level) + "|" + l.text;
    QCOMPARE(got, lines);
}

void tst_MainTexts::cardStates_data()
{
    // Each row checks four helpers for one state: CardOutcome, CardPopupWord, DetailsAction and
    // DetailsSound. A timezone of 2 gives the confirmed action, and only state 16 gets row colour
    // 255. Sound is off only for the level-1 passes; it is on for refusals and for unlisted states
    // such as 0 and 5, which give empty texts.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("timezone");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("blue");
    QTest::addColumn<QString>("action");
    QTest::addColumn<uint>("rowColour");
    QTest::addColumn<bool>("sound");
    QTest::newRow("1 in") << 1 << 1 << 0 << "картата пропусната" << 1 << "ВХОД" << true << "Вход" << 0u << false;
    QTest::newRow("2 out") << 2 << 0 << 0 << "картата пропусната" << 1 << "ИЗХОД" << true << "Изход" << 0u << false;
    QTest::newRow("1 in, confirmed") << 1 << 1 << 2 << "картата пропусната" << 1 << "ВХОД" << true << "Потвърден вход" << 0u << false;
    QTest::newRow("2 out, confirmed") << 2 << 0 << 2 << "картата пропусната" << 1 << "ИЗХОД" << true << "Потвърден изход" << 0u << false;
    QTest::newRow("16 unknown") << 16 << 0 << 0 << "" << 2 << "НЕИЗВЕСТЕН" << false << "НЕИЗВЕСТЕН" << 255u << true;
    QTest::newRow("17 time zone") << 17 << 0 << 0 << "картата спряна по Time зона" << 2 << "TIME ЗОНА" << false << "TIME ЗОНА" << 0u << true;
    QTest::newRow("18 reader") << 18 << 0 << 0 << "картата не е разрешена за този RFID четец" << 2 << "ЗАБРАНЕН" << false << "ЗАБРАНЕН" << 0u << true;
    QTest::newRow("32 expired") << 32 << 0 << 0 << "изтекъл абонамент!" << 2 << "ИЗТЕКЪЛ АБОНАМЕНТ" << false << "ИЗТЕКЪЛ АБОНАМЕНТ" << 0u << true;
    QTest::newRow("33 subscription") << 33 << 1 << 0 << "пропусната абонаментна карта!" << 1 << "АБОНАМЕНТ" << true << "АБОНАМЕНТ" << 0u << false;
    QTest::newRow("253 not registered") << 253 << 0 << 0 << "картата не е регистрирана за този RFID четец" << 2 << "НЕ Е РЕГИСТРИРАН" << false << "НЕ Е РЕГИСТРИРАН" << 0u << true;
    QTest::newRow("254 anti-passback") << 254 << 0 << 0 << "картата спряна по Antipass-back!" << 2 << "ANTIPASSBACK" << false << "ANTIPASSBACK" << 0u << true;
    QTest::newRow("0 other") << 0 << 0 << 0 << "" << 0 << "" << false << "" << 0u << true;
    QTest::newRow("5 other") << 5 << 1 << 0 << "" << 0 << "" << false << "" << 0u << true;
}

void tst_MainTexts::cardStates()
{
    QFETCH(int, state);
    QFETCH(int, direction);
    QFETCH(int, timezone);
    QFETCH(QString, outcome);
    QFETCH(int, level);
    QFETCH(QString, word);
    QFETCH(bool, blue);
    QFETCH(QString, action);
    QFETCH(uint, rowColour);
    QFETCH(bool, sound);
    const TCardOutcome o = CardOutcome(quint8(state));
    QCOMPARE(o.text, outcome);
    QCOMPARE(o.level, level);
    const TCardWord w = CardPopupWord(quint8(state), quint8(direction));
    QCOMPARE(w.word, word);
    // An empty word's colour is not checked; otherwise passes are blue and refusals red.
    if (!word.isEmpty())
        QCOMPARE(w.colour, blue ? QColor(Qt::blue) : QColor(Qt::red));
    const TDetailsAction a = DetailsAction(quint8(state), quint8(direction), timezone);
    QCOMPARE(a.word, action);
    QCOMPARE(a.colour, rowColour);
    QCOMPARE(DetailsSound(quint8(state)), sound);
}

void tst_MainTexts::clientVariantFlags_data()
{
    // Each row is named after its variant, and the masks are taken as they stand. Variants -1, 19
    // and 100 expect no flags, while 99 expects the same mask as 5.
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("flags");
    const QList<std::pair<int, int>> table = {
        {0, 0},       {1, 0x0081},  {2, 0x0002},  {3, 0x0004},  {4, 0x0010},   {5, 0x0030},
        {6, 0x0040},  {7, 0x0030},  {8, 0},       {9, 0x0100},  {10, 0x0230},  {11, 0},
        {12, 0x0030}, {13, 0x0030}, {14, 0},      {15, 0x0030}, {16, 0x0420},  {19, 0},
        {99, 0x0030}, {100, 0},     {-1, 0}};
    for (auto [v, f] : table)
        QTest::addRow("%d", v) << v << f;
}

void tst_MainTexts::clientVariantFlags()
{
    QFETCH(int, variant);
    QFETCH(int, flags);
    QCOMPARE(int(ClientVariantFlagsOf(variant)), flags);
}

void tst_MainTexts::caption_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" and "<folder>" are special
    QTest::addColumn<QString>("suffix");
    // The suffix takes the first percentage from the file's first line and the second from its
    // second. It appears only when a value differs from 100. CRLF and a missing final newline are
    // accepted, and an absent second line counts as 100. A missing, unreadable or non-numeric file
    // gives nothing.
    const QString over = "          Извънреден труд: %1%          Раб. в почивен ден: %2%";
    QTest::newRow("missing") << QByteArray("<missing>") << QString();
    QTest::newRow("150 / 100") << QByteArray("150\n100\n") << over.arg(150).arg(100);
    QTest::newRow("100 / 100") << QByteArray("100\r\n100\r\n") << QString();
    QTest::newRow("100 / 120") << QByteArray("100\n120") << over.arg(100).arg(120);
    QTest::newRow("not numbers") << QByteArray("abc\n\n") << QString();
    QTest::newRow("one line") << QByteArray("130") << over.arg(130).arg(100);
    QTest::newRow("unreadable") << QByteArray("<folder>") << QString();
}

void tst_MainTexts::caption()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, suffix);
    // A fresh folder per row, removed when the row ends, so no row sees another's file.
    QTemporaryDir dir;
    const QString file = dir.filePath("Quorvel.wtp");
    if (content == "<folder>") {
        QVERIFY(QDir().mkpath(file));
    } else if (content != "<missing>") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString original = "Varnholt Control, client ver. 1.2.3.4";
    QCOMPARE(CaptionWithPercentages(original, file), original + suffix);
    // A missing file is created empty as a side effect.
    if (content == "<missing>") {
        QVERIFY(QFileInfo::exists(file)); // created empty
        QCOMPARE(QFileInfo(file).size(), 0);
    }
}

void tst_MainTexts::pageKeepsNewestLines()
{
    // Appending 250 lines to a page capped at 100 drops the oldest, leaving 150 to 249. The level
    // is i % 5, so row 3 holds 153 at bold level 3, and row 1 holds 151 at level 1, in the green
    // of levelStyle.
    TLogPageModel page(true);
    page.setMaxLines(100);
    for (int i = 0; i < 250; ++i)
        page.append(QString::number(i), i % 5);
    QCOMPARE(page.rowCount(), 100);
    QCOMPARE(page.text(0), QString("150"));
    QCOMPARE(page.text(99), QString("249"));
    QCOMPARE(page.data(page.index(3), Qt::FontRole).value<QFont>().bold(), true); // "153", level 3
    QCOMPARE(page.data(page.index(1), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));

    // insertTop puts each row on top, so five inserts capped at three leave 4, 3, 2. The last
    // field is a colour in WinColor's byte order. 255 gives a red background, while 0 gives no
    // background at all rather than black.
    TDetailsLogModel details;
    details.setMaxLines(3);
    for (int i = 0; i < 5; ++i)
        details.insertTop({QString::number(i), {}, {}, {}, {}, quint64(i), i == 4 ? 255u : 0u});
    QCOMPARE(details.rowCount(), 3);
    QCOMPARE(details.row(0).time, QString("4")); // newest first
    QCOMPARE(details.row(2).time, QString("2"));
    QCOMPARE(details.data(details.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    QVERIFY(!details.data(details.index(1, 0), Qt::BackgroundRole).isValid());
}

void tst_MainTexts::rtfKeepsColoursAndLetters()
{
    TLogPageModel page(true);
    page.append("Грешка {x}", 3);
    page.append("ok", 1);
    const QByteArray rtf = page.toRtf();
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QVERIFY(rtf.contains("\\red255\\green0\\blue0;"));
    QVERIFY(rtf.contains("\\red0\\green128\\blue0;"));
    QVERIFY(rtf.contains("\\cf1\\b \\u1043?\\u1088?")); // "Гр", bold in the first colour
    QVERIFY(rtf.contains("\\{x\\}"));
    QVERIFY(rtf.contains("\\cf2\\b0 ok\\par"));
    // The plain text ends every line, the last included, with CRLF.
    QCOMPARE(page.toPlainText(), QByteArray("Грешка {x}\r\nok\r\n"));
}

QTEST_MAIN(tst_MainTexts)
#include "tst_MainTexts.moc"
