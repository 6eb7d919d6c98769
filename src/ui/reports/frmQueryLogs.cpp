/*
 * Builds the audit-log report window, in which a period, an operator drop-down and one tick per
 * audit function filter the server query. Each returned log entry becomes a grid row with the
 * operator's name, the function and the time. The constructor fills the drop-down from the
 * operators already loaded and asks the server for the operator list; when that answer is ready,
 * onOtherAnswer rebuilds the drop-down. sendQuery sends the filters, showResult turns the loaded
 * entries into rows, and reportDefinition hands the grid, the title and the chosen operator to the
 * report engine.
 */
#include "ui/reports/frmQueryLogs.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/LoginUser.h"
#include "model/QueryLogs.h"
#include "platform/DateTimeText.h"
#include "ui/reports/frmQueryChronological.h"
#include "wire/Uids.h"
#include "ui_frmQueryLogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QTableView>

TfrmQueryLogs::TfrmQueryLogs(QWidget* parent)
    : TReportWindow(parent, rightEventLogReport, Setting::Window::QueryLogs, Uid::query_logs,
                    // Its own name: the employee-access report exports as "ReportUserAccess".
                    QStringLiteral("ReportEventLog"),
                    Report::Format::Html | Report::Format::Xlsx | Report::Format::CsvData | Report::Format::CsvAll),
      ui(std::make_unique<Ui::TfrmQueryLogs>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmQueryLogs"));
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    // For example, on 15 March the period is 1 to 15 March; on 1 March it is the whole of
    // February.
    const auto [from, to] = TfrmQueryChronological::DefaultPeriod(QDate::currentDate());
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);

    // One tick per audit function, three to a row, all ticked.
    QList<QWidget*> enter{ui->cbAdmin, ui->dtpFrom, ui->dtpTo};
    // previous chains the tab order from the last date box through each new tick and on to the
    // query button.
    QWidget* previous = ui->dtpTo;
    for (int i = 0; i < kFunctions; ++i) {
        auto* box = new QCheckBox(ui->gbFilter);
        box->setObjectName(QStringLiteral("cbFunction%1").arg(i));
        box->setChecked(true);
        // Three ticks to a row: with i = 4, the tick goes to row 1, column 1.
        ui->layFunctions->addWidget(box, i / 3, i % 3);
        setTabOrder(previous, box);
        previous = box;
        m_functions.append(box);
    }
    setTabOrder(previous, ui->btnQuery);
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview, enter);
    fillOperators();
    // The loaded operator list may be old or empty, so a fresh one is asked for, and the drop-down
    // is filled again when the answer is ready.
    if (ClientThread)
        ask(QLatin1String(Uid::software_user_rights), [&] { return ClientThread->GetSoftwareUserRights(handle(), 0); });
}

TfrmQueryLogs::~TfrmQueryLogs() = default;

void TfrmQueryLogs::retranslateTexts()
{
    for (int i = 0; i < m_functions.size(); ++i)
        m_functions.at(i)->setText(LogFunctionName(i));
    if (ui->cbAdmin->count() > 0)
        ui->cbAdmin->setItemText(0, ResStr(Rs::ReportAllUsers));
    model()->setHeaders({ResStr(Rs::LogsColAdmin), ResStr(Rs::LogsColFunction), ResStr(Rs::ReportColDateTime)});
    ui->Grid->setColumnWidth(0, 140);
    ui->Grid->setColumnWidth(1, 260);
    ui->Grid->setColumnWidth(2, 160);
}

void TfrmQueryLogs::fillOperators()
{
    // Keeps the chosen operator's ID across the rebuild. If that ID is gone, findData gives -1 and
    // qMax falls back to item 0, "all users".
    const qint64 keep = ui->cbAdmin->currentData().toLongLong();
    // Stops clearing and refilling from firing selection-change signals.
    QSignalBlocker block(ui->cbAdmin);
    ui->cbAdmin->clear();
    ui->cbAdmin->addItem(ResStr(Rs::ReportAllUsers), qint64(0));
    for (const auto& op : SoftwareUserRightsList())
        ui->cbAdmin->addItem(op->UserName(), qint64(op->ID()));
    ui->cbAdmin->setCurrentIndex(qMax(0, ui->cbAdmin->findData(keep)));
}

void TfrmQueryLogs::onOtherAnswer(const QString& uid, int code)
{
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::software_user_rights))
        fillOperators();
}

bool TfrmQueryLogs::sendQuery()
{
    // Holds one flag per tick, in the order of m_functions, which is the order of the function
    // index.
    QList<bool> rights;
    for (QCheckBox* box : m_functions)
        rights.append(box->isChecked());
    return ClientThread->QueryLogs(ui->cbAdmin->currentData().toLongLong(), ui->dtpFrom->date(), ui->dtpTo->date(),
                                   rights, handle());
}

void TfrmQueryLogs::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(QueryLogsList().size()));
    for (const auto& e : QueryLogsList()) {
        // Entries with operator ID 0 are skipped; 0 is also the data of the "all users" item.
        if (e->Admin_ID() == 0)
            continue;
        const int at = ui->cbAdmin->findData(qint64(e->Admin_ID()));
        // An operator who is not in the drop-down is shown by their numeric ID.
        const QString name = at > 0 ? ui->cbAdmin->itemText(at) : QString::number(e->Admin_ID());
        const QDateTime when = ReadRules::ToQDateTime(e->Date());
        TReportTableModel::Row row;
        row.cells = {name, e->FuncName(), DateTimeText::formatDateTime(when)};
        // Beside its text, the third column also carries the QDateTime value itself.
        row.values = {QVariant(), QVariant(), when};
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
}

Report::Definition TfrmQueryLogs::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = windowTitle();
    def.periodLines = {ResStr(Rs::LogsColAdmin) + QStringLiteral(": ") + ui->cbAdmin->currentText()};
    def.columns = Report::columnsFromView(*ui->Grid);
    def.orientation = Report::Orientation::Landscape;
    return def;
}
