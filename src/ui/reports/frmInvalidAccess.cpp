/*
 * Report window listing access attempts from InvalidAccessList, with an optional date filter and
 * an auto-refresh timer. The filter box shows or hides the period fields through showPeriod. In
 * sendQuery it decides whether the chosen dates or noPeriodDate for both ends are sent. While
 * auto-refresh is on, prepareQuery ticks the filter and sets both dates to today. showResult
 * numbers the rows and selects the last one. reportDefinition adds a period line only when the
 * filter is ticked.
 */
#include "ui/reports/frmInvalidAccess.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/CardTracking.h"
#include "platform/DateTimeText.h"
#include "wire/Uids.h"
#include "ui_frmInvalidAccess.h"

#include <QTableView>

TfrmInvalidAccess::TfrmInvalidAccess(QWidget* parent)
    : TReportWindow(parent, rightInvalidAccessReport, Setting::Window::InvalidAccess, Uid::invalid_access,
                    QStringLiteral("InvalidAccess")),
      ui(std::make_unique<Ui::TfrmInvalidAccess>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmInvalidAccess"));
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    const QDate today = QDate::currentDate();
    ui->dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    ui->dtpTo->setDate(today);
    // setChecked(false) on an unticked box emits no toggled, and the connect comes later anyway.
    // That is why showPeriod is called directly to hide the fields.
    ui->cbDateFilter->setChecked(false);
    showPeriod(false);
    connect(ui->cbDateFilter, &QCheckBox::toggled, this, &TfrmInvalidAccess::showPeriod);

    m_refresh = new TAutoRefresh(section(), this);
    connect(m_refresh, &TAutoRefresh::due, this, &TReportWindow::acQueryExecute);
    // A stored interval above zero restores the seconds and ticks the box. This happens before the
    // connects below, so nothing is applied yet.
    if (const int n = m_refresh->storedSeconds(); n > 0) {
        ui->seAutoRefresh->setValue(n);
        ui->cbAutoRefresh->setChecked(true);
    }
    connect(ui->cbAutoRefresh, &QCheckBox::toggled, this, &TfrmInvalidAccess::applyAutoRefresh);
    connect(ui->seAutoRefresh, &QSpinBox::valueChanged, this, &TfrmInvalidAccess::applyAutoRefresh);
    // Applies the restored state once, since no toggle signal carried it.
    applyAutoRefresh();

    initReport(ui->Grid, ui->btnQuery, ui->btnPreview, {ui->cbDateFilter, ui->dtpFrom, ui->dtpTo});
    // Columns 5 and 6 carry the controller id and card as text. They are hidden in the grid and
    // left out of the printed layout.
    ui->Grid->setColumnHidden(ColControllerId, true);
    ui->Grid->setColumnHidden(ColCard, true);
}

TfrmInvalidAccess::~TfrmInvalidAccess() = default;

void TfrmInvalidAccess::retranslateTexts()
{
    // There are seven headers. The two hidden columns get empty captions.
    model()->setHeaders({ResStr(Rs::ReportColNo), ResStr(Rs::ReportColController), ResStr(Rs::ReportColReader),
                         ResStr(Rs::ReportColDateTime), ResStr(Rs::ReportColCardId), QString(), QString()});
    model()->setAlignment(0, Qt::AlignRight);
    // These widths cover the five visible columns.
    const int widths[] = {50, 200, 150, 150, 100};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ui->Grid->setColumnWidth(c, widths[c]);
}

void TfrmInvalidAccess::showPeriod(bool on)
{
    // Each label is shown or hidden with its date edit.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblFrom, ui->dtpFrom, ui->lblTo, ui->dtpTo})
        w->setVisible(on);
}

void TfrmInvalidAccess::applyAutoRefresh()
{
    ui->seAutoRefresh->setEnabled(ui->cbAutoRefresh->isChecked());
    m_refresh->set(ui->cbAutoRefresh->isChecked(), ui->seAutoRefresh->value());
}

bool TfrmInvalidAccess::prepareQuery()
{
    if (ui->cbAutoRefresh->isChecked() && ui->seAutoRefresh->value() > 0) {
        // Refreshing follows today.
        ui->cbDateFilter->setChecked(true);
        const QDate today = QDate::currentDate();
        ui->dtpFrom->setDate(today);
        ui->dtpTo->setDate(today);
    }
    return true;
}

bool TfrmInvalidAccess::sendQuery()
{
    if (!ui->cbDateFilter->isChecked())
        return ClientThread->InvalidAccess(handle(), noPeriodDate(), noPeriodDate());
    return ClientThread->InvalidAccess(handle(), ui->dtpFrom->date(), ui->dtpTo->date());
}

void TfrmInvalidAccess::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(InvalidAccessList().size()));
    int n = 0;
    for (const auto& e : InvalidAccessList()) {
        // The converted QDateTime feeds both the shown text and the typed value of column 3.
        const QDateTime when = ReadRules::ToQDateTime(e->Date_Time());
        TReportTableModel::Row row;
        // The card number appears twice: in visible column 4 and in hidden column 6.
        row.cells = {QString::number(++n),
                     e->Controller_Description(),
                     e->RFID_Description(),
                     DateTimeText::formatDateTime(when),
                     QString::number(e->RFID_Card()),
                     QString::number(e->ID_Controller()),
                     QString::number(e->RFID_Card())};
        // Typed values are given for the number, the date-time and the card. The controller and
        // reader columns get null values.
        row.values = {n, QVariant(), QVariant(), when, qint64(e->RFID_Card())};
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
    // The newest attempt is the last row.
    if (const int last = model()->rowCount() - 1; last >= 0) {
        ui->Grid->selectRow(last);
        ui->Grid->scrollToBottom();
    }
}

QString TfrmInvalidAccess::periodLine() const
{
    if (!ui->cbDateFilter->isChecked())
        return {};
    // The label is trimmed and its first letter upper-cased. The empty check keeps label[0] from
    // being read on an empty string.
    QString label = ResStr(Rs::ReportForPeriod).trimmed();
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label + QStringLiteral(": ") + DateTimeText::formatDate(ui->dtpFrom->date()) + QStringLiteral(" - ") +
           DateTimeText::formatDate(ui->dtpTo->date());
}

Report::Definition TfrmInvalidAccess::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::InvalidTitle);
    // With the filter off, periodLines stays empty and no period line is printed.
    if (const QString line = periodLine(); !line.isEmpty())
        def.periodLines = {line};
    def.columns = {
        {ResStr(Rs::ReportColNo), 50, Qt::AlignRight, 0},
        {ResStr(Rs::ReportColController), 330, Qt::AlignLeft, 1},
        {ResStr(Rs::ReportColReader), 250, Qt::AlignLeft, 2},
        {ResStr(Rs::ReportColDateTime), 200, Qt::AlignLeft, 3},
        {ResStr(Rs::ReportColCardId), 150, Qt::AlignLeft, 4},
    };
    // Landscape fits the wider printed columns, which total 980 units.
    def.orientation = Report::Orientation::Landscape;
    return def;
}
