#pragma once
// The one call a report window makes to show its report: the preview, from
// which the operator prints, exports (PDF, HTML, XLSX, plain text, CSV data
// only, CSV all bands) or saves (PDF). Nothing is printed or exported without
// the preview.
//
// The preview lays out and paints only the pages it shows, so the first page
// of a report of 100,000 rows is on screen at once; the page count follows as
// the rest is laid out in the background. It is window-modal over the report
// window (the model cannot change under it) and closes itself when the model
// goes away; a reset of the model lays the report out again.
//
// Usage (a report window):
//
//     Report::Definition def;
//     def.model = m_model;                       // the window's result model
//     def.title = ResStr(Rs::CardTrackingTitle);
//     def.periodLines = {Report::periodLine(dFrom->date(), dTo->date())};
//     def.columns = {
//         {QStringLiteral("№"), 50, Qt::AlignRight, 0},
//         {ResStr(Rs::ColCard), 100, Qt::AlignLeft, 1},
//         ...
//     };
//     Report::ExportSettings ex;
//     ex.windowKey = Setting::Window::CardTracking;  // "OpenAfterExport" lives here
//     ex.baseName = QStringLiteral("CardTracking");
//     Report::openPreview(this, def, ex);
#include "ui/reports/engine/ReportDefinition.h"

#include <QFlags>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace Report {

enum class Format {
    Pdf = 0x01,
    Html = 0x02,
    Xlsx = 0x04,
    Text = 0x08,
    CsvData = 0x10, // the data rows only (no title, headers, summary or footer)
    CsvAll = 0x20,  // every band
};
Q_DECLARE_FLAGS(Formats, Format)
inline constexpr int AllFormatsMask = 0x3F;
inline Formats allFormats() { return Formats(AllFormatsMask); }

// Plain text and CSV are written in one of two encodings, chosen in the
// export settings: UTF-8 with a byte-order mark, or the 8-bit Cyrillic code
// page (windows-1251). PDF, HTML and XLSX always carry Unicode.
enum class Encoding { Utf8Bom, Cp1251 };

struct ExportSettings {
    // The window's configuration section (Setting::Window::...): its
    // "OpenAfterExport" key decides whether an exported file is opened, and
    // the preview's menu item writes it at once when toggled. nullptr: the
    // window keeps no such choice (openAfterExport decides, default on).
    const char* windowKey = nullptr;
    // The export file name without extension ("ReportChronological"); the
    // format's extension is appended. Reduced to a safe name in the export
    // folder. Empty: "Report".
    QString baseName;
    Formats formats = allFormats();
    // Set: overrides the window's configured choice for this preview (the
    // subscription reports never open what they export).
    std::optional<bool> openAfterExport;
};

// Opens the preview of def over parent (window-modal, deletes itself when
// closed) and returns it. def.model must outlive the preview or be deleted
// (the preview then closes).
QDialog* openPreview(QWidget* parent, const Definition& def, const ExportSettings& settings);

} // namespace Report

Q_DECLARE_OPERATORS_FOR_FLAGS(Report::Formats)
