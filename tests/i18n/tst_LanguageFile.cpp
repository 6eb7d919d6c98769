// The shipped language file covers every text of the program in all six
// languages, and the packed file beside the program reads back the same.
#include "UiTexts.h"
#include "i18n/TrParser.h"

#include <QHash>
#include <QtTest>

class tst_LanguageFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTextInEveryLanguage()
    {
        TTrParser file;
        // The file path comes from a build-time macro; a failed load prints the parser's error.
        QVERIFY2(file.load(QStringLiteral(QUORVEL_LANG_SOURCE)), qPrintable(file.lastError()));
        QCOMPARE(file.Languages.size(), 6);
        // Keys run-time strings as "rs:" plus their context and form properties as unit|literal;
        // the program texts below build the same keys so both kinds can be looked up in one table.
        QHash<QString, const TTrProperty*> have;
        for (const TTrResString& s : file.ResStrings)
            have.insert(QStringLiteral("rs:") + QString::number(s.Context), &s);
        for (const TTrProperty& p : file.Properties)
            have.insert(p.Unit + QLatin1Char('|') + p.Literal, &p);

        QStringList errors;
        // Texts come from the code and from the UI folder; problems found while reading the folder
        // land in the same errors list. The size check guards against a scan that found nothing.
        QList<TSourceText> texts = RunTimeTexts();
        texts += UiFolderTexts(QStringLiteral(QUORVEL_UI_FOLDER), &errors);
        QVERIFY(texts.size() > 200);
        for (const TSourceText& t : texts) {
            const QString key = t.runTime ? QStringLiteral("rs:") + QString::number(t.context)
                                          : t.unit + QLatin1Char('|') + t.literal;
            const QString name = t.unit + QLatin1Char(' ') + t.literal + QStringLiteral(" \"") + t.text + '"';
            const TTrProperty* e = have.value(key);
            if (!e) {
                errors << QStringLiteral("missing from the language file: ") + name;
                continue;
            }
            // Language 0 must equal the program's own text. Every listed language must have text
            // that is not blank after trimming.
            if (e->value(0) != t.text)
                errors << QStringLiteral("Bulgarian text differs from the program's: ") + name;
            for (const TTrLanguage& l : file.Languages)
                if (e->value(l.ID).trimmed().isEmpty())
                    errors << QStringLiteral("no %1 text: ").arg(l.Code) + name;
        }
        // Run `quorvel-langtool update lang/Quorvel.xml src/ui` and translate what it marks New.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // Placeholders survive translation: each %n of the Bulgarian text is in every language.
    void placeholdersKept()
    {
        TTrParser file;
        QVERIFY(file.load(QStringLiteral(QUORVEL_LANG_SOURCE)));
        // Matches a percent sign and one digit, so "%10" is counted as "%1".
        static const QRegularExpression ph(QStringLiteral("%\\d"));
        QStringList errors;
        for (const TTrResString& s : file.ResStrings) {
            QStringList bg;
            for (auto it = ph.globalMatch(s.value(0)); it.hasNext();)
                bg << it.next().captured();
            // Sorting lets a translation reorder placeholders, but the counts must match: "%1 %1"
            // against "%1" is an error.
            bg.sort();
            for (const TTrLanguage& l : file.Languages) {
                QStringList other;
                for (auto it = ph.globalMatch(s.value(l.ID)); it.hasNext();)
                    other << it.next().captured();
                other.sort();
                if (other != bg)
                    errors << QStringLiteral("%1 %2: %3").arg(s.Literal, l.Code, s.value(l.ID));
            }
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    void packedFileReadsBack()
    {
        TTrParser source, packed;
        QVERIFY(source.load(QStringLiteral(QUORVEL_LANG_SOURCE)));
        QVERIFY2(packed.load(QStringLiteral(QUORVEL_LANG_PACKED)), qPrintable(packed.lastError()));
        // The packed file must give back the same XML as the source file.
        QCOMPARE(packed.toXml(), source.toXml());
    }
};

QTEST_GUILESS_MAIN(tst_LanguageFile)
#include "tst_LanguageFile.moc"
