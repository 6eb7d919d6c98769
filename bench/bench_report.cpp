// Report engine figures for a long report (100,000 rows by default):
//   preview  time to the first page on screen, and to the final page count
//   pdf      the whole report to PDF
//   xlsx     the whole report to a workbook
//   csv      the whole report to CSV (data only)
//   qtpreview  Qt's own print preview, which paints every page before it
//              shows one (for comparison; slow, give it fewer rows)
// Each figure is measured in a child process of its own, so its peak memory
// (VmHWM) is its own. Usage: bench_report [rows] [qtpreview-rows]
#include "ui/reports/engine/ReportExport.h"
#include "ui/reports/engine/ReportLayout.h"
#include "ui/reports/engine/ReportPreviewDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A result model like the report windows keep: records held once, texts made
// when asked.
class RowsModel : public QAbstractTableModel {
public:
    // No rows are stored; every value is computed from the row index when it is asked for.
    explicit RowsModel(int rows) : m_rows(rows) {}
    // The model is a flat table: any valid parent has no children.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        const int r = i.row();
        // Row 24 of every block of 25 (rows 24, 49, …) is a total row. r / 25 gives all 25 rows of
        // a block the same name.
        const bool total = r % 25 == 24;
        // The row kind is answered only on column 0 and through the engine's own role.
        if (role == Report::RowKindRole && i.column() == 0)
            return int(total ? Report::RowKind::Total : Report::RowKind::Detail);
        if (role == Qt::BackgroundRole && i.column() == 3)
            return QColor(0xFF, 0xFF, 0xB7);
        // Display and edit roles share the same text; every other role is empty.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (i.column()) {
        case 0: return r + 1;
        case 1: return QStringLiteral("Служител %1 Иванов Петров").arg(r / 25);
        // A detail row at r = 5 gives "004700005"; total rows leave this column empty.
        case 2: return total ? QString() : QStringLiteral("00%1").arg(4700000 + r);
        // The day is 1 + r % 28 and the minute r % 60, both padded to two digits, so r = 30 gives
        // "03.12.2026 08:30:00".
        case 3: return QStringLiteral("%1.12.2026 08:%2:00").arg(1 + r % 28, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'));
        case 4: return total ? QString() : QStringLiteral("00%1").arg(4700000 + r);
        case 5: return total ? QStringLiteral("Сумарно време") : QStringLiteral("%1.12.2026 17:%2:00").arg(1 + r % 28, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'));
        // r = 62 gives hour 8 + 2 and minute 02, that is "10:02".
        case 6: return QStringLiteral("%1:%2").arg(8 + r % 3).arg(r % 60, 2, 10, QLatin1Char('0'));
        }
        return {};
    }

private:
    int m_rows;
};

Report::Definition definition(const QAbstractItemModel* m)
{
    Report::Definition d;
    d.model = m;
    d.title = QStringLiteral("Хронологична справка за потребители");
    d.periodLines = {QStringLiteral("За период: 01.12.2026 - 31.12.2026")};
    d.orientation = Report::Orientation::Landscape;
    // Each column gives its header, width, alignment and, last, the model column it shows.
    d.columns = {{QStringLiteral("№"), 50, Qt::AlignRight, 0},
                 {QStringLiteral("Потребител"), 220, Qt::AlignLeft, 1},
                 {QStringLiteral("RFID вход"), 110, Qt::AlignLeft, 2},
                 {QStringLiteral("Дата и час"), 150, Qt::AlignLeft, 3},
                 {QStringLiteral("RFID изход"), 110, Qt::AlignLeft, 4},
                 {QStringLiteral("Дата и час"), 150, Qt::AlignLeft, 5},
                 {QStringLiteral("Престой (чч:мм)"), 100, Qt::AlignRight, 6}};
    return d;
}

// CPU time of this process in ms (the machine may be busy with other work,
// so wall time alone says little).
long cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added together; microsecond sums above a second still come out
    // right. For example, 1 s + 0 s with 600,000 + 500,000 µs gives 1000 + 1100 = 2100 ms.
    return long(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + long(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Reads a line such as "VmHWM:   12345 kB" as 12345. It returns -1 when the status file cannot be
// opened or has no such line.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int child(const QString& what, int rows)
{
    RowsModel model(rows);
    const Report::Definition def = definition(&model);
    // The baseline peak is taken after the model and definition exist, so the printed growth is
    // what the measured work added.
    const long base = peakKb();
    const long cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    QString line;
    if (what == QLatin1String("preview")) {
        auto* preview = new Report::TfrmReportPreview(nullptr, def, {});
        preview->show();
        // grab() paints the widget synchronously, so the first page is on the image when the clock
        // is read.
        QImage shot = preview->grab().toImage(); // the first page, painted
        const qint64 first = t.elapsed();
        const long firstCpu = cpuMs() - cpu0;
        // An optional screenshot of page BENCH_REPORT_PAGE (0 when unset) is saved to the file
        // named by BENCH_REPORT_SHOT. Its time falls into the "all" figure.
        if (qEnvironmentVariableIsSet("BENCH_REPORT_SHOT")) {
            preview->showPage(qEnvironmentVariableIntValue("BENCH_REPORT_PAGE"));
            preview->grab().save(qEnvironmentVariable("BENCH_REPORT_SHOT"));
        }
        // Pagination is finished by running the event loop until the preview reports it paginated.
        while (!preview->paginated())
            QCoreApplication::processEvents();
        const qint64 all = t.elapsed();
        line = QStringLiteral("preview: first page %1 ms (CPU %2 ms), all %3 pages laid out %4 ms")
                   .arg(first)
                   .arg(firstCpu)
                   .arg(preview->pagesKnown())
                   .arg(all);
        delete preview;
    } else if (what == QLatin1String("qtpreview")) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setFullPage(true);
        QPrintPreviewDialog dialog(&printer);
        int pages = 0;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) {
            Report::Layout layout(def);
            layout.paginateAll();
            QPainter painter(p);
            // The layout works in 96-per-inch units; at 1200 dpi this scale is 12.5.
            painter.scale(p->resolution() / 96.0, p->resolution() / 96.0);
            pages = layout.pagesKnown();
            for (int i = 0; i < pages; ++i) {
                // Every page except the first starts with newPage.
                if (i)
                    p->newPage();
                layout.paintPage(painter, i, pages);
            }
        });
        dialog.show();
        // One pass of the event loop runs; the time read afterwards is what the dialog spent on
        // its show and that pass.
        QCoreApplication::processEvents();
        line = QStringLiteral("QPrintPreviewDialog: first page after %1 ms (%2 pages recorded first)")
                   .arg(t.elapsed())
                   .arg(pages);
    } else {
        QTemporaryDir dir;
        // Any name other than pdf or xlsx, csv included, exports as CSV data.
        Report::Format f = what == QLatin1String("pdf") ? Report::Format::Pdf
                           : what == QLatin1String("xlsx") ? Report::Format::Xlsx
                                                         : Report::Format::CsvData;
        const QString file = dir.filePath(QStringLiteral("bench") + Report::extension(f));
        Report::ExportJob job(def, file, {f, Report::Encoding::Utf8Bom});
        const bool ok = job.runToEnd();
        // The size is in whole KB, measured while the temporary directory still exists; the
        // directory goes when the branch ends.
        line = QStringLiteral("%1: %2 ms, %3 KB%4")
                   .arg(what)
                   .arg(t.elapsed())
                   .arg(QFile(file).size() / 1024)
                   .arg(ok ? QString() : QStringLiteral(" FAILED ") + job.errorString());
    }
    const long peak = peakKb();
    std::printf("%s; CPU %ld ms; peak memory %ld MB (+%ld MB over the model)\n", qPrintable(line), cpuMs() - cpu0,
                peak / 1024, (peak - base) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode runs one figure: "--child <what> <rows>".
    if (args.size() >= 4 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3].toInt());
    // A non-numeric argument reads as 0 rows.
    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    const int qtRows = args.size() > 2 ? args[2].toInt() : 10000;
    std::printf("%d report rows, 7 columns, landscape A4\n", rows);
    // stdout is flushed before each child starts, because the children write to the same output
    // through ForwardedChannels and the lines would otherwise come out of order.
    std::fflush(stdout);
    for (const char* what : {"preview", "pdf", "xlsx", "csv", "qtpreview"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        const int n = qstrcmp(what, "qtpreview") == 0 ? qtRows : rows;
        if (qstrcmp(what, "qtpreview") == 0) {
            std::printf("(%d rows) ", n);
            std::fflush(stdout);
        }
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QLatin1String(what), QString::number(n)});
        // -1 waits for the child with no timeout, so the figures run strictly one after another.
        p.waitForFinished(-1);
    }
    return 0;
}
