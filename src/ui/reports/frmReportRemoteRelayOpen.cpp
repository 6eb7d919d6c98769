/*
 * Lists the remote relay openings of a period, from the first of the current month to today by
 * default. sendQuery asks for the chosen dates; showResult makes one row per record with a running
 * number, operator, time, controller, output and the record ID. The ID column is hidden in the
 * grid and left out of the report, whose five columns print in portrait.
 */
#include "ui/reports/frmReportRemoteRelayOpen.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/RemoteOpen.h"
#include "ui/reports/ReportFamily7.h"
#include "wire/Uids.h"
#include "ui_frmReportRemoteRelayOpen.h"

#include <QTableView>
#include <iterator>

QString TfrmReportRemoteRelayOpen::OperatorText(const QString& admin)
{
    // Only the exact "---" is replaced; any other name, empty included, is shown as it is.
    return admin == QLatin1String("---") ? ResStr(Rs::RemoteUnknownOperator) : admin;
}

QString TfrmReportRemoteRelayOpen::OutputText(const TController* controller, int relay)
{
    if (!controller)
        return QString();
    // The record names an output without a name of its own "O1".."O4".
    const QString d = controller->Output_Description(relay).trimmed();
    // Example: relay 2 with a blank description or "O2" shows the numbered output text; a
    // description "Gate" is shown as it is.
    if (d.isEmpty() || d == QStringLiteral("O%1").arg(relay))
        return ResStr(Rs::RemoteOutputNumber).arg(relay);
    return d;
}

TfrmReportRemoteRelayOpen::TfrmReportRemoteRelayOpen(QWidget* parent)
    : TReportWindow(parent, 0, Setting::Window::RemoteOpenRelay, Uid::remote_relay_open,
                    QStringLiteral("RemoteRelayOpen")),
      ui(std::make_unique<Ui::TfrmReportRemoteRelayOpen>())
{
    ui->setupUi(this);
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    const auto [from, to] = ReportFamily7::monthToDate(QDate::currentDate());
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
    model()->setAlignment(ColNo, Qt::AlignRight);
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview, {ui->dtpFrom, ui->dtpTo});
    // The ID stays in the model's values but is neither shown nor printed.
    ui->Grid->setColumnHidden(ColID, true);
}

TfrmReportRemoteRelayOpen::~TfrmReportRemoteRelayOpen() = default;

void TfrmReportRemoteRelayOpen::retranslateTexts()
{
    model()->setHeaders({ResStr(Rs::FamColNo), ResStr(Rs::RemoteColOperator), ResStr(Rs::FamColDateTime),
                         ResStr(Rs::FamColController), ResStr(Rs::RemoteColOutput), QStringLiteral("ID")});
    // Five widths for the five visible columns; the hidden ID column is not sized.
    const int widths[] = {45, 130, 140, 160, 120};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ui->Grid->setColumnWidth(c, widths[c]);
}

bool TfrmReportRemoteRelayOpen::sendQuery()
{
    return ClientThread->ReportRemoteOpenRelay(ui->dtpFrom->date(), ui->dtpTo->date(), handle());
}

void TfrmReportRemoteRelayOpen::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(RemoteOpenList().size()));
    for (const auto& r : RemoteOpenList()) {
        // An unknown controller leaves its description and the output's empty.
        const TController* c = ReportFamily7::controllerById(r->ID_CONTROLLER());
        // The running number is the row's position, not the record ID.
        const int n = int(rows.size()) + 1;
        TReportTableModel::Row row;
        row.cells = {QString::number(n), OperatorText(r->Admin()), r->DateTime(), c ? c->Description() : QString(),
                     OutputText(c, r->RelayNum()), QString::number(r->ID())};
        // The values column holds the parsed time, or the raw text when the text does not match
        // the pattern.
        const QDateTime at = QDateTime::fromString(r->DateTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        row.values = {n, row.cells.at(1), at.isValid() ? QVariant(at) : QVariant(r->DateTime()), row.cells.at(3),
                      row.cells.at(4), qint64(r->ID())};
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
}

Report::Definition TfrmReportRemoteRelayOpen::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::RemoteTitle);
    def.periodLines = {Report::periodLine(ui->dtpFrom->date(), ui->dtpTo->date())};
    def.orientation = Report::Orientation::Portrait;
    def.columns = {
        {model()->headers().value(ColNo), 45, Qt::AlignRight, ColNo},
        {model()->headers().value(ColOperator), 150, Qt::AlignLeft, ColOperator},
        {model()->headers().value(ColDateTime), 150, Qt::AlignLeft, ColDateTime},
        {model()->headers().value(ColController), 200, Qt::AlignLeft, ColController},
        {model()->headers().value(ColOutput), 150, Qt::AlignLeft, ColOutput},
    };
    return def;
}
