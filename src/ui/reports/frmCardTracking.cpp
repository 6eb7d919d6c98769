/*
 * Report window listing card passes for one chosen card holder or for everyone over a date period,
 * fetched through the client thread. The constructor wires the user box, the search field and an
 * auto-refresh object whose due signal reruns the query through acQueryExecute. prepareQuery
 * checks the period, or moves it to today while auto-refresh is on. sendQuery sends the user id
 * and both dates. showResult turns CardTrackingList into numbered rows coloured by the allowed
 * flag. reportDefinition builds the printed layout from the same model.
 */
#include "ui/reports/frmCardTracking.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/CardTracking.h"
#include "wire/Uids.h"
#include "ui_frmCardTracking.h"

#include <QTableView>

TfrmCardTracking::TfrmCardTracking(QWidget* parent)
    : TReportWindow(parent, rightCardTrackingReport, Setting::Window::CardTracking, Uid::card_tracking,
                    QStringLiteral("CardTracking")),
      ui(std::make_unique<Ui::TfrmCardTracking>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmCardTracking"));
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    const QDate today = QDate::currentDate();
    // The default period runs one month back to today. For example, on 15 March it runs from 15
    // February to 15 March.
    ui->dtpFrom->setDate(today.addMonths(-1));
    ui->dtpTo->setDate(today);
    // The period always counts here.
    ui->cbDateFilter->setChecked(true);
    // The filter stays ticked but hidden, so the user cannot untick it.
    ui->cbDateFilter->hide();
    fillUserBox(ui->cbUser);
    // Each edit of the search text is passed to searchUserBox together with the user box.
    connect(ui->eSearch, &QLineEdit::textChanged, this, [this](const QString& t) { searchUserBox(ui->cbUser, t); });

    // The object is built with the window's settings section and the window as its Qt parent.
    m_refresh = new TAutoRefresh(section(), this);
    connect(m_refresh, &TAutoRefresh::due, this, &TReportWindow::acQueryExecute);
    // A stored interval above zero restores both the seconds and the ticked box. Zero leaves
    // auto-refresh off.
    if (const int n = m_refresh->storedSeconds(); n > 0) {
        ui->seAutoRefresh->setValue(n);
        ui->cbAutoRefresh->setChecked(true);
    }
    connect(ui->cbAutoRefresh, &QCheckBox::toggled, this, &TfrmCardTracking::applyAutoRefresh);
    connect(ui->seAutoRefresh, &QSpinBox::valueChanged, this, &TfrmCardTracking::applyAutoRefresh);
    // The check box was set before these connects, so its toggle never reached applyAutoRefresh.
    // This call applies the restored state.
    applyAutoRefresh();

    setBusyText(ResStr(Rs::TrackingInitialising));
    initReport(ui->Grid, ui->btnTrack, ui->btnPreview, {ui->eSearch, ui->cbUser, ui->dtpFrom, ui->dtpTo});
    // Column 5 carries the allowed flag as text. It stays in the model but is hidden in the grid.
    ui->Grid->setColumnHidden(ColAllowed, true);
}

TfrmCardTracking::~TfrmCardTracking() = default;

void TfrmCardTracking::retranslateTexts()
{
    // Only item 0 gets the all-users text. The guard skips an empty box.
    if (ui->cbUser->count() > 0)
        ui->cbUser->setItemText(0, ResStr(Rs::ReportAllUsers));
    // There are six headers. The hidden allowed column gets an empty caption.
    model()->setHeaders({ResStr(Rs::ReportColNo), ResStr(Rs::ReportColCardId), ResStr(Rs::ReportColController),
                         ResStr(Rs::ReportColReader), ResStr(Rs::ReportColDateTime), QString()});
    model()->setAlignment(0, Qt::AlignRight);
    // These widths cover the five visible columns only.
    const int widths[] = {60, 90, 230, 150, 160};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ui->Grid->setColumnWidth(c, widths[c]);
}

void TfrmCardTracking::selectUser(quint64 id)
{
    // An id missing from the box leaves the current selection unchanged.
    const int at = ui->cbUser->findData(id);
    if (at >= 0)
        ui->cbUser->setCurrentIndex(at);
}

void TfrmCardTracking::applyAutoRefresh()
{
    // The seconds can be edited only while the box is ticked. Each change passes both the flag and
    // the seconds to the refresh object.
    ui->seAutoRefresh->setEnabled(ui->cbAutoRefresh->isChecked());
    m_refresh->set(ui->cbAutoRefresh->isChecked(), ui->seAutoRefresh->value());
}

bool TfrmCardTracking::prepareQuery()
{
    // A user id of 0 is treated as every card holder.
    const quint64 user = ui->cbUser->currentData().toULongLong();
    // With auto-refresh on, both dates become today. The all-users checks are then skipped, since
    // one day is always within kMaxDays.
    if (ui->cbAutoRefresh->isChecked() && ui->seAutoRefresh->value() > 0) {
        // Refreshing follows today.
        const QDate today = QDate::currentDate();
        ui->dtpFrom->setDate(today);
        ui->dtpTo->setDate(today);
    } else if (user == 0) {
        // Every card holder's passes only over a bounded period.
        if (!ui->cbDateFilter->isChecked()) {
            MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::TrackingNoPeriod), MessageBox::Kind::Warning);
            return false;
        }
        // qAbs makes the check hold even when From is after To. In a non-leap year, 1 January to 3
        // March is 61 days, over 60, and is refused with a warning. A span of exactly 60 days
        // passes.
        if (qAbs(ui->dtpFrom->date().daysTo(ui->dtpTo->date())) > kMaxDays) {
            MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::TrackingPeriodTooLong), MessageBox::Kind::Warning);
            return false;
        }
    }
    return true;
}

bool TfrmCardTracking::sendQuery()
{
    // The unsigned id from the box is sent as qint64 with the dates currently shown.
    return ClientThread->CardTracking(handle(), qint64(ui->cbUser->currentData().toULongLong()), ui->dtpFrom->date(),
                                      ui->dtpTo->date());
}

void TfrmCardTracking::showResult()
{
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(CardTrackingList().size()));
    int n = 0;
    for (const auto& e : CardTrackingList()) {
        TReportTableModel::Row row;
        // Cells are: running number, card, controller, reader, date-time, and the allowed flag for
        // the hidden column.
        row.cells = {QString::number(++n), QString::number(e->RfidCard()), e->Controller(), e->RFID(), e->DateTime(),
                     QString::number(e->Allowed())};
        // Typed values are given for the number and card columns only.
        row.values = {n, e->RfidCard()};
        // Refused passes in red, the others on white.
        row.background = e->Allowed() ? QColor(Qt::white) : QColor(Qt::red);
        row.foreground = QColor(Qt::black);
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
    // Scrolls so the last row is in view. This is skipped on an empty result.
    if (model()->rowCount() > 0)
        ui->Grid->scrollToBottom();
}

Report::Definition TfrmCardTracking::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::TrackingTitle);
    // The heading names the chosen user instead of the dates.
    def.periodLines = {ResStr(Rs::TrackingForUser) + ui->cbUser->currentText()};
    // The printed layout leaves out model column 5, the allowed flag. The last number of each
    // entry picks the model column it reads.
    def.columns = {
        {ResStr(Rs::ReportColNo), 45, Qt::AlignRight, 0},
        {ResStr(Rs::ReportColCardId), 95, Qt::AlignLeft, 1},
        {ResStr(Rs::ReportColController), 210, Qt::AlignLeft, 2},
        {ResStr(Rs::ReportColReader), 170, Qt::AlignLeft, 3},
        {ResStr(Rs::ReportColDateTime), 150, Qt::AlignLeft, 4},
    };
    def.orientation = Report::Orientation::Portrait;
    return def;
}
