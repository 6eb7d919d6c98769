#pragma once
// The fields of an identity document as the reader's software analysed them:
// an XML text in which every "Document_Field_Analysis_Info" element holds a
// "FieldType" (an integer) and a "Field_MRZ" (the text read from the
// machine-readable zone). Which fields are taken depends on the options of
// the workstation ([SoftwareOptions]).
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

struct TDocumentOptions {
    bool readEGN = false;     // take the personal number
    bool readDocN = false;    // take the document number and date
    bool readPicture = false; // take the photograph
};

struct TDocumentFields {
    std::optional<QString> documentNumber;
    // Set when the document had a date field: the date read, or a null date
    // when its text is not a date (the editor's date is then cleared).
    std::optional<QDate> documentDate;
    std::optional<QString> familyName;
    std::optional<QString> firstName;
    std::optional<QString> secondName;
    std::optional<QString> personalNumber;
    bool readable = true; // false: the XML text could not be read at all
};

namespace DocumentResult {
enum FieldType {
    DocumentNumber = 2,
    DocumentDate = 3,
    FamilyName = 8,
    GivenNames = 9,
    PersonalNumber = 292,
};
// Reads the analysed fields from xml, keeping those the options ask for.
// Dates are read in locale's short date format (and the day.month.year form
// the reader writes by default).
TDocumentFields Read(const QString& xml, const TDocumentOptions& options, const QLocale& locale = QLocale());
// A date text of the document: a trailing abbreviation ending in a full stop
// ("г.") is cut off before it is read; a null date when it is not a date.
QDate ReadDate(const QString& text, const QLocale& locale = QLocale());
} // namespace DocumentResult
