/*
 * Shows who came and who is absent on one day, optionally limited to a department and a job
 * position. The constructor asks for the absence reasons, job positions and departments, and the
 * query stays off until the department list has arrived. sendQuery records the filters it sends,
 * and showResult moves them into m_asked* when the answer is shown. showResult copies the shared
 * present and absent lists into three models: the present grid's model(), m_absent for the absent
 * grid, and m_report, which no grid shows and both printed versions read. reportDefinition picks
 * columns from m_report for version 1 or 2, and preview opens that definition.
 */
#include "ui/worktime/frmUserHereOrNot.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Absence.h"
#include "model/Department.h"
#include "model/JobPosition.h"
#include "model/ReadRules.h"
#include "model/User.h"
#include "model/UserList.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"
#include "ui_frmUserHereOrNot.h"

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

// Columns of the report model (both versions print from it).
enum ReportColumn {
    // The indexes of m_report's cells; every report row has RcCount cells.
    RcName,
    RcDepartment,
    RcJobPosition,
    RcTime,
    RcCame,
    RcLeft,
    RcOther,
    RcPaidLeave,
    RcSickLeave,
    RcUnpaidLeave,
    RcSignature,
    RcCount
};

// The column of the signature sheet an absence status is written in
// (RcCount: none).
int statusColumn(const TUser& u)
{
    // The first check that holds wins, so an employee marked both as regular leave and as sick
    // leave is written under paid leave.
    if (u.IsRegularLeave())
        return RcPaidLeave;
    if (u.IsSickLeave())
        return RcSickLeave;
    if (u.IsAnotherReasonForAbsence())
        return RcOther;
    if (u.IsUnpaidLeave())
        return RcUnpaidLeave;
    return RcCount;
}

// The present grid's time: the day's first passage as "yyyy-mm-dd hh:nn:ss".
QString firstPassageText(const TUser& u)
{
    // A LastEvent of 0 means no passage and leaves the cell empty.
    if (u.LastEvent() == 0)
        return QString();
    return ReadRules::ToQDateTime(u.LastEvent()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TfrmUserHereOrNot::TfrmUserHereOrNot(QWidget* parent)
    : TReportWindow(parent, rightAttendanceReport, Setting::Window::HereOrNot, Uid::user_here_or_not,
                    QStringLiteral("UserHereOrNot")),
      ui(std::make_unique<Ui::TfrmUserHereOrNot>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmUserHereOrNot"));
    // m_report is never set on a grid; it only feeds reportDefinition.
    m_absent = new TReportTableModel(this);
    m_report = new TReportTableModel(this);
    setupPeriodEdit(ui->dtpDate);
    ui->dtpDate->setDate(QDate::currentDate());
    // Gives a printed report made before any answer today's date.
    m_askedDay = ui->dtpDate->date();
    setupAbsentGrid();
    initReport(ui->GridHere, ui->btnQuery, nullptr, {ui->dtpDate, ui->cbDepartment, ui->cbJobPosition});
    connect(ui->btnPreview1, &QPushButton::clicked, this, [this] { preview(1); });
    connect(ui->btnPreview2, &QPushButton::clicked, this, [this] { preview(2); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->eSearch, &QLineEdit::textChanged, this, &TfrmUserHereOrNot::applySearch);

    // The query waits for the department list.
    queryAction()->setEnabled(false);
    ui->btnQuery->setEnabled(false);
    fillDepartments();
    fillJobPositions();
    // Without a client thread nothing is asked, so the department answer never arrives and the
    // query stays off.
    if (ClientThread) {
        ask(QLatin1String(Uid::get_absent_list), [&] { return ClientThread->GetAbsentList(handle()); });
        ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
        ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
    }
}

TfrmUserHereOrNot::~TfrmUserHereOrNot() = default;

void TfrmUserHereOrNot::setupAbsentGrid()
{
    QTableView* grid = ui->GridAbsent;
    grid->setModel(m_absent);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of the font's line height plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &TfrmUserHereOrNot::showAbsentMenu);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { preview(1); });
}

void TfrmUserHereOrNot::showAbsentMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(previewAction());
    menu.addAction(openAfterExportAction());
    menu.exec(ui->GridAbsent->viewport()->mapToGlobal(pos));
}

void TfrmUserHereOrNot::retranslateTexts()
{
    setBusyText(ResStr(Rs::HonStarting));
    // Both grids share the number, employee, department and job position columns; the present grid
    // adds the date-time column (4), which is why only it gets a fifth width.
    const QStringList common{ResStr(Rs::ReportColNo), ResStr(Rs::HonColUser), ResStr(Rs::HonColDepartment),
                             ResStr(Rs::HonColJobPosition)};
    model()->setHeaders(common + QStringList{ResStr(Rs::HonColDateTime)});
    m_absent->setHeaders(common);
    // The report model's columns (both versions pick theirs from these).
    m_report->setHeaders({ResStr(Rs::HonColEmployee), ResStr(Rs::HonColDepartment), ResStr(Rs::HonColJobPosition),
                          ResStr(Rs::HonColDateTime), ResStr(Rs::HonColCame), ResStr(Rs::HonColLeft),
                          ResStr(Rs::HonColOther), ResStr(Rs::HonColPaidLeave), ResStr(Rs::HonColSickLeave),
                          ResStr(Rs::HonColUnpaidLeave), ResStr(Rs::HonColSignature)});
    // Column 0 holds the row number.
    for (TReportTableModel* m : {model(), m_absent})
        m->setAlignment(0, Qt::AlignRight);
    for (QTableView* grid : {ui->GridHere, ui->GridAbsent}) {
        grid->setColumnWidth(0, 40);
        grid->setColumnWidth(1, 300);
        grid->setColumnWidth(2, 140);
        grid->setColumnWidth(3, 140);
    }
    ui->GridHere->setColumnWidth(4, 150);
}

// --- Filters --------------------------------------------------------------------------------

void TfrmUserHereOrNot::fillDepartments()
{
    const qint64 keep = ui->cbDepartment->currentData().toLongLong();
    // The signal blocker keeps the refill from reporting a change of selection. The empty entry
    // with ID 0 stands for every department; if the kept ID is gone, findData gives -1 and qMax
    // picks that empty entry.
    QSignalBlocker block(ui->cbDepartment);
    ui->cbDepartment->clear();
    ui->cbDepartment->addItem(QString(), qint64(0));
    // The list's first entry is the company itself.
    for (qsizetype i = 1; i < DepartmentList().size(); ++i)
        ui->cbDepartment->addItem(DepartmentList().at(i)->Dept_name(), qint64(DepartmentList().at(i)->ID()));
    ui->cbDepartment->setCurrentIndex(qMax(0, ui->cbDepartment->findData(keep)));
}

void TfrmUserHereOrNot::fillJobPositions()
{
    const qint64 keep = ui->cbJobPosition->currentData().toLongLong();
    QSignalBlocker block(ui->cbJobPosition);
    ui->cbJobPosition->clear();
    ui->cbJobPosition->addItem(QString(), qint64(0));
    for (const auto& p : PositionList())
        ui->cbJobPosition->addItem(p->Description(), qint64(p->ID()));
    ui->cbJobPosition->setCurrentIndex(qMax(0, ui->cbJobPosition->findData(keep)));
}

void TfrmUserHereOrNot::onOtherAnswer(const QString& uid, int code)
{
    // Any code other than Ready shows the failure and stops, so a failed department answer leaves
    // the query off. An absence-list answer takes no branch here; its reasons are read when
    // version 2 is built.
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        fillDepartments();
        m_departmentsLoaded = true;
        // While a query runs, the query controls are left as they are.
        if (!queryRunning()) {
            queryAction()->setEnabled(true);
            ui->btnQuery->setEnabled(true);
        }
    } else if (uid == QLatin1String(Uid::job_position_list)) {
        fillJobPositions();
    }
}

// --- Query ------------------------------------------------------------------------------------

bool TfrmUserHereOrNot::prepareQuery()
{
    // Returns false until the department list has been shown.
    return m_departmentsLoaded;
}

bool TfrmUserHereOrNot::sendQuery()
{
    m_pendingDay = ui->dtpDate->date();
    // Index 0 is the empty "all" entry and gives an empty name, which reportDefinition leaves out
    // of the heading; its ID 0 is sent as the filter.
    m_pendingDepartment = ui->cbDepartment->currentIndex() > 0 ? ui->cbDepartment->currentText() : QString();
    m_pendingJobPosition = ui->cbJobPosition->currentIndex() > 0 ? ui->cbJobPosition->currentText() : QString();
    return ClientThread->GetUserHereOrNot(handle(), ui->dtpDate->date(), ui->cbDepartment->currentData().toLongLong(),
                                          ui->cbJobPosition->currentData().toLongLong());
}

void TfrmUserHereOrNot::showResult()
{
    // The answer is copied: the lists are shared with other windows' answers.
    m_askedDay = m_pendingDay;
    m_askedDepartment = m_pendingDepartment;
    m_askedJobPosition = m_pendingJobPosition;
    std::vector<TReportTableModel::Row> here;
    std::vector<TReportTableModel::Row> absent;
    std::vector<TReportTableModel::Row> report;
    here.reserve(size_t(UsersHereList().size()));
    absent.reserve(size_t(UsersAbsentList().size()));
    report.reserve(size_t(UsersHereList().size() + UsersAbsentList().size()));
    // Cells not set here stay empty. RcLeft and RcSignature are never filled, and at most one
    // category cell is filled per absent employee.
    auto reportRow = [](const TUser& u, const QString& time, const QString& came) {
        TReportTableModel::Row row;
        row.cells = QStringList(RcCount);
        row.cells[RcName] = u.FullName();
        row.cells[RcDepartment] = u.DEPT_NAME();
        row.cells[RcJobPosition] = u.JOB_POSITION_NAME();
        row.cells[RcTime] = time;
        row.cells[RcCame] = came;
        return row;
    };
    // The report's came column holds 1 or 0; its text ("ДА", "НЕ") is
    // chosen when the report is printed, in the language of that moment.
    int n = 0;
    for (const auto& u : UsersHereList()) {
        const QString time = firstPassageText(*u);
        TReportTableModel::Row row;
        row.cells = {QString::number(++n), u->FullName(), u->DEPT_NAME(), u->JOB_POSITION_NAME(), time};
        row.values = {n};
        here.push_back(std::move(row));
        report.push_back(reportRow(*u, time, QStringLiteral("1")));
    }
    n = 0;
    for (const auto& u : UsersAbsentList()) {
        TReportTableModel::Row row;
        row.cells = {QString::number(++n), u->FullName(), u->DEPT_NAME(), u->JOB_POSITION_NAME()};
        row.values = {n};
        absent.push_back(std::move(row));
        // Absent employees have no passage time ("-") and came "0".
        TReportTableModel::Row r = reportRow(*u, QStringLiteral("-"), QStringLiteral("0"));
        // The short status goes into its category's column only; an employee matching no category
        // gets none.
        if (const int c = statusColumn(*u); c != RcCount)
            r.cells[c] = u->UserStatusShort();
        report.push_back(std::move(r));
    }
    // The counters count the whole answer, so the search never changes them.
    m_hereCount = int(here.size());
    m_absentCount = int(absent.size());
    model()->setRows(std::move(here));
    m_absent->setRows(std::move(absent));
    m_report->setRows(std::move(report));
    ui->lblHereCount->setText(QString::number(m_hereCount));
    ui->lblAbsentCount->setText(QString::number(m_absentCount));
    ui->lblTotalCount->setText(QString::number(m_hereCount + m_absentCount));
    // The new rows start visible, so the current search text is applied to them again.
    applySearch(ui->eSearch->text());
}

void TfrmUserHereOrNot::applySearch(const QString& text)
{
    // Spaces around the text are ignored, so a text of spaces only shows every row. Column 1 of
    // both grid models is the name.
    const QString needle = text.trimmed();
    const struct {
        QTableView* grid;
        TReportTableModel* model;
    } grids[] = {{ui->GridHere, model()}, {ui->GridAbsent, m_absent}};
    for (const auto& g : grids)
        for (int r = 0; r < g.model->rowCount(); ++r)
            g.grid->setRowHidden(r, !needle.isEmpty() && !g.model->cell(r, 1).contains(needle, Qt::CaseInsensitive));
}

// --- Reports -------------------------------------------------------------------------------------

Report::Definition TfrmUserHereOrNot::reportDefinition(int version) const
{
    Report::Definition def;
    // Always built over m_report, the whole answer, whatever the search hides.
    def.model = m_report;
    def.title = ResStr(Rs::HonTitle);
    // For example, with only a department chosen the line reads date, then "; " and the
    // department; an empty filter adds nothing.
    QString line = ResStr(Rs::HonDate) + QStringLiteral(": ") + m_askedDay.toString(QStringLiteral("dd.MM.yyyy"));
    if (!m_askedDepartment.isEmpty())
        line += QStringLiteral(";  ") + ResStr(Rs::HonColDepartment) + QStringLiteral(": ") + m_askedDepartment;
    if (!m_askedJobPosition.isEmpty())
        line += QStringLiteral(";  ") + ResStr(Rs::HonColJobPosition) + QStringLiteral(": ") + m_askedJobPosition;
    def.periodLines = {line};
    def.orientation = Report::Orientation::Landscape;
    def.summaryLines = {ResStr(Rs::HonSumHere).arg(m_hereCount), ResStr(Rs::HonSumTotal).arg(m_hereCount + m_absentCount),
                        ResStr(Rs::HonSumAbsent).arg(m_absentCount)};
    const Report::CellText cameText = [](const QModelIndex& index) {
        // Any value other than "1" prints as the "no" text.
        return index.data().toString() == QLatin1String("1") ? ResStr(Rs::HonYes) : ResStr(Rs::HonNo);
    };
    // Every version other than 2 gets the version 1 columns.
    if (version != 2) {
        def.columns = {
            {ResStr(Rs::ReportColNo), 40, Qt::AlignRight, Report::RowNumber},
            {ResStr(Rs::HonColEmployee), 300, Qt::AlignLeft, RcName},
            {ResStr(Rs::HonColDepartment), 200, Qt::AlignLeft, RcDepartment},
            {ResStr(Rs::HonColJobPosition), 200, Qt::AlignLeft, RcJobPosition},
            {ResStr(Rs::HonColDateTime), 160, Qt::AlignLeft, RcTime},
            {ResStr(Rs::HonColCame), 120, Qt::AlignCenter, RcCame, cameText},
        };
        return def;
    }
    // Version 2 adds the left, category and signature columns; left and signature print blank
    // because showResult never fills them.
    def.columns = {
        {ResStr(Rs::ReportColNo), 30, Qt::AlignRight, Report::RowNumber},
        {ResStr(Rs::HonColEmployee), 200, Qt::AlignLeft, RcName},
        {ResStr(Rs::HonColDepartment), 120, Qt::AlignLeft, RcDepartment},
        {ResStr(Rs::HonColJobPosition), 120, Qt::AlignLeft, RcJobPosition},
        {ResStr(Rs::HonColDateTime), 130, Qt::AlignLeft, RcTime},
        {ResStr(Rs::HonColCame), 70, Qt::AlignCenter, RcCame, cameText},
        {ResStr(Rs::HonColLeft), 60, Qt::AlignCenter, RcLeft},
        {ResStr(Rs::HonColOther), 60, Qt::AlignCenter, RcOther},
        {ResStr(Rs::HonColPaidLeave), 60, Qt::AlignCenter, RcPaidLeave},
        {ResStr(Rs::HonColSickLeave), 60, Qt::AlignCenter, RcSickLeave},
        {ResStr(Rs::HonColUnpaidLeave), 60, Qt::AlignCenter, RcUnpaidLeave},
        {ResStr(Rs::HonColSignature), 77, Qt::AlignLeft, RcSignature},
    };
    // The absence reasons of the status categories 1 to 8, one line each
    // (an empty line for a reason the server does not know).
    for (int id = 1; id <= 8; ++id) {
        QString reason;
        // Takes the first reason with that ID from the absence list as it stands when the report
        // is built.
        for (const auto& r : AbsentReasonList())
            if (r->ID() == id) {
                reason = r->Name_Long() + QStringLiteral(" : ") + r->Name_Short();
                break;
            }
        def.summaryLines << reason;
    }
    return def;
}

void TfrmUserHereOrNot::preview(int version)
{
    QDialog* dialog = Report::openPreview(this, reportDefinition(version), exportSettings());
    // When no preview dialog is opened, the buttons stay enabled.
    if (!dialog)
        return;
    // One preview at a time: the buttons come back when it closes.
    ui->btnPreview1->setEnabled(false);
    ui->btnPreview2->setEnabled(false);
    previewAction()->setEnabled(false);
    // The buttons come back only when the dialog object is destroyed, not merely hidden.
    connect(dialog, &QObject::destroyed, this, [this] {
        ui->btnPreview1->setEnabled(true);
        ui->btnPreview2->setEnabled(true);
        previewAction()->setEnabled(true);
    });
}
