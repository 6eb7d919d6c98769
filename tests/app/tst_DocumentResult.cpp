// The identity-document reader's result: which fields fill which boxes under
// which options, the given names split, and the document date's forms.
#include "app/DocumentResult.h"
#include <QtTest>

namespace {
// Builds one field record with the type number in FieldType and the text in Field_MRZ; the first
// arg() fills %1 and the second fills %2.
QString field(int type, const QString& text)
{
    return QStringLiteral("<Document_Field_Analysis_Info><FieldType>%1</FieldType><Field_MRZ>%2</Field_MRZ>"
                          "</Document_Field_Analysis_Info>")
        .arg(type)
        .arg(text);
}
// Joins the field records with no separator and wraps them in Document/ListVerifiedFields, the
// nesting that Read needs for a readable result.
QString result(const QStringList& fields)
{
    return QStringLiteral("<?xml version=\"1.0\"?><Document><ListVerifiedFields>") + fields.join(QString()) +
           QStringLiteral("</ListVerifiedFields></Document>");
}
// Both Read and ReadDate are given this locale in the option and date tests; the given-name tests
// leave it out.
const QLocale bg(QLocale::Bulgarian, QLocale::Bulgaria);
} // namespace

class tst_DocumentResult : public QObject {
    Q_OBJECT
private slots:
    // The first word becomes the first name and every later word becomes the second name, rejoined
    // with single spaces; outer and repeated spaces are dropped, so "ИВАН   ПЕТРОВ " gives "ИВАН"
    // and "ПЕТРОВ".
    void givenNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second"); // "-": none
        QTest::newRow("two") << "ИВАН ПЕТРОВ" << "ИВАН" << "ПЕТРОВ";
        QTest::newRow("one") << "  МАРИЯ " << "МАРИЯ" << "-";
        QTest::newRow("three") << "ANNA MARIA LUISE" << "ANNA" << "MARIA LUISE";
        QTest::newRow("spaces") << "ИВАН   ПЕТРОВ " << "ИВАН" << "ПЕТРОВ";
    }
    void givenNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Type 9 carries the given names; the empty braces mean default options, which still fill
        // names.
        const TDocumentFields f = DocumentResult::Read(result({field(9, text)}), {});
        QCOMPARE(f.firstName.value_or(QStringLiteral("-")), first);
        QCOMPARE(f.secondName.value_or(QStringLiteral("-")), second);
    }

    void optionsChooseFields()
    {
        // The expectations below tie type 2 to the document number, 3 to the document date, 8 to
        // the family name and 292 to the personal number; type 77 is not asserted on. The padded
        // texts show that values come back trimmed.
        const QString xml = result({field(2, QStringLiteral(" 645123987 ")), field(3, QStringLiteral("12.03.2020")),
                                    field(8, QStringLiteral(" ПЕТРОВА ")), field(292, QStringLiteral("8001010003")),
                                    field(77, QStringLiteral("other"))});
        // With default options only the names are taken, even though the number and date fields
        // are present.
        const TDocumentFields off = DocumentResult::Read(xml, {}, bg);
        QCOMPARE(off.familyName.value_or(QString()), QStringLiteral("ПЕТРОВА")); // names always
        QVERIFY(!off.personalNumber);
        QVERIFY(!off.documentNumber);
        QVERIFY(!off.documentDate);

        // With only these two flags set, the personal number, document number and date are all
        // filled.
        TDocumentOptions on;
        on.readEGN = true;
        on.readDocN = true;
        const TDocumentFields all = DocumentResult::Read(xml, on, bg);
        QCOMPARE(all.personalNumber.value_or(QString()), QStringLiteral("8001010003"));
        QCOMPARE(all.documentNumber.value_or(QString()), QStringLiteral("645123987"));
        QCOMPARE(all.documentDate.value_or(QDate()), QDate(2020, 3, 12));
        QVERIFY(all.readable);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // A trailing "г." is accepted with or without a space before it. Text that is not a date,
        // empty text and a day that does not exist (31 February) all give a null QDate.
        QTest::newRow("plain") << "12.03.2020" << QDate(2020, 3, 12);
        QTest::newRow("abbreviation") << "12.03.2020 г." << QDate(2020, 3, 12);
        QTest::newRow("abbreviation glued") << "01.12.2019г." << QDate(2019, 12, 1);
        QTest::newRow("not a date") << "до поискване" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("impossible") << "31.02.2020" << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(DocumentResult::ReadDate(text, bg), date);
    }

    void unreadableOrOddResults()
    {
        // A field without a numeric type is skipped; a broken document fills nothing.
        const TDocumentFields odd = DocumentResult::Read(
            result({QStringLiteral("<Document_Field_Analysis_Info><FieldType>x</FieldType><Field_MRZ>A</Field_MRZ>"
                                   "</Document_Field_Analysis_Info>"),
                    field(8, QStringLiteral("ИВАНОВ"))}),
            {});
        QCOMPARE(odd.familyName.value_or(QString()), QStringLiteral("ИВАНОВ"));
        QVERIFY(!odd.firstName);

        // The closing tag does not match and there is no ListVerifiedFields wrapper. The result is
        // marked unreadable and no name is filled, even though the field record itself is well
        // formed.
        const TDocumentFields broken =
            DocumentResult::Read(QStringLiteral("<Document>") + field(8, QStringLiteral("ИВАНОВ")) +
                                     QStringLiteral("</Wrong>"),
                                 {});
        QVERIFY(!broken.readable);
        QVERIFY(!broken.familyName);
        // Empty input fills no names.
        QVERIFY(!DocumentResult::Read(QString(), {}).firstName);
    }
};

QTEST_GUILESS_MAIN(tst_DocumentResult)
#include "tst_DocumentResult.moc"
