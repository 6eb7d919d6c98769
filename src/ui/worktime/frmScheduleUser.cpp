/*
 * Assigns shifts to one employee, or to a whole department, day by day over a chosen period. The
 * employee comes from the full list or from the department tab, and the period from two date edits
 * or the quick-period combo. Each such change restarts a single-shot timer, and only when it fires
 * does startLoad reset the day grid and ask the server for that employee's days. Each load is
 * queued in m_loads, and its answer is shown only if it is the last one outstanding and still
 * matches the grid. The shift list and the department tree come from asks made in the constructor;
 * Save sends the grid, and the apply menu copies the current day's shift to other days.
 */
#include "ui/worktime/frmScheduleUser.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "link/ClientThread.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/Schedule.h"
#include "model/UserList.h"
#include "model/UserSimpleList.h"
#include "platform/ResStrings.h"
#include "ui/users/DepartmentTreeModel.h"
#include "ui/users/HolderGridModel.h"
#include "ui/worktime/ScheduleDayModel.h"
#include "ui_frmScheduleUser.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>

namespace {

// Passed to ClientThread->setLogFunction just before the save request in acSaveExecute.
constexpr qint32 kAuditUsersShifts = 5;

// The shift cell's editor: a drop-down of the shift list. A shift the list
// does not know stays offered as the first entry while the cell holds it.
class TShiftDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Builds a fresh combo for each edit. Picking an entry commits at once through commitData, so
    // the cell changes without the editor having to lose focus.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        box->setMaxVisibleItems(25);
        const auto* model = static_cast<const TScheduleDayModel*>(index.model());
        const qint32 id = index.data(Qt::EditRole).toInt();
        // A cell holding an id the model's list lacks, such as a shift removed meanwhile, gets
        // that id as entry 0 with the model's caption for it, so opening the editor does not
        // silently replace it.
        if (model->shiftIndexOf(id) < 0)
            box->addItem(model->shiftCaption(id), id);
        for (const TScheduleDayModel::Shift& s : model->shifts())
            box->addItem(s.name, s.id);
        connect(box, &QComboBox::activated, this, [this, box] {
            // createEditor is const, but commitData is a non-const signal, hence the const_cast.
            Q_EMIT const_cast<TShiftDelegate*>(this)->commitData(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // findData gives -1 when the id is not among the entries, and std::max turns that into
        // entry 0 rather than an empty selection.
        box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole).toInt())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // An empty combo has index -1; nothing is written then.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), Qt::EditRole);
    }
};

// The employee lists show number and name. The id column stays in the model for idAt and row
// matching, but is hidden.
void setupList(QTableView* grid)
{
    grid->setColumnHidden(THolderGridModel::ColId, true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setSectionResizeMode(THolderGridModel::ColNo, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
}

bool selectRow(QTableView* grid, int row)
{
    // Rejects -1 from a failed lookup or search, and any row of an empty model, so callers can
    // pass such results unchecked and learn from the return whether a row was selected.
    if (row < 0 || row >= grid->model()->rowCount())
        return false;
    grid->setCurrentIndex(grid->model()->index(row, THolderGridModel::ColName));
    grid->scrollTo(grid->currentIndex());
    return true;
}

} // namespace

// --- Periods -----------------------------------------------------------------------

QPair<QDate, QDate> TfrmScheduleUser::QuickPeriodRange(int choice, const QDate& today)
{
    // Maps a quick-period choice to its first and last day, relative to today. A current month
    // runs from its 1st to the day before the next month's 1st, so a 30-day month ends on its
    // 30th. The halves and the year always use today's calendar year.
    const int y = today.year();
    const QDate month(y, today.month(), 1);
    switch (choice) {
    case qpToday:
        return {today, today};
    case qpCurrentMonth:
        return {month, month.addMonths(1).addDays(-1)};
    case qpNextMonth:
        return {month.addMonths(1), month.addMonths(2).addDays(-1)};
    case qpFirstHalf:
        return {QDate(y, 1, 1), QDate(y, 6, 30)};
    case qpSecondHalf:
        return {QDate(y, 7, 1), QDate(y, 12, 31)};
    case qpYear:
        return {QDate(y, 1, 1), QDate(y, 12, 31)};
    default:
        // An unknown choice gives two invalid dates, which quickPeriodChosen checks to ignore it.
        return {};
    }
}

int TfrmScheduleUser::QuickPeriodOf(const QDate& from, const QDate& to, const QDate& today)
{
    // Returns the first choice whose range equals the pair exactly. It returns -1 otherwise, which
    // leaves the combo with no entry selected for a hand-typed period.
    for (int c = 0; c < qpCount; ++c) {
        const auto r = QuickPeriodRange(c, today);
        if (r.first == from && r.second == to)
            return c;
    }
    return -1;
}

QPair<QDate, QDate> TfrmScheduleUser::DefaultPeriod(const QDate& today)
{
    // On the 1st of a month the default is the previous month. The day before the 1st lies in that
    // month, and its current-month range is taken.
    if (today.day() == 1)
        return QuickPeriodRange(qpCurrentMonth, today.addDays(-1));
    return QuickPeriodRange(qpCurrentMonth, today);
}

QString TfrmScheduleUser::weekdayEntryText(const QDate& day)
{
    // QDate numbers Monday 1 through Sunday 7, so Wednesday, Saturday and Sunday take the feminine
    // form.
    const int dow = day.dayOfWeek();
    // Monday, Tuesday, Thursday and Friday take the masculine "every".
    const bool masculine = dow == 1 || dow == 2 || dow == 4 || dow == 5;
    // Used as the caption of the "same weekday" apply action for the current row's date.
    return ResStr(Rs::ScheduleForEvery)
        .arg(ResStr(masculine ? Rs::ScheduleEveryMasculine : Rs::ScheduleEveryFeminine),
             WeekdayName(dow, false).toUpper());
}

// --- Window ------------------------------------------------------------------------

TfrmScheduleUser::TfrmScheduleUser(QWidget* parent, qint64 userId)
    : TWindowBase<QDialog>(parent, rightManageShifts), ui(std::make_unique<Ui::TfrmScheduleUser>()),
      m_days(new TScheduleDayModel(this)), m_common(new THolderGridModel(1, this)),
      m_dept(new THolderGridModel(2, this)), m_tree(new TDepartmentTreeModel(this))
{
    ui->setupUi(this);
    ui->kgCommon->setModel(m_common);
    ui->kgDept->setModel(m_dept);
    ui->tvDepartments->setModel(m_tree);
    ui->ngSchedule->setModel(m_days);
    setupList(ui->kgCommon);
    setupList(ui->kgDept);
    ui->spDept->setStretchFactor(0, 1);
    ui->spDept->setStretchFactor(1, 2);
    // Drag and drop are turned off on all three views, so employees and departments cannot be
    // moved from this window.
    m_common->setDropsEnabled(false);
    m_dept->setDropsEnabled(false);
    m_tree->setDropsEnabled(false);
    ui->kgCommon->setDragEnabled(false);
    ui->kgDept->setDragEnabled(false);

    QTableView* grid = ui->ngSchedule;
    // Only the shift column gets the drop-down editor. It can be opened by double-click, by
    // clicking a selected cell or by the edit key.
    grid->setItemDelegateForColumn(TScheduleDayModel::ColShift, new TShiftDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::EditKeyPressed);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setSectionResizeMode(TScheduleDayModel::ColDate, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Both filters route key presses to eventFilter: letters cycle shifts in the grid, and
    // navigation keys leave the search field.
    grid->installEventFilter(this);
    ui->eSearch->installEventFilter(this);

    m_acSave = ui->acSave;
    m_acWorkdays = ui->acWorkdays;
    m_acWeekday = ui->acWeekday;
    m_acEveryDay = ui->acEveryDay;
    m_applyMenu = new QMenu(this);
    m_applyMenu->addActions({m_acSave, m_acWorkdays, m_acWeekday, m_acEveryDay});
    connect(m_acSave, &QAction::triggered, this, &TfrmScheduleUser::acSaveExecute);
    connect(m_acWorkdays, &QAction::triggered, this, &TfrmScheduleUser::acWorkdaysExecute);
    connect(m_acWeekday, &QAction::triggered, this, &TfrmScheduleUser::acWeekdayExecute);
    connect(m_acEveryDay, &QAction::triggered, this, &TfrmScheduleUser::acEveryDayExecute);
    connect(ui->btnApply, &QPushButton::clicked, this, &TfrmScheduleUser::showApplyMenu);
    auto* apply = new QAction(this);
    // F5 opens the same menu as the apply button, but only while that button is enabled, so the
    // shortcut cannot bypass the no-shifts or waiting state.
    apply->setShortcut(QKeySequence(Qt::Key_F5));
    apply->setShortcutContext(Qt::WindowShortcut);
    addAction(apply);
    connect(apply, &QAction::triggered, this, [this] {
        if (ui->btnApply->isEnabled())
            showApplyMenu();
    });
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Every change of employee, department, tab or period ends in employeeChanged, which only
    // restarts the load timer.
    connect(ui->kgCommon->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmScheduleUser::employeeChanged);
    connect(ui->kgDept->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmScheduleUser::employeeChanged);
    connect(ui->tvDepartments->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmScheduleUser::departmentChanged);
    connect(ui->pcUsers, &QTabWidget::currentChanged, this, &TfrmScheduleUser::employeeChanged);
    connect(ui->eSearch, &QLineEdit::textEdited, this, &TfrmScheduleUser::search);
    connect(ui->dtFrom, &QDateEdit::dateChanged, this, &TfrmScheduleUser::periodEdited);
    connect(ui->dtTo, &QDateEdit::dateChanged, this, &TfrmScheduleUser::periodEdited);
    connect(ui->cbQuickPeriod, &QComboBox::activated, this, &TfrmScheduleUser::quickPeriodChosen);
    // A reset of the day grid, on a new period or shift list, re-evaluates which commands are
    // enabled.
    connect(m_days, &QAbstractItemModel::modelReset, this, &TfrmScheduleUser::updateCommands);

    // Single-shot: startLoad runs once, loadDelayMs after the last of a burst of changes.
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &TfrmScheduleUser::startLoad);

    setBusyWidgets({ui->btnApply, ui->ngSchedule});
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmScheduleUser::retranslateTexts);

    // Fills the quick-period combo before setCurrentIndex below picks from it.
    retranslateTexts();
    const auto period = DefaultPeriod(QDate::currentDate());
    {
        // While both dates are set, periodEdited returns at once. Otherwise setting dtFrom alone
        // would match no quick period and start a load for a half-changed range.
        m_settingDates = true;
        ui->dtFrom->setDate(period.first);
        ui->dtTo->setDate(period.second);
        m_settingDates = false;
    }
    ui->cbQuickPeriod->setCurrentIndex(QuickPeriodOf(period.first, period.second, QDate::currentDate()));
    m_days->setPeriod(period.first, period.second);
    fillCommon();

    // Only ids that fit in 32 bits are looked up; anything else gives -1, so no row is selected. A
    // selection emits currentRowChanged, which schedules the first load.
    const qsizetype row = SimpleUserList() && userId > 0 && userId <= 0xFFFFFFFFll
                              ? SimpleUserList()->indexOfId(quint32(userId))
                              : -1;
    selectRow(ui->kgCommon, int(row));
    updateCommands();

    // Answers arrive in onAnswer, which builds the department tree and the shift list.
    ask(QLatin1String(Uid::getdepartmentstream),
        [&] { return ClientThread && ClientThread->GetDepartmentStream(handle()); });
    ask(QLatin1String(Uid::getschedulelist),
        [&] { return ClientThread && ClientThread->GetScheduleList(handle()); });
}

TfrmScheduleUser::~TfrmScheduleUser() = default;

void TfrmScheduleUser::retranslateTexts()
{
    const QString no = ResStr(Rs::ScheduleColNo), id = QStringLiteral("ID");
    m_common->setHeaders({no, ResStr(Rs::ScheduleColEmployee), id});
    m_dept->setHeaders({no, ResStr(Rs::ScheduleColDeptEmployee), id});
    {
        // Blocks the combo's signals while it is cleared and refilled in the new language, keeping
        // the chosen index; -1 stays -1.
        const QSignalBlocker block(ui->cbQuickPeriod);
        const int current = ui->cbQuickPeriod->currentIndex();
        ui->cbQuickPeriod->clear();
        for (quint32 id : {Rs::SchedulePeriodToday, Rs::SchedulePeriodMonth, Rs::SchedulePeriodNextMonth,
                           Rs::SchedulePeriodFirstHalf, Rs::SchedulePeriodSecondHalf, Rs::SchedulePeriodYear})
            ui->cbQuickPeriod->addItem(ResStr(id));
        ui->cbQuickPeriod->setCurrentIndex(current);
    }
    // Rebuilt because the "not working" and "no shift created" captions are translated.
    buildShiftList();
    m_days->retranslate();
}

void TfrmScheduleUser::fillCommon()
{
    // Rows are numbered from 1 in list order and keep the list's index. The constructor relies on
    // this when it selects the row given by SimpleUserList()->indexOfId.
    CreateSimpleUserList(true);
    QList<THolderGridModel::Row> rows;
    if (const auto& list = SimpleUserList())
        for (qsizetype i = 0; i < list->count(); ++i)
            rows.append({int(i) + 1, list->at(i).text, qint64(list->at(i).id)});
    m_common->setRows(rows);
}

void TfrmScheduleUser::buildShiftList()
{
    // Entry 0 is always "not working" with id 0, followed by the shared shift list in its order.
    QList<TScheduleDayModel::Shift> shifts{{ResStr(Rs::ScheduleNotWorking), 0}};
    for (qsizetype i = 0; i < ScheduleList().size(); ++i)
        shifts.append({ScheduleList().at(i)->Name(), qint32(ScheduleList().at(i)->ID())});
    // With no shifts at all, a placeholder with id -1 is added and m_noShifts keeps Save and the
    // apply button disabled.
    m_noShifts = shifts.size() == 1;
    if (m_noShifts)
        shifts.append({ResStr(Rs::ScheduleNoShiftCreated), -1});
    m_days->setShifts(shifts);
    updateCommands();
}

void TfrmScheduleUser::buildTree()
{
    TDepartmentTree tree;
    FillDepartmentTree(DepartmentStream, &tree, false, nullptr);
    const QModelIndex current = ui->tvDepartments->currentIndex();
    // The current department id is remembered so that it can be found again in the rebuilt tree.
    const qint64 keep = current.isValid() ? current.data(TDepartmentTreeModel::IdRole).toLongLong() : -1;
    {
        // Blocked so the model reset does not run departmentChanged with no current item. The
        // reselection below is outside the blocker and does emit, reloading that department's
        // employees.
        const QSignalBlocker block(ui->tvDepartments->selectionModel());
        m_tree->setTree(tree, ResStr(Rs::DeptTop));
    }
    ui->tvDepartments->setEnabled(!tree.isEmpty());
    if (!tree.isEmpty())
        ui->tvDepartments->expandAll();
    if (keep >= 0)
        selectDepartment(keep);
}

bool TfrmScheduleUser::selectDepartment(qint64 id)
{
    // An id of -1, or one no longer in the tree, leaves the selection as it is and returns false.
    QStandardItem* item = id >= 0 ? m_tree->findDepartment(id) : nullptr;
    if (!item)
        return false;
    ui->tvDepartments->setCurrentIndex(item->index());
    return true;
}

void TfrmScheduleUser::departmentChanged()
{
    const QModelIndex index = ui->tvDepartments->currentIndex();
    // With no valid current department, the tab is emptied.
    const qint64 dep = index.isValid() ? index.data(TDepartmentTreeModel::IdRole).toLongLong() : -1;
    QList<THolderGridModel::Row> rows;
    if (dep >= 0)
        for (qsizetype i = 0; i < UserList().size(); ++i) {
            const TUser* u = UserList().at(i);
            // Lists enabled users of that department whose id fits in 32 bits, numbered 1, 2, 3 in
            // the order of the user list.
            if (u->Enabled() && qint64(u->ID_DEPARTMENT()) == dep && u->ID() <= 0xFFFFFFFFull)
                rows.append({int(rows.size()) + 1, u->FullName(), qint64(u->ID())});
        }
    m_dept->setRows(rows);
    // The first employee of the department is also selected in the first tab.
    if (selectRow(ui->kgDept, 0)) {
        // The matching row in the full list is selected with its signals blocked, so that change
        // alone starts no extra load.
        const QSignalBlocker block(ui->kgCommon->selectionModel());
        for (int r = 0; r < m_common->rows().size(); ++r)
            if (m_common->rows().at(r).id == rows.first().id)
                selectRow(ui->kgCommon, r);
    }
    // Called explicitly because an empty department selects no row and emits nothing, yet the grid
    // must still reload without a user.
    employeeChanged();
}

QTableView* TfrmScheduleUser::activeList() const
{
    // Tab 1 is the department tab; any other index uses the full list.
    return ui->pcUsers->currentIndex() == 1 ? ui->kgDept : ui->kgCommon;
}

quint32 TfrmScheduleUser::selectedUser() const
{
    const QTableView* list = activeList();
    const QModelIndex index = list->currentIndex();
    // 0 stands for no employee; startLoad then asks for nothing.
    if (!index.isValid())
        return 0;
    const auto* model = static_cast<const THolderGridModel*>(list->model());
    return quint32(model->idAt(index.row()));
}

bool TfrmScheduleUser::loading() const
{
    // True while a load is scheduled but not started, or asked but not answered; updateCommands
    // keeps Save disabled meanwhile.
    return m_loadTimer.isActive() || !m_loads.isEmpty();
}

void TfrmScheduleUser::employeeChanged()
{
    // Restarting the running timer drops the pending start, so three quick selections cause one
    // load.
    m_loadTimer.start(loadDelayMs);
    updateCommands();
}

void TfrmScheduleUser::periodEdited()
{
    if (m_settingDates)
        return;
    // A typed date that happens to match a quick range selects it in the combo; otherwise the
    // combo is cleared.
    ui->cbQuickPeriod->setCurrentIndex(QuickPeriodOf(ui->dtFrom->date(), ui->dtTo->date(), QDate::currentDate()));
    employeeChanged();
}

void TfrmScheduleUser::quickPeriodChosen(int choice)
{
    const auto r = QuickPeriodRange(choice, QDate::currentDate());
    // Ignores choices without a range, including -1.
    if (!r.first.isValid())
        return;
    m_settingDates = true;
    ui->dtFrom->setDate(r.first);
    ui->dtTo->setDate(r.second);
    m_settingDates = false;
    employeeChanged();
}

void TfrmScheduleUser::startLoad()
{
    const QDate from = ui->dtFrom->date(), to = ui->dtTo->date();
    const quint32 user = selectedUser();
    // A reversed period empties the grid and clears m_gridUser, which keeps Save disabled until
    // the dates are fixed.
    if (to < from) {
        m_gridUser = 0;
        m_days->setPeriod({}, {});
        updateCommands();
        return;
    }
    // The grid is tied to the user before asking, so onAnswer can tell whether an answer still
    // belongs to it.
    m_gridUser = user;
    m_days->setPeriod(from, to);
    if (user == 0) {
        updateCommands();
        return;
    }
    const TLoad load{user, from, to};
    // The load is queued only when ask reports the request as sent, so every queued entry expects
    // exactly one answer.
    if (ask(QLatin1String(Uid::get_day_schedule_user), [&] {
            return ClientThread
                   && ClientThread->GetUserDaySchedule(handle(), QString::number(user), from, to, false);
        }))
        m_loads.append(load);
    updateCommands();
}

void TfrmScheduleUser::showLoaded()
{
    for (qsizetype i = 0; i < DaySchedulesList().size(); ++i) {
        const TScheduleDayUser* rec = DaySchedulesList().at(i);
        // Records with user 0 apply to whoever the grid shows; records of other users are skipped.
        if (rec->ID_User() != 0 && rec->ID_User() != m_gridUser)
            continue;
        // Days outside the period shown are ignored.
        m_days->setShift(m_days->rowOf(ReadRules::ToQDate(rec->Date_())), rec->ID_Schedule());
    }
}

void TfrmScheduleUser::onAnswer(const QString& uid, int code)
{
    if (uid == QLatin1String(Uid::get_day_schedule_user) && !m_loads.isEmpty()) {
        // Answers are matched to loads in the order asked. For example, after loads for A then B,
        // A's answer finds B still queued and is dropped; B's answer is shown.
        const TLoad load = m_loads.takeFirst();
        // Only the last load is shown, and only while the grid is still its own.
        if (code == ResultCode::Ready && m_loads.isEmpty() && load.user == m_gridUser
            && load.from == m_days->from() && load.to == m_days->to())
            showLoaded();
    }
    // A time-out ends the oldest ask, which may have been another one: loads
    // no longer waited for are over.
    if (!waitingFor(QLatin1String(Uid::get_day_schedule_user)))
        m_loads.clear();
    // A failure of any ask is reported. Successful department and shift-list answers rebuild their
    // views; a successful day load was handled above.
    if (code != ResultCode::Ready) {
        showFailure(code);
    } else if (uid == QLatin1String(Uid::getdepartmentstream)) {
        buildTree();
    } else if (uid == QLatin1String(Uid::getschedulelist)) {
        buildShiftList();
    }
    updateCommands();
}

void TfrmScheduleUser::onNotice(const QString& name, int code)
{
    // Another window's shift list (sent to every window) is the newer one.
    if (code == ResultCode::Ready && name.startsWith(QLatin1String(Uid::getschedulelist)))
        buildShiftList();
}

void TfrmScheduleUser::updateCommands()
{
    // Save needs a finished load for a real employee, no outstanding ask, at least one day and at
    // least one shift.
    const bool ready = !loading() && !waiting() && m_gridUser != 0 && m_days->rowCount() > 0;
    m_acSave->setEnabled(ready && !m_noShifts);
    const bool rows = m_days->rowCount() > 0 && !waiting();
    m_acWorkdays->setEnabled(rows);
    m_acWeekday->setEnabled(rows);
    m_acEveryDay->setEnabled(rows);
    ui->btnApply->setEnabled(!m_noShifts && !waiting());
}

void TfrmScheduleUser::showApplyMenu()
{
    const QModelIndex current = ui->ngSchedule->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // Without a current day, the weekday caption keeps the masculine word and an empty weekday
    // name.
    m_acWeekday->setText(row >= 0 ? weekdayEntryText(m_days->days().at(row).date)
                                  : ResStr(Rs::ScheduleForEvery).arg(ResStr(Rs::ScheduleEveryMasculine), QString()));
    // Copy commands need a current day; Save keeps the state updateCommands gave it.
    const bool day = row >= 0 && !waiting();
    m_acWorkdays->setEnabled(day);
    m_acWeekday->setEnabled(day);
    m_acEveryDay->setEnabled(day);
    m_applyMenu->popup(ui->btnApply->mapToGlobal(QPoint(0, ui->btnApply->height())));
}

void TfrmScheduleUser::acSaveExecute()
{
    // Returns when Save is disabled, so a stale grid is never sent.
    if (!m_acSave->isEnabled())
        return;
    QList<quint32> users;
    // On the department tab, the grid is sent for every listed employee, not just the one it was
    // loaded for. For example, 3 employees and a 30-day period make 90 entries; the full-list tab
    // sends only m_gridUser.
    if (ui->pcUsers->currentIndex() == 1) {
        for (const THolderGridModel::Row& r : m_dept->rows())
            users.append(quint32(r.id));
    } else {
        users.append(m_gridUser);
    }
    QList<TReqDayScheduleEntry> list;
    for (quint32 user : users)
        for (const TScheduleDayModel::Day& d : m_days->days())
            list.append({user, d.date, d.shiftId});
    if (ClientThread)
        ClientThread->setLogFunction(kAuditUsersShifts);
    // The period is taken from the grid, not from the date edits, which may already show a period
    // not yet loaded.
    const QDate from = m_days->from(), to = m_days->to();
    ask(QLatin1String(Uid::set_day_schedule_user),
        [&] { return ClientThread && ClientThread->SetUserDaySchedule(handle(), from, to, list); });
    updateCommands();
}

void TfrmScheduleUser::acWorkdaysExecute()
{
    const QModelIndex current = ui->ngSchedule->currentIndex();
    // Passes the current row with a predicate choosing Monday to Friday (dayOfWeek 1 to 5).
    if (current.isValid())
        m_days->copyShift(current.row(), [](const QDate& d) { return d.dayOfWeek() <= 5; });
}

void TfrmScheduleUser::acWeekdayExecute()
{
    const QModelIndex current = ui->ngSchedule->currentIndex();
    if (!current.isValid())
        return;
    // The predicate keeps days with the current row's weekday, for example every Tuesday of the
    // period.
    const int dow = m_days->days().at(current.row()).date.dayOfWeek();
    m_days->copyShift(current.row(), [dow](const QDate& d) { return d.dayOfWeek() == dow; });
}

void TfrmScheduleUser::acEveryDayExecute()
{
    const QModelIndex current = ui->ngSchedule->currentIndex();
    // The predicate accepts every day of the period.
    if (current.isValid())
        m_days->copyShift(current.row(), [](const QDate&) { return true; });
}

void TfrmScheduleUser::search(const QString& text)
{
    QTableView* list = activeList();
    auto* model = static_cast<THolderGridModel*>(list->model());
    // Empty text does nothing, and a name that is not found gives -1, which selectRow ignores, so
    // the selection stays put.
    if (!text.isEmpty())
        selectRow(list, model->findName(text));
}

bool TfrmScheduleUser::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TWindowBase<QDialog>::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (watched == ui->eSearch) {
        // Return, Enter and the up and down arrows hand focus to the active list and clear the
        // search text; the key is consumed.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Up
            || key->key() == Qt::Key_Down) {
            activeList()->setFocus();
            ui->eSearch->clear();
            return true;
        }
    } else if (watched == ui->ngSchedule && key->modifiers() == Qt::NoModifier) {
        // A letter picks the next shift that begins with it.
        const QModelIndex current = ui->ngSchedule->currentIndex();
        const QString text = key->text();
        if (current.isValid() && current.column() == TScheduleDayModel::ColShift && text.size() == 1
            && text.at(0).isLetterOrNumber() && ui->ngSchedule->isEnabled()) {
            // Cycles from the cell's shift index to the next shift starting with that letter or
            // digit.
            const int next = m_days->nextShiftByLetter(current.data(TScheduleDayModel::ShiftIndexRole).toInt(),
                                                       text.at(0));
            if (next >= 0)
                m_days->setData(current, next, TScheduleDayModel::ShiftIndexRole);
            // The key is consumed even when no shift matches, so the view does not act on it
            // itself.
            return true;
        }
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}
