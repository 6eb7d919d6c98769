/*
 * Turns the XML result of a document reader into person and document fields. Read walks the XML
 * tokens and tracks depth. Inside each Document_Field_Analysis_Info element it keeps the FieldType
 * number and the Field_MRZ text, and when that element closes it stores the text into the field
 * chosen by the type, subject to the read options. ReadDate parses date texts with the locale's
 * short format and two fixed formats. A parse error other than a cut-off end discards the whole
 * result and marks it unreadable.
 */
#include "app/DocumentResult.h"
#include <QLoggingCategory>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcDocumentResult, "quorvel.app.docreader")

namespace DocumentResult {

QDate ReadDate(const QString& text, const QLocale& locale)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(2);
    t = t.trimmed();
    if (t.isEmpty())
        return {};
    // Tried in order: locale short format, then dd.MM.yyyy, then d.M.yyyy; the first valid date
    // wins.
    const QString formats[] = {
        locale.dateFormat(QLocale::ShortFormat),
        QStringLiteral("dd.MM.yyyy"),
        QStringLiteral("d.M.yyyy"),
    };
    for (const QString& f : formats) {
        QDate d = locale.toDate(t, f);
        // Falls back to locale-independent parsing with the same format.
        if (!d.isValid())
            d = QDate::fromString(t, f);
        if (d.isValid()) {
            // A two-digit year reads as 19xx; a document date is never a century ahead.
            if (!f.contains(QLatin1String("yyyy")) && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

TDocumentFields Read(const QString& xml, const TDocumentOptions& options, const QLocale& locale)
{
    TDocumentFields out;
    QXmlStreamReader r(xml);
    // Inside one field element: its type and text, taken when it closes.
    int depth = 0;
    // -1 means outside a field element. Since depth starts at 1 for the root, any field element
    // has fieldDepth above 0.
    int fieldDepth = -1;
    int type = -1;
    QString mrz;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = r.name();
            if (name == QLatin1String("Document_Field_Analysis_Info")) {
                fieldDepth = depth;
                // Each field element starts with no type and no text, so a field without FieldType
                // is ignored, and a later field of the same type overwrites an earlier one.
                type = -1;
                mrz.clear();
            } else if (fieldDepth > 0 && name == QLatin1String("FieldType")) {
                bool ok = false;
                const int v = r.readElementText().trimmed().toInt(&ok);
                --depth; // readElementText consumed the end element
                type = ok ? v : -1;
            } else if (fieldDepth > 0 && name == QLatin1String("Field_MRZ")) {
                // Text of any child elements is joined into the field text.
                mrz = r.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Only the closing tag of the field element itself reaches here, because its children
            // are one level deeper.
            if (depth == fieldDepth) {
                fieldDepth = -1;
                switch (type) {
                case DocumentNumber:
                    if (options.readDocN)
                        out.documentNumber = mrz.trimmed();
                    break;
                case DocumentDate:
                    // The date is also gated by readDocN, not by a separate option.
                    if (options.readDocN)
                        out.documentDate = ReadDate(mrz, locale);
                    break;
                case FamilyName:
                    out.familyName = mrz.trimmed();
                    break;
                case GivenNames: {
                    const QString t = mrz.trimmed();
                    // The text is split at the first space: "AB CD EF" gives first name "AB" and
                    // second name "CD EF".
                    const qsizetype space = t.indexOf(QLatin1Char(' '));
                    if (space < 0) {
                        out.firstName = t;
                    } else {
                        out.firstName = t.left(space).trimmed();
                        out.secondName = t.mid(space).trimmed();
                    }
                    break;
                }
                case PersonalNumber:
                    if (options.readEGN)
                        out.personalNumber = mrz.trimmed();
                    break;
                default:
                    break;
                }
            }
            --depth;
        }
    }
    // A premature end keeps the fields gathered so far.
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        qCWarning(lcDocumentResult).noquote() << "document reader: unreadable result:" << r.errorString();
        // Half a result is not used: the operator reads the document again.
        out = TDocumentFields{};
        out.readable = false;
    }
    return out;
}

} // namespace DocumentResult
