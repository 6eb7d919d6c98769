/*
 * A report window that asks the server for employees' first entries or last exits that fall inside
 * a daily time window over a date range, filtered by controller, reader, department and job
 * position. The TReportWindow overrides gate the query (prepareQuery), send it (sendQuery), turn
 * UserLateEarlyList into grid rows (showResult) and describe the printout (reportDefinition). The
 * department and job-position lists are requested on opening and arrive through onOtherAnswer; the
 * query stays disabled until the department list is in. The filters are captured into m_pending
 * when sending and copied to m_asked when a result is shown.
 */
#include "ui/worktime/frmQueryhourEntrance.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Department.h"
#include "model/JobPosition.h"
#include "model/UserLateEarly.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"
#include "ui_frmQueryhourEntrance.h"

#include <QTableView>
#include <iterator>

namespace {

// Grid column order. The headers and widths in retranslateTexts and the cells in showResult follow
// it, and reportDefinition refers to grid columns by these values.
enum GridColumn { GcNo, GcUser, GcDepartment, GcDateTime, GcController, GcReader, GcDirection };

// Returns nullptr for an ID that is not in ControllerList. showResult then prints "-", and
// fillReaders offers no readers.
const TController* controllerById(qint64 id)
{
    const qsizetype i = FindControllerIndex(id);
    return i >= 0 ? ControllerList().at(i) : nullptr;
}

} // namespace

TfrmQueryhourEntrance::TfrmQueryhourEntrance(QWidget* parent)
    : TReportWindow(parent, rightLateEarlyReport, Setting::Window::QueryHourEntrance, Uid::report_user_late_early,
                    QStringLiteral("QueryHourEntrance")),
      ui(std::make_unique<Ui::TfrmQueryhourEntrance>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmQueryhourEntrance"));
    setupPeriodEdit(ui->dtpFrom);
    setupPeriodEdit(ui->dtpTo);
    // Proposes the default month. The daily window starts as 08:00 to 08:30.
    proposePeriod(QDate::currentDate());
    ui->tpFrom->setTime(QTime(8, 0));
    ui->tpTo->setTime(QTime(8, 30));
    initReport(ui->Grid, ui->btnQuery, nullptr,
               {ui->dtpFrom, ui->dtpTo, ui->tpFrom, ui->tpTo, ui->cbController, ui->cbReader, ui->cbDepartment,
                ui->cbJobPosition});
    // showResult fills the direction column but it stays hidden, and reportDefinition does not
    // print it either.
    ui->Grid->setColumnHidden(GcDirection, true);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Changing the controller rebuilds the reader box for the newly chosen one.
    connect(ui->cbController, &QComboBox::currentIndexChanged, this, &TfrmQueryhourEntrance::fillReaders);

    // The query waits for the department list.
    queryAction()->setEnabled(false);
    ui->btnQuery->setEnabled(false);
    fillControllers();
    fillDepartments();
    fillJobPositions();
    if (ClientThread) {
        // Both answers come back through onOtherAnswer under these UIDs, and each one refills its
        // combo box.
        ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
        ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
    }
    // Until a result arrives, the report header describes the filters as they stand on opening.
    m_asked = currentFilters();
}

TfrmQueryhourEntrance::~TfrmQueryhourEntrance() = default;

// Worked example: on day 15 of a 31-day month the period is day 1 to day 31 of that month. On day
// 1 of a month it is day 1 to the last day of the previous month, for example day 30 of a 30-day
// month.
std::pair<QDate, QDate> TfrmQueryhourEntrance::defaultPeriod(const QDate& today)
{
    // The last day is found as the first of the next month minus one day, which covers months of
    // any length and leap Februaries.
    const QDate month = today.day() == 1 ? today.addMonths(-1) : today;
    const QDate first(month.year(), month.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

void TfrmQueryhourEntrance::proposePeriod(const QDate& today)
{
    const auto [from, to] = defaultPeriod(today);
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
}

void TfrmQueryhourEntrance::retranslateTexts()
{
    model()->setHeaders({ResStr(Rs::ReportColNo), ResStr(Rs::QheColUser), ResStr(Rs::QheColDepartment),
                         ResStr(Rs::QheColDateTime), ResStr(Rs::QheColController), ResStr(Rs::QheColReader),
                         ResStr(Rs::QheColDirection)});
    model()->setAlignment(GcNo, Qt::AlignRight);
    const int widths[] = {40, 160, 140, 150, 120, 100, 60};
    // The widths array is indexed by the GridColumn values, so its seven entries must stay in
    // column order.
    for (int c = 0; c < int(std::size(widths)); ++c)
        ui->Grid->setColumnWidth(c, widths[c]);
    // The "all" items and the reader captions are texts of the language.
    const int reader = ui->cbReader->currentIndex();
    fillControllers();
    // fillControllers reset the reader box to index 0. The earlier reader choice is put back only
    // if the rebuilt box still has that index.
    if (reader > 0 && reader < ui->cbReader->count())
        ui->cbReader->setCurrentIndex(reader);
}

// --- Filters --------------------------------------------------------------------------------

void TfrmQueryhourEntrance::fillControllers()
{
    // The chosen controller is kept by its ID across the rebuild. If that controller is no longer
    // listed, findData gives -1 and qMax falls back to the "all" item at 0.
    const qint64 keep = ui->cbController->currentData().toLongLong();
    {
        // The blocker stops clear() and addItem() from calling fillReaders on every change.
        // fillReaders is called once, after the block ends.
        QSignalBlocker block(ui->cbController);
        ui->cbController->clear();
        ui->cbController->addItem(ResStr(Rs::QheAll), qint64(0));
        for (const auto& c : ControllerList())
            ui->cbController->addItem(c->IP() + QStringLiteral(": ") + c->Description(), qint64(c->ID()));
        ui->cbController->setCurrentIndex(qMax(0, ui->cbController->findData(keep)));
    }
    fillReaders();
}

void TfrmQueryhourEntrance::fillReaders()
{
    const TController* c = controllerById(ui->cbController->currentData().toLongLong());
    const qint64 id = ui->cbController->currentData().toLongLong();
    QSignalBlocker block(ui->cbReader);
    ui->cbReader->clear();
    ui->cbReader->addItem(ResStr(Rs::QheAll));
    // Readers are offered only for a controller that is found and has a non-zero ID. Otherwise
    // only the "all" item is left and the box is disabled at the end.
    if (id != 0 && c) {
        ui->cbReader->addItem(ResStr(Rs::QheReader).arg(1).arg(c->RFID_Description(1)));
        ui->cbReader->addItem(ResStr(Rs::QheReader).arg(2).arg(c->RFID_Description(2)));
    }
    ui->cbReader->setCurrentIndex(0);
    ui->cbReader->setEnabled(ui->cbReader->count() > 1);
}

void TfrmQueryhourEntrance::fillDepartments()
{
    const qint64 keep = ui->cbDepartment->currentData().toLongLong();
    QSignalBlocker block(ui->cbDepartment);
    ui->cbDepartment->clear();
    // This empty first item, with ID 0, means no department filter. currentFilters reports it as
    // an empty string.
    ui->cbDepartment->addItem(QString(), qint64(0));
    // The list's first entry is the company itself.
    for (qsizetype i = 1; i < DepartmentList().size(); ++i)
        ui->cbDepartment->addItem(DepartmentList().at(i)->Dept_name(), qint64(DepartmentList().at(i)->ID()));
    // A department that has disappeared from the list makes findData return -1, so the box falls
    // back to the empty no-filter item.
    ui->cbDepartment->setCurrentIndex(qMax(0, ui->cbDepartment->findData(keep)));
}

void TfrmQueryhourEntrance::fillJobPositions()
{
    const qint64 keep = ui->cbJobPosition->currentData().toLongLong();
    QSignalBlocker block(ui->cbJobPosition);
    ui->cbJobPosition->clear();
    ui->cbJobPosition->addItem(QString(), qint64(0));
    for (const auto& p : PositionList())
        ui->cbJobPosition->addItem(p->Description(), qint64(p->ID()));
    ui->cbJobPosition->setCurrentIndex(qMax(0, ui->cbJobPosition->findData(keep)));
}

void TfrmQueryhourEntrance::onOtherAnswer(const QString& uid, int code)
{
    // On any failure the message is shown, and the lists and the query state stay as they were.
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        fillDepartments();
        m_departmentsLoaded = true;
        // While a query is running, the query controls are not re-enabled here.
        if (!queryRunning()) {
            queryAction()->setEnabled(true);
            ui->btnQuery->setEnabled(true);
        }
    } else if (uid == QLatin1String(Uid::job_position_list)) {
        fillJobPositions();
    }
}

// --- Query ------------------------------------------------------------------------------------

bool TfrmQueryhourEntrance::prepareQuery()
{
    // The query is refused until the department list has loaded, so the department filter always
    // holds a real ID or 0.
    return m_departmentsLoaded;
}

TfrmQueryhourEntrance::TAsked TfrmQueryhourEntrance::currentFilters() const
{
    TAsked a;
    a.from = ui->dtpFrom->date();
    a.to = ui->dtpTo->date();
    a.timeFrom = ui->tpFrom->time();
    a.timeTo = ui->tpTo->time();
    // The kind is the caption of the chosen radio button, and the report header prints it as it
    // is.
    a.kind = (ui->rbFirstEntry->isChecked() ? ui->rbFirstEntry : ui->rbLastExit)->text();
    a.controller = ui->cbController->currentText();
    a.reader = ui->cbReader->currentText();
    // Index 0 is the empty no-filter item and is stored as an empty string, so reportDefinition
    // leaves that part out of the header.
    a.department = ui->cbDepartment->currentIndex() > 0 ? ui->cbDepartment->currentText() : QString();
    a.jobPosition = ui->cbJobPosition->currentIndex() > 0 ? ui->cbJobPosition->currentText() : QString();
    return a;
}

bool TfrmQueryhourEntrance::sendQuery()
{
    // The filters are snapshotted here at sending. m_asked changes only in showResult, so the
    // report header always names the filters of the result actually shown.
    m_pending = currentFilters();
    // The controller, department and job-position IDs are sent from the combo data, where 0 is the
    // no-filter item. The reader is sent as the box's index.
    return ClientThread->GetUserLateEarly(handle(), ui->cbController->currentData().toLongLong(),
                                          ui->cbDepartment->currentData().toLongLong(),
                                          ui->cbJobPosition->currentData().toLongLong(), ui->cbReader->currentIndex(),
                                          m_pending.from, m_pending.to, m_pending.timeFrom, m_pending.timeTo,
                                          ui->rbFirstEntry->isChecked());
}

void TfrmQueryhourEntrance::showResult()
{
    // From this point the report header describes this answer, whatever the boxes show later.
    m_asked = m_pending;
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(UserLateEarlyList().size()));
    int n = 0;
    for (const auto& r : UserLateEarlyList()) {
        QString controller = QStringLiteral("-");
        QString reader = QStringLiteral("-");
        if (const TController* c = controllerById(r->ID_Controller())) {
            controller = c->Description();
            // Only reader numbers 1 to 4 get a name from the controller's reader description. Any
            // other number, or an unknown controller, leaves "-".
            if (r->RFID_Reader() >= 1 && r->RFID_Reader() <= 4)
                reader = ResStr(Rs::QheReader).arg(r->RFID_Reader()).arg(c->RFID_Description(int(r->RFID_Reader())));
        }
        TReportTableModel::Row row;
        // Rows are numbered from 1. The user cell joins first name, surname, last name and then
        // the mandatory info in brackets: for example A, B, C with info 42 gives "A B C(42)".
        row.cells = {QString::number(++n),
                     QStringLiteral("%1 %2 %3(%4)").arg(r->FirstName(), r->SurName(), r->LastName(), r->MandatoryInfo()),
                     r->Department(),
                     r->DateTime(),
                     controller,
                     reader,
                     ResStr(r->RFID_Direction() == 1 ? Rs::QheIn : Rs::QheOut)};
        // The values vector holds only the row number.
        row.values = {n};
        rows.push_back(std::move(row));
    }
    model()->setRows(std::move(rows));
}

Report::Definition TfrmQueryhourEntrance::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::QheTitle);
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    const QString timeFormat = QStringLiteral("HH:mm:ss");
    QString second = ResStr(Rs::QheColController) + QStringLiteral(": ") + m_asked.controller + QStringLiteral(";  ") +
                     ResStr(Rs::QheColReader) + QStringLiteral(": ") + m_asked.reader;
    if (!m_asked.department.isEmpty())
        second += QStringLiteral(";  ") + ResStr(Rs::QheColDepartment) + QStringLiteral(": ") + m_asked.department;
    if (!m_asked.jobPosition.isEmpty())
        second += QStringLiteral(";  ") + ResStr(Rs::QheJobPosition) + QStringLiteral(": ") + m_asked.jobPosition;
    // First line: the dates as dd.MM.yyyy, the window as HH:mm:ss, then the kind in brackets.
    // Second line: controller and reader, followed by department and job position only when they
    // were set.
    def.periodLines = {ResStr(Rs::QhePeriod)
                               .arg(m_asked.from.toString(dateFormat), m_asked.to.toString(dateFormat),
                                    m_asked.timeFrom.toString(timeFormat), m_asked.timeTo.toString(timeFormat)) +
                           QStringLiteral(" (") + m_asked.kind + QLatin1Char(')'),
                       second};
    // Five printed columns are listed. The grid's reader and direction columns are not among them.
    def.columns = {
        {ResStr(Rs::ReportColNo), 40, Qt::AlignRight, Report::RowNumber},
        {ResStr(Rs::QheColEmployee), 220, Qt::AlignLeft, GcUser},
        {ResStr(Rs::QheColDepartment), 150, Qt::AlignLeft, GcDepartment},
        {ResStr(Rs::QheColDateTime), 140, Qt::AlignLeft, GcDateTime},
        {ResStr(Rs::QheColController), 168, Qt::AlignLeft, GcController},
    };
    def.orientation = Report::Orientation::Portrait;
    return def;
}
