#pragma once
// Writing a report to a file: PDF (the printed pages), HTML, XLSX, plain text
// and the two CSV kinds.
//
// An export streams the rows in steps on the event loop (start(), about
// 30 ms a step, progress() after each) or all at once (runToEnd()). It writes
// to a temporary file that replaces the target only when everything was
// written: a failed or cancelled export leaves the old file as it was.
//
// Text and CSV:
//   - lines end with CR LF; UTF-8 files start with a byte-order mark;
//   - windows-1251 is written through the program's own table (characters
//     the code page lacks become "?");
//   - CSV: separator ";", a cell is quoted only when it holds ";" or a quote
//     (quotes doubled); line breaks and tabs in a cell become one blank and
//     other control characters are dropped;
//   - the data-only CSV writes one line per model row, separator rows left
//     out; the all-bands CSV also writes the title band (product name, title,
//     print date), the period lines, the column captions, the separator rows,
//     the summary lines and the footer (product name, footer note, web
//     address), each once;
//   - plain text: columns padded to their longest text and aligned as in the
//     report, one blank between columns, columns empty in every line left
//     out, no frame characters, no empty lines.
// XLSX: the title and period lines on top, the column captions as a bold,
// frozen row, then one row per model row with typed cells (numbers, dates
// and times from ValueRole or Qt::EditRole, text otherwise); column widths
// from the report's.
#include "ui/reports/engine/ReportDefinition.h"
#include "ui/reports/engine/ReportPreview.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QPrinter;

namespace Report {

struct ExportOptions {
    Format format = Format::Pdf;
    Encoding encoding = Encoding::Utf8Bom;
};

// The file extension of a format, with its dot (".pdf", ".html", ".xlsx", ".txt", ".csv").
QString extension(Format f);

// Text in the chosen encoding (UTF-8 gets no BOM here).
QByteArray encode(const QString& text, Encoding e);
// One CSV cell as written (quoted when needed, control characters handled).
QString csvCell(const QString& text);

class ExportWriter;

class ExportJob : public QObject {
    Q_OBJECT
public:
    // def must outlive the job.
    ExportJob(const Definition& def, const QString& fileName, ExportOptions options, QObject* parent = nullptr);
    // Prints the pages on printer (its page range, when set); the printer
    // must outlive the job.
    ExportJob(const Definition& def, QPrinter* printer, QObject* parent = nullptr);
    ~ExportJob() override;

    void start();
    bool runToEnd();
    // Stops the export; the target is left as it was. finished(false) follows.
    void cancel();

    bool running() const { return m_running; }
    bool cancelled() const { return m_cancelled; }
    QString errorString() const { return m_error; }
    QString fileName() const { return m_fileName; }
    // The units of work (rows, counted once per pass) that progress() counts up to.
    qint64 total() const;

Q_SIGNALS:
    void progress(qint64 done, qint64 total);
    void finished(bool ok);

private:
    bool begin();
    bool step(int budgetMs);
    // One slice on the event loop; schedules the next until the job ends.
    void nextSlice();
    void end(bool ok);

    const Definition& m_def;
    QString m_fileName;
    ExportOptions m_options;
    std::unique_ptr<ExportWriter> m_writer;
    QString m_error;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_ended = false;
    bool m_firstSlice = true;
};

} // namespace Report
