#pragma once
// What a report window keeps in the configuration file, in its own section
// (Setting::Window::...): "Left", "Top", "Width", "Height" and
// "OpenAfterExport" (and "AutoUpdate" for some).
//
//     TfrmCardTracking::TfrmCardTracking(...) {
//         ReportWindowState::restore(this, Setting::Window::CardTracking);
//     }
//     TfrmCardTracking::~TfrmCardTracking() {
//         ReportWindowState::store(this, Setting::Window::CardTracking);
//     }
#include <QString>

class QWidget;
struct TReportWindowOptions;

namespace ReportWindowState {

// The data module's remembered options of the window's section, or nullptr
// for a section it does not know (or without a data module).
TReportWindowOptions* options(const char* section);

// Places the window from its section: the stored size (the section's
// defaults the first time), the stored position, kept on a screen.
void restore(QWidget* window, const char* section);
// Stores position and size and writes the configuration file.
void store(const QWidget* window, const char* section);

// The window's open-after-export choice (true when the section is unknown).
bool openAfterExport(const char* section);
// Sets it and writes the key to the configuration file at once.
void setOpenAfterExport(const char* section, bool open);

} // namespace ReportWindowState

// Where exported files go and under what name.
namespace ExportFolder {
// The program's Export folder when it can be written (created when missing),
// otherwise the operator's documents folder. Ends with a separator.
QString path();
// A file name safe to put in the export folder, made from text that came
// from the server or the operator: path separators, characters that file
// systems refuse, control characters, leading dots and surrounding blanks
// are removed or replaced by "_"; at most 120 characters; never empty
// ("Report"). The extension (with its dot, e.g. ".pdf") is kept apart.
QString safeFileName(const QString& text, const QString& extension = QString());
} // namespace ExportFolder
