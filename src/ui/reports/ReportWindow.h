#pragma once
// The common base of the report windows over access history and state
// (employee access, event log, card trail, invalid access, card use, passage
// counters, temperatures, zones, remote openings).
//
// Each window has its filters on top (its own .ui), a query action that sends
// one request with the window's handle, a result grid showing a
// TReportTableModel, and a report preview with export. The base does the
// shared part:
//   - the query action (Ctrl+Q, Enter in a filter, the window's query
//     button): disabled while the query runs, with the busy notice
//     ("Извличане на информация..." unless the window sets another text); the
//     answer or a failure closes the notice and enables the action again; a
//     failure shows the error box;
//   - the grid's context menu: "Преглед на рапорт" and "Отваряне на файл след
//     експорт" (the window's "OpenAfterExport", written at once when
//     toggled); a double click on the grid and the preview button preview too;
//   - placement: position and size from the window's configuration section
//     when the grid is set up, stored when the window goes;
//   - Escape closes the window.
//
// The window is a top-level QWidget. The main window lists it under
// "Отворени прозорци" when its command is a single window, and shows it
// application-modal otherwise.
//
// Usage (see frmCardUseTimes.* for a short example):
//
//     TfrmX::TfrmX(QWidget* parent)
//         : TReportWindow(parent, rightX, Setting::Window::X, Uid::x_answer, "X")
//     {
//         ui->setupUi(this);
//         initReport(ui->Grid, ui->btnQuery, ui->btnPreview, {ui->dtpFrom, ui->dtpTo});
//         ...
//     }
//     bool TfrmX::sendQuery() { return ClientThread->X(handle(), ...); }
//     void TfrmX::showResult() { model()->setRows(...); }
//     Report::Definition TfrmX::reportDefinition() const { ... }
#include "ui/common/WindowBase.h"
#include "ui/reports/engine/ReportPreview.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QDateEdit;
class QTableView;
class QTimer;

// The result grid of a report window: rows of display texts, with an
// optional typed value per cell (for the spreadsheet), a row background and,
// from tickFrom on, tick columns.
//
// Tick columns show a check box. When the operator clicks one (and ticks are
// editable) the model does not change: it emits tickClicked and the window
// decides (setTick) whether the change goes through.
class TReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;   // display texts, one per column
        QVariantList values; // typed values (Report::ValueRole); may be shorter or empty
        QList<bool> ticks;   // the tick columns' states, from tickFrom
        QColor background;   // invalid: the grid's own
        QColor foreground;   // invalid: the grid's own
    };

    explicit TReportTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setHeaders(const QStringList& headers);
    QStringList headers() const { return m_headers; }
    // Horizontal alignment of a column's cells (default left).
    void setAlignment(int column, Qt::Alignment alignment);
    // Columns from tickFrom on are tick columns (-1: none).
    void setTickFrom(int column);
    int tickFrom() const { return m_tickFrom; }
    void setTicksEditable(bool editable) { m_ticksEditable = editable; }
    bool ticksEditable() const { return m_ticksEditable; }

    void setRows(std::vector<Row> rows);
    void clear() { setRows({}); }
    const Row& row(int r) const { return m_rows.at(size_t(r)); }
    QString cell(int r, int c) const;
    bool tick(int r, int c) const;
    void setTick(int r, int c, bool on);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The operator clicked a tick (checked: the state asked for).
    void tickClicked(int row, int column, bool checked);

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
    QList<Qt::Alignment> m_alignment;
    int m_tickFrom = -1;
    bool m_ticksEditable = false;
};

class TReportWindow : public TWindowBase<QWidget> {
    Q_OBJECT
public:
    ~TReportWindow() override;

    const char* section() const { return m_section; }
    QString queryUid() const { return m_queryUid; }
    TReportTableModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }
    QAction* queryAction() const { return m_acQuery; }
    QAction* previewAction() const { return m_acPreview; }
    QAction* openAfterExportAction() const { return m_acOpenAfterExport; }
    bool queryRunning() const { return m_running; }

    // Runs the query (nothing when one is running or no link exists).
    void acQueryExecute();
    // Opens the report preview of the grid.
    void acPreviewExecute();
    // The preview's export choices of this window.
    Report::ExportSettings exportSettings() const;
    // The report of the grid as it is now.
    virtual Report::Definition reportDefinition() const = 0;

    // Shared filter helpers.
    // The user box: "-= Всички =-" (ID 0), then every user as first, middle
    // and family name with the screen name in brackets, sorted; keeps the
    // chosen user when filled again.
    static void fillUserBox(QComboBox* box);
    // Selects the first user (after "all") whose text contains text, ignoring
    // case; nothing for an empty text.
    static void searchUserBox(QComboBox* box, const QString& text);
    // A period picker: the short date format with a calendar.
    static void setupPeriodEdit(QDateEdit* edit);
    // The period a report prints: "За период dd.mm.yyyy - dd.mm.yyyy".
    static QString periodText(const QDate& from, const QDate& to) { return Report::periodLine(from, to); }

protected:
    // queryUid: the answer's name (Uid::...); baseName: the export file name.
    TReportWindow(QWidget* parent, int right, const char* section, const char* queryUid, const QString& baseName,
                  Report::Formats formats = Report::allFormats());

    // Call once from the constructor, after setupUi: the grid gets the
    // model, the menu and the double click; queryButton and previewButton
    // (either may be null) run the actions; Enter in a filter widget runs the
    // query. Places the window from its configuration section.
    void initReport(QTableView* grid, QAbstractButton* queryButton, QAbstractButton* previewButton,
                    const QList<QWidget*>& enterRunsQuery = {});

    // Checks the filters before anything is shown or sent (and may adjust
    // them); false: the query does not run (the window showed why).
    virtual bool prepareQuery() { return true; }
    // Sends the query with handle(); false when nothing was sent.
    virtual bool sendQuery() = 0;
    // The query's answer arrived (code 0): fill the model from the answer's list.
    virtual void showResult() = 0;
    // Any other ask's answer; the default shows the failure of a code above 0.
    virtual void onOtherAnswer(const QString& uid, int code);
    // Texts set in code; called at the end of initReport and when the language changes.
    virtual void retranslateTexts() {}

    // The busy notice's text while the query runs.
    void setBusyText(const QString& text) { m_busyText = text; }
    // Clears the grid before each query (default on).
    void setClearBeforeQuery(bool on) { m_clearBeforeQuery = on; }

    void onAnswer(const QString& uid, int code) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showGridMenu(const QPoint& pos);
    void retranslateBase();
    void endQuery();

    const char* m_section;
    QString m_queryUid;
    QString m_baseName;
    Report::Formats m_formats;
    QString m_busyText;
    bool m_clearBeforeQuery = true;
    bool m_running = false;
    bool m_noticeOpen = false;
    TReportTableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QPointer<QAbstractButton> m_queryButton;
    QAction* m_acQuery = nullptr;
    QAction* m_acPreview = nullptr;
    QAction* m_acOpenAfterExport = nullptr;
};

// The automatic refresh of the card-trail and invalid-access windows: runs
// the window's query every N seconds while on; N is kept in the window's
// "AutoUpdate" (0 when off).
class TAutoRefresh : public QObject {
    Q_OBJECT
public:
    TAutoRefresh(const char* section, QObject* parent);
    // The stored N (0: off).
    int storedSeconds() const;
    // Starts (seconds > 0) or stops the timer and stores N (0 when off).
    void set(bool on, int seconds);
    bool active() const;
    int intervalMs() const;
signals:
    void due();

private:
    const char* m_section;
    QTimer* m_timer;
};
