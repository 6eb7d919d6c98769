/*
 * Shows a report one page at a time and drives its printing and export. TfrmReportPreview owns a
 * Layout built from the Definition and paginates it in small steps on a zero-interval timer, so
 * the first page shows at once while the page count grows. PageView paints whichever page the
 * dialog hands it, scaled by the zoom, inside a scroll area. Printing and exports run as an
 * ExportJob, one at a time, with a non-modal progress dialog. A change to the model's rows
 * rebuilds the layout, and destroying the model closes the dialog.
 */
#include "ui/reports/engine/ReportPreviewDialog.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "app/Settings.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "platform/Shell.h"
#include "ui/reports/engine/ReportWindowState.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Report {

// ------------------------------------------------------------ page view

class PageView : public QWidget {
public:
    // Paints a single page of a Layout on a dark background at the current zoom, sizing itself to
    // fit the page plus a border.
    explicit PageView(QWidget* parent) : QWidget(parent)
    {
        // Every pixel is filled in paintEvent, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("pageView"));
    }
    // The layout is only borrowed, and the caller must call this again whenever it replaces the
    // layout. A count of 0 is passed while pagination is still running.
    void setPage(const Layout* layout, int page, int count)
    {
        m_layout = layout;
        m_page = page;
        m_count = count;
        resizeToZoom();
        update();
    }
    void setZoom(double zoom)
    {
        m_zoom = zoom;
        resizeToZoom();
        update();
    }
    // Uses the layout's paper size, or A4 portrait units when there is no layout yet. For example,
    // a paper size of 210x297 at zoom 2.0 gives 420x594 pixels.
    QSize pagePixels(double zoom) const
    {
        const QSizeF paper = m_layout ? m_layout->paperSize() : a4Units(QPageLayout::Portrait);
        return (paper * zoom).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        // A page that pagination has not reached yet is left as plain background.
        if (!m_layout || m_page >= m_layout->pagesKnown())
            return;
        const QSize page = pagePixels(m_zoom);
        const QRect r(kBorder, kBorder, page.width(), page.height());
        // A translucent rectangle offset by 3 pixels gives the page a drop shadow.
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 90));
        p.fillRect(r, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Painting then happens in paper units: the origin moves to the page corner and the zoom
        // scales everything Layout::paintPage draws.
        p.translate(r.topLeft());
        p.scale(m_zoom, m_zoom);
        m_layout->paintPage(p, m_page, m_count);
    }

private:
    static constexpr int kBorder = 12;
    void resizeToZoom()
    {
        const QSize page = pagePixels(m_zoom);
        // The fixed size is what makes the scroll area show scroll bars once the zoomed page is
        // bigger than the viewport.
        setFixedSize(page.width() + 2 * kBorder, page.height() + 2 * kBorder);
    }
    const Layout* m_layout = nullptr;
    int m_page = 0;
    int m_count = 0;
    double m_zoom = 1.0;
};

// ------------------------------------------------------------ dialog

namespace {
// One export format: its flag, resource string id, action object name and file-dialog filter.
struct FormatEntry {
    Format format;
    quint32 text;
    const char* name;
    const char* filter;
};
// The order here is the order of the export menu. Both CSV formats share one filter.
const FormatEntry kFormats[] = {
    {Format::Pdf, Rs::ExportPdf, "acExportPdf", "PDF (*.pdf)"},
    {Format::Html, Rs::ExportHtml, "acExportHtml", "HTML (*.html)"},
    {Format::Xlsx, Rs::ExportXlsx, "acExportXlsx", "XLSX (*.xlsx)"},
    {Format::Text, Rs::ExportText, "acExportText", "TXT (*.txt)"},
    {Format::CsvData, Rs::ExportCsvData, "acExportCsvData", "CSV (*.csv)"},
    {Format::CsvAll, Rs::ExportCsvAll, "acExportCsvAll", "CSV (*.csv)"},
};
// An unknown format falls back to the first entry, PDF.
const FormatEntry& entry(Format f)
{
    for (const FormatEntry& e : kFormats)
        if (e.format == f)
            return e;
    return kFormats[0];
}
} // namespace

TfrmReportPreview::TfrmReportPreview(QWidget* parent, const Definition& def, const ExportSettings& settings)
    : QDialog(parent), m_def(def), m_settings(settings), m_model(def.model)
{
    setObjectName(QStringLiteral("TfrmReportPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    // The stored code-page choice picks the export encoding; without a data module it stays at the
    // member's default.
    if (DM)
        m_encoding = DM->setting(TSettingKey<qint64>{Setting::ExportCp1251.section, Setting::ExportCp1251.name, 0})
                         ? Encoding::Cp1251
                         : Encoding::Utf8Bom;
    // The layout must exist before buildUi and retranslate, because the zoom set-up there reads
    // its paper size.
    m_layout = std::make_unique<Layout>(m_def);
    buildUi();
    retranslate();
    if (DM)
        connect(DM, &TDM::languageChanged, this, [this] { retranslate(); });
    if (m_def.model) {
        // Once the model is gone, the layout must not be paginated or exported again, so the timer
        // is stopped, any job is cancelled and the dialog closes, deleting itself because of
        // WA_DeleteOnClose.
        connect(m_def.model, &QObject::destroyed, this, [this] {
            m_def.model = nullptr;
            m_paginate.stop();
            if (m_job)
                m_job->cancel();
            close();
        });
        // Each structural change to the model rebuilds the layout from scratch through relayout.
        connect(m_def.model, &QAbstractItemModel::modelReset, this, &TfrmReportPreview::relayout);
        connect(m_def.model, &QAbstractItemModel::layoutChanged, this, &TfrmReportPreview::relayout);
        connect(m_def.model, &QAbstractItemModel::rowsInserted, this, &TfrmReportPreview::relayout);
        connect(m_def.model, &QAbstractItemModel::rowsRemoved, this, &TfrmReportPreview::relayout);
    }
    // A zero interval fires paginateSome each time the event loop is idle, until the layout
    // reports done.
    m_paginate.setInterval(0);
    connect(&m_paginate, &QTimer::timeout, this, &TfrmReportPreview::paginateSome);
    // Paginates a first chunk synchronously so page 0 can be shown before the timer runs.
    m_layout->paginate(200);
    showPage(0);
    m_paginate.start();
    resize(1000, 760);
}

TfrmReportPreview::~TfrmReportPreview()
{
    // The timer and the model connections are cut first so that neither can call into a dialog
    // being destroyed.
    m_paginate.stop();
    if (m_def.model)
        disconnect(m_def.model, nullptr, this, nullptr);
    // Disconnecting the job from this dialog before cancelling keeps its finished signal from
    // reaching the lambda in runJob. The unique_ptr then deletes the job.
    if (m_job) {
        m_job->disconnect(this);
        m_job->cancel();
    }
}

void TfrmReportPreview::buildUi()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Actions are added to the dialog itself, so their shortcuts work even when they are not on
    // the toolbar.
    auto action = [&](const char* name, const QKeySequence& key) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    m_acPrint = action("acPrint", QKeySequence::Print);
    m_acSave = action("acSavePdf", QKeySequence::Save);
    m_acFirst = action("acFirstPage", QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_acPrior = action("acPriorPage", QKeySequence(Qt::Key_PageUp));
    m_acNext = action("acNextPage", QKeySequence(Qt::Key_PageDown));
    m_acLast = action("acLastPage", QKeySequence(Qt::CTRL | Qt::Key_End));
    m_acClose = action("acClose", QKeySequence());

    auto* exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("pmExport"));
    // Only formats allowed by the settings get a menu action. m_exportActions is keyed by the
    // format value, and retranslate uses it to find the action.
    for (const FormatEntry& e : kFormats) {
        if (!(m_settings.formats & e.format))
            continue;
        QAction* a = exportMenu->addAction(QString());
        a->setObjectName(QLatin1String(e.name));
        const Format f = e.format;
        connect(a, &QAction::triggered, this, [this, f] { exportAs(f); });
        m_exportActions.insert(int(f), a);
    }
    exportMenu->addSeparator();
    auto* encodings = new QActionGroup(this);
    m_acUtf8 = exportMenu->addAction(QString());
    m_acUtf8->setObjectName(QStringLiteral("acEncodingUtf8"));
    m_acCp1251 = exportMenu->addAction(QString());
    m_acCp1251->setObjectName(QStringLiteral("acEncodingCp1251"));
    for (QAction* a : {m_acUtf8, m_acCp1251}) {
        a->setCheckable(true);
        encodings->addAction(a);
    }
    (m_encoding == Encoding::Cp1251 ? m_acCp1251 : m_acUtf8)->setChecked(true);
    // A choice in the group switches the encoding for later exports and stores it at once as the
    // program-wide setting.
    connect(encodings, &QActionGroup::triggered, this, [this](QAction* a) {
        m_encoding = a == m_acCp1251 ? Encoding::Cp1251 : Encoding::Utf8Bom;
        if (DM)
            DM->writeSetting(Setting::ExportCp1251, m_encoding == Encoding::Cp1251);
    });
    exportMenu->addSeparator();
    m_acOpenAfter = exportMenu->addAction(QString());
    m_acOpenAfter->setObjectName(QStringLiteral("acOpenAfterExport"));
    m_acOpenAfter->setCheckable(true);
    m_acOpenAfter->setChecked(openAfterExport());
    // When the caller fixed openAfterExport, the operator cannot change it.
    m_acOpenAfter->setEnabled(!m_settings.openAfterExport.has_value());
    connect(m_acOpenAfter, &QAction::toggled, this, [this](bool on) {
        // With a window key the choice goes into that window's section of the configuration.
        // Without a key it is kept only in this dialog's settings. A value fixed by the caller is
        // never overwritten.
        if (m_settings.windowKey && !m_settings.openAfterExport)
            ReportWindowState::setOpenAfterExport(m_settings.windowKey, on);
        else if (!m_settings.openAfterExport)
            m_settings.openAfterExport = on;
    });

    bar->addAction(m_acPrint);
    m_exportButton = new QToolButton(this);
    m_exportButton->setObjectName(QStringLiteral("btnExport"));
    m_exportButton->setMenu(exportMenu);
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportButton->setEnabled(!m_exportActions.isEmpty());
    bar->addWidget(m_exportButton);
    bar->addAction(m_acSave);
    // The Save button is the PDF export, so it is disabled when PDF is not allowed.
    m_acSave->setEnabled(m_settings.formats & Format::Pdf);
    bar->addSeparator();
    bar->addAction(m_acFirst);
    bar->addAction(m_acPrior);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("sePage"));
    m_pageBox->setMinimum(1);
    // Without keyboard tracking, valueChanged fires only when editing ends, so typing "123" does
    // not jump to pages 1 and 12 on the way.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    bar->addAction(m_acNext);
    bar->addAction(m_acLast);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    bar->addWidget(m_zoom);
    bar->addSeparator();
    bar->addAction(m_acClose);

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbPages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(m_scroll, 1);

    connect(m_acPrint, &QAction::triggered, this, &TfrmReportPreview::print);
    connect(m_acSave, &QAction::triggered, this, [this] { exportAs(Format::Pdf); });
    connect(m_acFirst, &QAction::triggered, this, [this] { showPage(0); });
    connect(m_acPrior, &QAction::triggered, this, [this] { showPage(m_page - 1); });
    connect(m_acNext, &QAction::triggered, this, [this] { showPage(m_page + 1); });
    connect(m_acLast, &QAction::triggered, this, [this] {
        // The last page is only known once everything is paginated, so this paginates
        // synchronously first.
        m_layout->paginateAll();
        showPage(m_layout->pagesKnown() - 1);
    });
    connect(m_acClose, &QAction::triggered, this, &QDialog::close);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        // updatePageLabel sets the box while its signals are blocked, so this check only skips
        // values that are already shown.
        if (v - 1 != m_page)
            showPage(v - 1);
    });
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &TfrmReportPreview::setZoom);
}

void TfrmReportPreview::retranslate()
{
    setWindowTitle(ResStr(Rs::PreviewCaption) + (m_def.title.isEmpty() ? QString() : QStringLiteral(" - ") + m_def.title));
    m_acPrint->setText(ResStr(Rs::PreviewPrint));
    m_acSave->setText(ResStr(Rs::PreviewSavePdf));
    m_acFirst->setText(QStringLiteral("|<"));
    m_acFirst->setToolTip(ResStr(Rs::PreviewFirstPage));
    m_acPrior->setText(QStringLiteral("<"));
    m_acPrior->setToolTip(ResStr(Rs::PreviewPriorPage));
    m_acNext->setText(QStringLiteral(">"));
    m_acNext->setToolTip(ResStr(Rs::PreviewNextPage));
    m_acLast->setText(QStringLiteral(">|"));
    m_acLast->setToolTip(ResStr(Rs::PreviewLastPage));
    m_acClose->setText(ResStr(Rs::PreviewClose));
    m_exportButton->setText(ResStr(Rs::PreviewExport));
    for (const FormatEntry& e : kFormats)
        if (QAction* a = m_exportActions.value(int(e.format)))
            a->setText(ResStr(e.text));
    m_acUtf8->setText(ResStr(Rs::ExportEncoding) + QLatin1Char(' ') + ResStr(Rs::ExportEncodingUtf8));
    m_acCp1251->setText(ResStr(Rs::ExportEncoding) + QLatin1Char(' ') + ResStr(Rs::ExportEncodingCp1251));
    m_acOpenAfter->setText(ResStr(Rs::PreviewOpenAfterExport));
    // The width is measured for the widest expected text, page 99999 of "99999+", plus 20 pixels,
    // so the toolbar does not shift as the count grows.
    m_pageLabel->setMinimumWidth(
        m_pageLabel->fontMetrics().horizontalAdvance(ResStr(Rs::PreviewPageOf).arg(99999).arg(QStringLiteral("99999+")))
        + 20);
    // The index is saved and signals are blocked because clear() and addItem would otherwise call
    // setZoom with passing indexes.
    const int zoom = m_zoom->currentIndex();
    const QSignalBlocker block(m_zoom);
    m_zoom->clear();
    m_zoom->setToolTip(ResStr(Rs::PreviewZoom));
    m_zoom->addItem(ResStr(Rs::PreviewWholePage));
    m_zoom->addItem(ResStr(Rs::PreviewPageWidth));
    // Fixed percentages keep their number as item data, and setZoom reads it back. The first two
    // items have no data.
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1 %").arg(z), z);
    // On the first call the box was empty (index -1), so "page width" (index 1) is chosen. Its
    // zoom is applied on a zero-delay timer, once the event loop runs after the constructor's
    // resize, because it depends on the viewport's size.
    m_zoom->setCurrentIndex(zoom >= 0 ? zoom : 1);
    if (zoom < 0)
        QTimer::singleShot(0, this, [this] { setZoom(m_zoom->currentIndex()); });
    updatePageLabel();
}

// Index 0 fits the whole page and index 1 fits the page width; other indexes use their percentage.
// 26 pixels are taken off for the page border and margin. For example, a viewport of 826x626
// leaves 800x600, and paper of 210x297 units gives a whole-page zoom of min(3.81, 2.02) = 2.02.
// The result is kept between 0.1 and 4.0.
void TfrmReportPreview::setZoom(int index)
{
    const QSizeF paper = m_layout->paperSize();
    const QSize area = m_scroll->viewport()->size() - QSize(26, 26);
    double zoom = 1.0;
    if (index == 0)
        zoom = std::min(area.width() / paper.width(), area.height() / paper.height());
    else if (index == 1)
        zoom = area.width() / paper.width();
    else
        zoom = m_zoom->itemData(index).toInt() / 100.0;
    m_view->setZoom(std::clamp(zoom, 0.1, 4.0));
}

// A value fixed by the caller wins. Otherwise the window's stored choice is used, and true when
// there is no window key.
bool TfrmReportPreview::openAfterExport() const
{
    if (m_settings.openAfterExport)
        return *m_settings.openAfterExport;
    return m_settings.windowKey ? ReportWindowState::openAfterExport(m_settings.windowKey) : true;
}

void TfrmReportPreview::relayout()
{
    // The old layout is destroyed here while PageView still points to it. showPage below hands
    // over the new one before control returns to the event loop.
    m_layout = std::make_unique<Layout>(m_def);
    m_layout->paginate(200);
    // Keeps the current page when it still exists, otherwise moves to the last known page. For
    // example, with page 8 shown and 5 pages known, it goes to page 4 (0-based).
    m_page = std::min(m_page, std::max(0, m_layout->pagesKnown() - 1));
    showPage(m_page);
    m_paginate.start();
}

void TfrmReportPreview::paginateSome()
{
    QElapsedTimer t;
    t.start();
    // Works in chunks of 500 for at most about 15 ms per timer tick, so the dialog stays
    // responsive on long reports.
    while (!m_layout->done() && t.elapsed() < 15)
        m_layout->paginate(500);
    if (m_layout->done()) {
        m_paginate.stop();
        // Calling showPage again passes the final count to PageView, which received 0 while
        // pagination was running.
        showPage(m_page); // the page count is final now
    }
    updatePageLabel();
}

void TfrmReportPreview::showPage(int page)
{
    // A page beyond what is known is paginated synchronously until it exists or the layout is
    // finished.
    while (page >= m_layout->pagesKnown() && !m_layout->done())
        m_layout->paginate(500);
    // Clamps to the pages known. An empty layout still gives page 0.
    page = std::clamp(page, 0, std::max(0, m_layout->pagesKnown() - 1));
    m_page = page;
    // The count is 0 while pagination is unfinished, and the real page count once it is done.
    m_view->setPage(m_layout.get(), page, m_layout->done() ? m_layout->pagesKnown() : 0);
    m_scroll->verticalScrollBar()->setValue(0);
    updatePageLabel();
}

void TfrmReportPreview::updatePageLabel()
{
    const int known = m_layout->pagesKnown();
    // While pagination runs, the count is shown with a "+", e.g. "12+".
    const QString count = m_layout->done() ? QString::number(known) : QStringLiteral("%1+").arg(known);
    m_pageLabel->setText(ResStr(Rs::PreviewPageOf).arg(m_page + 1).arg(count));
    const QSignalBlocker block(m_pageBox);
    // While the count is open, the spin box accepts up to 999999 and showPage clamps the request.
    // Once done, the maximum is the real count, at least 1.
    m_pageBox->setMaximum(m_layout->done() ? std::max(1, known) : 999999);
    m_pageBox->setValue(m_page + 1);
    m_acFirst->setEnabled(m_page > 0);
    m_acPrior->setEnabled(m_page > 0);
    // Next and Last stay enabled while pages may still appear.
    m_acNext->setEnabled(!m_layout->done() || m_page + 1 < known);
    m_acLast->setEnabled(!m_layout->done() || m_page + 1 < known);
}

void TfrmReportPreview::exportAs(Format format)
{
    // Only one job runs at a time, and formats not allowed by the settings are ignored, whether
    // triggered by the menu or by a direct call.
    if (m_job || !(m_settings.formats & format))
        return;
    const FormatEntry& e = entry(format);
    const QString ext = extension(format);
    // Offers the name chosen last time for this format, otherwise the export folder plus a file
    // name made from the base name.
    QString proposed = m_lastNames.value(int(format));
    if (proposed.isEmpty()) {
        const QString folder = ExportFolder::path();
        proposed = folder + ExportFolder::safeFileName(m_settings.baseName, ext);
    }
    QString name = FileDialog::getSaveFileName(ResStr(Rs::ExportSaveCaption), proposed, QLatin1String(e.filter));
    if (name.isEmpty())
        return;
    // A name typed without a suffix gets the format's extension; a different suffix the operator
    // typed is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += ext;
    m_lastNames.insert(int(format), name);
    ExportOptions options;
    options.format = format;
    options.encoding = m_encoding;
    // The final argument makes the finish handler report the file and possibly open it.
    runJob(std::make_unique<ExportJob>(m_def, name, options), ResStr(Rs::ExportProgress), true);
}

void TfrmReportPreview::print()
{
    if (m_job)
        return;
    // The printer is a member because the job receives a raw pointer to it and keeps printing
    // after this method returns.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageOrientation(m_layout->orientation());
    m_printer->setDocName(m_def.title);
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted) {
        m_printer.reset();
        return;
    }
    // A from/to of 0,0 is Qt's value for printing all pages.
    if (m_printer->printRange() != QPrinter::PageRange)
        m_printer->setFromTo(0, 0);
    runJob(std::make_unique<ExportJob>(m_def, m_printer.get()), ResStr(Rs::PrintProgress), false);
}

void TfrmReportPreview::runJob(std::unique_ptr<ExportJob> job, const QString& text, bool tellFile)
{
    // m_job being set blocks new exports and prints until the finished handler clears it.
    m_job = std::move(job);
    m_progress = new QProgressDialog(text, ResStr(Rs::ButtonCancel), 0, 1000, this);
    m_progress->setObjectName(QStringLiteral("pdExport"));
    // Not modal: a modal progress dialog runs the event loop from setValue().
    m_progress->setWindowModality(Qt::NonModal);
    // The progress dialog appears only after 300 ms, and it stays open at 100% until the finish
    // handler removes it.
    m_progress->setMinimumDuration(300);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    ExportJob* j = m_job.get();
    // Cancel in the progress dialog asks the job to stop; the job still emits finished, which is
    // where its result is checked.
    connect(m_progress, &QProgressDialog::canceled, j, &ExportJob::cancel);
    connect(j, &ExportJob::progress, this, [this](qint64 done, qint64 total) {
        if (m_progress)
            m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
    });
    connect(j, &ExportJob::finished, this, [this, tellFile](bool ok) {
        // Moving the job out first clears m_job, so a new job may start from this handler.
        std::unique_ptr<ExportJob> finishedJob = std::move(m_job);
        if (m_progress) {
            m_progress->disconnect(this);
            m_progress->deleteLater();
        }
        // The results are read before the job is handed to deleteLater. The job is not deleted
        // while its own signal is being emitted.
        const QString file = finishedJob->fileName();
        const QString error = finishedJob->errorString();
        const bool cancelled = finishedJob->cancelled();
        finishedJob.release()->deleteLater();
        // A cancelled job reports nothing.
        if (cancelled)
            return;
        if (!ok) {
            ShowMessageBox(ResStr(Rs::CaptionError),
                           (tellFile ? ResStr(Rs::ExportFailed) : ResStr(Rs::PrintFailed)).arg(error),
                           MessageBox::Kind::Error);
            return;
        }
        if (!tellFile)
            return;
        const QString shown = QDir::toNativeSeparators(file);
        // The program's Export folder could not be written and the file went
        // to the documents folder instead: say so.
        const QString folder = ExportFolder::path();
        // The file counts as having gone to a fallback folder when the folder in use differs from
        // the configured export path and the file lies directly in it.
        const bool fallback = DM && folder != DM->ExportPath
                              && QFileInfo(file).absolutePath() + QLatin1Char('/') == folder;
        ShowMessageBox(ResStr(Rs::CaptionInformation),
                       (fallback ? ResStr(Rs::ExportFolderFallback) : ResStr(Rs::ExportDone)).arg(shown),
                       MessageBox::Kind::Information);
        // Opens the exported file with the system's default program when the choice says so.
        if (openAfterExport())
            Shell::instance().open(file);
    });
    m_job->start();
}

// ------------------------------------------------------------ opening

QDialog* openPreview(QWidget* parent, const Definition& def, const ExportSettings& settings)
{
    // The dialog deletes itself on close, so the caller does not own the returned pointer.
    auto* preview = new TfrmReportPreview(parent, def, settings);
    preview->show();
    return preview;
}

TfrmReportPreview* openDemoPreview(QWidget* parent)
{
    // The model has no parent until the preview exists; setParent at the end makes the preview
    // delete it.
    auto* model = new QStandardItemModel(0, 5);
    model->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Служител"), QStringLiteral("Карта"),
                                      QStringLiteral("Дата и час"), QStringLiteral("Престой (чч:мм)")});
    const QStringList names = {QStringLiteral("Иван Петров Иванов"), QStringLiteral("Мария Георгиева Стоянова"),
                               QStringLiteral("Петър Димитров Колев")};
    int n = 0;
    for (const QString& name : names) {
        int minutes = 0;
        for (int d = 1; d <= 9; ++d) {
            // Gives each demo day a stay of 420 to 539 minutes (7:00 to 8:59), varied by day and
            // name length. The total row sums these stays.
            const int stay = 420 + (d * 37 + name.size() * 11) % 120;
            minutes += stay;
            QList<QStandardItem*> row{new QStandardItem(QString::number(++n)), new QStandardItem(name),
                                      new QStandardItem(QStringLiteral("00%1").arg(4711000 + name.size() * 13)),
                                      new QStandardItem(QStringLiteral("%1.12.2026 08:%2:00").arg(d, 2, 10, QLatin1Char('0')).arg(d * 5, 2, 10, QLatin1Char('0'))),
                                      new QStandardItem(QStringLiteral("%1:%2").arg(stay / 60).arg(stay % 60, 2, 10, QLatin1Char('0')))};
            row[3]->setBackground(QColor(0xFF, 0xFF, 0xB7));
            row[4]->setBackground(QColor(0xC0, 0xDC, 0xC0));
            // The fourth day's card cell is highlighted in red and bold to show cell formatting.
            if (d == 4) {
                row[2]->setBackground(Qt::red);
                row[2]->setFont([] { QFont f; f.setBold(true); return f; }());
            }
            model->appendRow(row);
        }
        QList<QStandardItem*> total{new QStandardItem(QString::number(++n)), new QStandardItem(name), new QStandardItem(),
                                    new QStandardItem(QStringLiteral("Сумарно време")),
                                    new QStandardItem(QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')))};
        // The RowKindRole data on the first cell marks the row as a total. The separator row below
        // is marked the same way.
        total[0]->setData(int(RowKind::Total), RowKindRole);
        total[4]->setBackground(QColor(0xFF, 0x80, 0x40));
        model->appendRow(total);
        QList<QStandardItem*> sep;
        for (int c = 0; c < 5; ++c) {
            sep << new QStandardItem(c == 0 ? QString::number(++n) : QString());
            sep.back()->setBackground(QColor(0xA6, 0xCA, 0xF0));
        }
        sep[0]->setData(int(RowKind::Separator), RowKindRole);
        model->appendRow(sep);
    }
    Definition def;
    def.model = model;
    def.title = ResStr(Rs::ExportDemoTitle);
    def.periodLines = {periodLine(QDate(2026, 12, 1), QDate(2026, 12, 9))};
    // Each column entry gives a header, a width, an alignment and the model column it shows.
    def.columns = {{QStringLiteral("№"), 40, Qt::AlignRight, 0},
                   {QStringLiteral("Служител"), 220, Qt::AlignLeft, 1},
                   {QStringLiteral("Карта"), 110, Qt::AlignLeft, 2},
                   {QStringLiteral("Дата и час"), 150, Qt::AlignLeft, 3},
                   {QStringLiteral("Престой (чч:мм)"), 100, Qt::AlignRight, 4}};
    def.footerNote = QStringLiteral("Всичко 3");
    ExportSettings ex;
    ex.baseName = QStringLiteral("DemoReport");
    auto* preview = new TfrmReportPreview(parent, def, ex);
    model->setParent(preview);
    return preview;
}

} // namespace Report
