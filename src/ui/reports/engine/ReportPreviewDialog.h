#pragma once
// The report preview: one page at a time, laid out and painted on demand,
// with printing, export and page navigation. Opened by Report::openPreview().
#include "ui/reports/engine/ReportExport.h"
#include "ui/reports/engine/ReportLayout.h"
#include "ui/reports/engine/ReportPreview.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QProgressDialog;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace Report {

class PageView;

class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    TfrmReportPreview(QWidget* parent, const Definition& def, const ExportSettings& settings);
    ~TfrmReportPreview() override;

    int currentPage() const { return m_page; }
    void showPage(int page);
    // Pages known so far and whether the count is final.
    int pagesKnown() const { return m_layout->pagesKnown(); }
    bool paginated() const { return m_layout->done(); }
    const Layout& layout() const { return *m_layout; }

    // The export of one format as the menu runs it: file name (the export
    // folder and the window's base name offered), write, tell, open.
    void exportAs(Format format);
    void print();
    Encoding encoding() const { return m_encoding; }
    bool openAfterExport() const;

private:
    void buildUi();
    void retranslate();
    void relayout();
    void paginateSome();
    void updatePageLabel();
    void runJob(std::unique_ptr<ExportJob> job, const QString& text, bool tellFile);
    void setZoom(int index);

    Definition m_def;
    ExportSettings m_settings;
    QPointer<const QAbstractItemModel> m_model;
    std::unique_ptr<Layout> m_layout;
    int m_page = 0;
    Encoding m_encoding = Encoding::Utf8Bom;
    QHash<int, QString> m_lastNames; // per format, while the preview is open
    QTimer m_paginate;
    std::unique_ptr<ExportJob> m_job;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QProgressDialog> m_progress;

    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QComboBox* m_zoom = nullptr;
    QToolButton* m_exportButton = nullptr;
    QAction* m_acPrint = nullptr;
    QAction* m_acSave = nullptr;
    QAction* m_acFirst = nullptr;
    QAction* m_acPrior = nullptr;
    QAction* m_acNext = nullptr;
    QAction* m_acLast = nullptr;
    QAction* m_acClose = nullptr;
    QAction* m_acOpenAfter = nullptr;
    QAction* m_acUtf8 = nullptr;
    QAction* m_acCp1251 = nullptr;
    QHash<int, QAction*> m_exportActions;
};

// A preview of demo rows (groups, totals, colours) for the window gallery.
TfrmReportPreview* openDemoPreview(QWidget* parent);

} // namespace Report
