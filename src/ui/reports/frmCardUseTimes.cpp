/*
 * Report window counting card uses per card holder over a date period, starting from the first of
 * the current month through today. sendQuery asks the client thread for the period, and showResult
 * reads UsersHereList into numbered rows of full name and count. reportDefinition builds the
 * printed layout, with a period line, from the same model.
 */
#include "ui/reports/frmCardUseTimes.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/User.h"
#include "model/UserList.h"
#include "wire/Uids.h"
#include "ui_frmCardUseTimes.h"

#include <QTableView>

TfrmCardUseTimes::TfrmCardUseTimes(QWidget* parent)
    : TReportWindow(parent, rightCardUseReport, Setting::Window::CardUseTimes, Uid::card_use_times,
                    QStringLiteral("CardUseTimes")),
      ui(std::make_unique<Ui::TfrmCardUseTimes>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmCardUseTimes"));
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    const QDate today = QDate::currentDate();
    // For example, on 17 May the period starts on 1 May.
    ui->dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    ui->dtpTo->setDate(today);
    setBusyText(ResStr(Rs::CardUseInitialising));
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview, {ui->dtpFrom, ui->dtpTo});
}

TfrmCardUseTimes::~TfrmCardUseTimes() = default;

void TfrmCardUseTimes::retranslateTexts()
{
    // The busy text is set again here so a language change updates it.
    setBusyText(ResStr(Rs::CardUseInitialising));
    model()->setHeaders({ResStr(Rs::ReportColNo), ResStr(Rs::CardUseColUser), ResStr(Rs::CardUseColCount)});
    model()->setAlignment(0, Qt::AlignRight);
    model()->setAlignment(2, Qt::AlignRight);
    ui->Grid->setColumnWidth(0, 50);
    ui->Grid->setColumnWidth(1, 380);
    ui->Grid->setColumnWidth(2, 80);
}

bool TfrmCardUseTimes::sendQuery()
{
    return ClientThread->GetCardUseTimes(handle(), ui->dtpFrom->date(), ui->dtpTo->date());
}

void TfrmCardUseTimes::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(UsersHereList().size()));
    int n = 0;
    for (const auto& u : UsersHereList()) {
        TReportTableModel::Row row;
        row.cells = {QString::number(++n), u->FullName(), QString::number(u->Count())};
        // Typed values are given for the number and count columns. The name column gets a null
        // QVariant.
        row.values = {n, QVariant(), u->Count()};
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
}

Report::Definition TfrmCardUseTimes::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::CardUseTitle);
    def.periodLines = {Report::periodLine(ui->dtpFrom->date(), ui->dtpTo->date())};
    def.columns = {
        {ResStr(Rs::ReportColNo), 50, Qt::AlignRight, Report::RowNumber},
        {ResStr(Rs::CardUseColEmployee), 500, Qt::AlignLeft, 1},
        {ResStr(Rs::CardUseColCount), 100, Qt::AlignRight, 2},
    };
    def.orientation = Report::Orientation::Portrait;
    return def;
}
