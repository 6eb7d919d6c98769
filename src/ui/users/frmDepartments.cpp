/*
 * Runs the departments window: a department tree shown through a filter model, and two grids for
 * the current department. In holder mode they hold the enabled holders without a department and
 * those of the selected one; in shift mode they hold the schedules not linked and linked to it.
 * Every change goes to the server through ask() with a request UID, and onAnswer reacts per UID,
 * rebuilding the tree when the department stream arrives and asking for it again after each
 * department change. A holder move shows only after a later broadcast notice starts a short
 * single-shot refresh. Drops on the tree and grids use the same move and tree-change paths and are
 * off in shift mode.
 */
#include "ui/users/frmDepartments.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/Department.h"
#include "model/Schedule.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "ui/controllers/frmAccessTemplateList.h"
#include "ui/users/DepartmentTreeModel.h"
#include "ui/users/HolderGridModel.h"
#include "ui_frmDepartments.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QTime>

namespace {
// Grid tags given to the holder models and reported as drop sources: kLeft is the free grid,
// kRight the assigned one.
constexpr int kLeft = 1;
constexpr int kRight = 2;
// Delay before the grids are refilled after a holder move's broadcast.
constexpr int kRefreshMs = 500;
// At most this many holder names are listed in the delete question; the rest are only counted.
constexpr int kDeleteListMax = 30;
// Audit code set on the client thread just before a new department is sent.
constexpr qint32 kAuditDepartmentEntry = 23;

// Every loaded department as ID, name, cost centre and type, sent along with each tree change and
// each delete.
QList<TReqDepartmentInfo> knownDepartments()
{
    QList<TReqDepartmentInfo> out;
    for (const auto& d : DepartmentList())
        out << TReqDepartmentInfo{d->ID(), d->Dept_name(), d->Cost_Center(), d->_Type()};
    return out;
}
} // namespace

// Replaceable chooser for the template button. The default opens the access template list in
// choose mode and yields an ID only when the list can open, is accepted and its selection is above
// 0.
std::function<std::optional<qint64>(QWidget*)>& TfrmDepartments::templateChooser()
{
    static std::function<std::optional<qint64>(QWidget*)> chooser = [](QWidget* parent) -> std::optional<qint64> {
        TfrmAccessTemplateList list(parent, true);
        if (!list.canOpen() || list.exec() != QDialog::Accepted || list.selectedId() <= 0)
            return std::nullopt;
        return list.selectedId();
    };
    return chooser;
}

// Replaceable time source for newDepartmentId(); the default is the current local time.
std::function<QTime()>& TfrmDepartments::idClock()
{
    static std::function<QTime()> clock = [] { return QTime::currentTime(); };
    return clock;
}

TfrmDepartments::TfrmDepartments(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightSettingsMenu), ui(std::make_unique<Ui::TfrmDepartments>()),
      m_tree(new TDepartmentTreeModel(this)), m_filter(new TDepartmentFilterModel(this)),
      m_free(new THolderGridModel(kLeft, this)), m_assigned(new THolderGridModel(kRight, this))
{
    ui->setupUi(this);
    // The tree view shows the filter model, so its indexes are mapped to and from the tree model,
    // as in selectDepartment.
    m_filter->setSourceModel(m_tree);
    ui->tvDepartments->setModel(m_filter);
    ui->ngFree->setModel(m_free);
    ui->ngAssigned->setModel(m_assigned);
    for (QTableView* grid : {ui->ngFree, ui->ngAssigned}) {
        // The ID column stays in the model while hidden; selectedIds reads the IDs through idAt.
        grid->setColumnHidden(THolderGridModel::ColId, true);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->setWordWrap(false);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->horizontalHeader()->setSectionResizeMode(THolderGridModel::ColNo, QHeaderView::ResizeToContents);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    // The shift-only controls start hidden; setMode shows them in shift mode.
    ui->btnReschedule->hide();
    ui->seDays->hide();
    ui->lDays->hide();

    // The commands keep their shortcuts while their buttons are hidden (shift mode).
    auto action = [this](const QKeySequence& key, void (TfrmDepartments::*run)()) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    m_acAdd = action(QKeySequence(Qt::Key_Insert), &TfrmDepartments::acAddExecute);
    m_acEdit = action(QKeySequence(Qt::Key_F2), &TfrmDepartments::acEditExecute);
    m_acDelete = action(QKeySequence(Qt::CTRL | Qt::Key_Delete), &TfrmDepartments::acDeleteExecute);
    m_acAssign = action(QKeySequence(Qt::CTRL | Qt::Key_Down), &TfrmDepartments::acAssignExecute);
    m_acUnassign = action(QKeySequence(Qt::CTRL | Qt::Key_Up), &TfrmDepartments::acUnassignExecute);
    connect(ui->btnAdd, &QPushButton::clicked, m_acAdd, &QAction::trigger);
    connect(ui->btnEdit, &QPushButton::clicked, m_acEdit, &QAction::trigger);
    connect(ui->btnDelete, &QPushButton::clicked, m_acDelete, &QAction::trigger);
    connect(ui->btnAssign, &QPushButton::clicked, m_acAssign, &QAction::trigger);
    connect(ui->btnUnassign, &QPushButton::clicked, m_acUnassign, &QAction::trigger);
    connect(ui->btnTemplate, &QPushButton::clicked, this, &TfrmDepartments::btnTemplateClick);
    connect(ui->btnReschedule, &QPushButton::clicked, this, &TfrmDepartments::btnRescheduleClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Boxes and mode buttons act on the operator's clicks only; setting them
    // from code changes nothing else.
    connect(ui->rbUsers, &QRadioButton::clicked, this, [this] { setMode(false); });
    connect(ui->rbShifts, &QRadioButton::clicked, this, [this] { setMode(true); });
    // Sorting is a filter-model setting; showSelection then refreshes the assign states and the
    // right grid.
    connect(ui->cbSort, &QCheckBox::clicked, this, [this](bool on) {
        m_filter->setSorted(on);
        showSelection();
    });
    connect(ui->eFilter, &QLineEdit::textEdited, this, &TfrmDepartments::filterChanged);
    connect(ui->eSearch, &QLineEdit::textEdited, this, &TfrmDepartments::search);

    // The current index, not the selection, drives m_current.
    connect(ui->tvDepartments->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmDepartments::selectionChanged);
    // A double-click moves the grid's selected rows in holder mode only.
    connect(ui->ngFree, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_shiftMode)
            acAssignExecute();
    });
    connect(ui->ngAssigned, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_shiftMode)
            acUnassignExecute();
    });
    connect(m_tree, &TDepartmentTreeModel::departmentDropped, this, &TfrmDepartments::dropDepartment);
    connect(m_tree, &TDepartmentTreeModel::rowsDropped, this, &TfrmDepartments::dropRowsOnDepartment);
    connect(m_free, &THolderGridModel::rowsDropped, this,
            [this](int source, const QList<qint64>& ids) { dropRowsOnGrid(kLeft, source, ids); });
    connect(m_assigned, &THolderGridModel::rowsDropped, this,
            [this](int source, const QList<qint64>& ids) { dropRowsOnGrid(kRight, source, ids); });

    // Single-shot, so a start while it is running restarts the 500 ms wait and quick moves end in
    // one refill.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        fillLeft();
        showSelection();
    });

    setBusyWidgets({ui->tvDepartments, ui->ngFree, ui->ngAssigned, ui->btnAdd, ui->btnEdit, ui->btnDelete,
                    ui->btnAssign, ui->btnUnassign, ui->btnTemplate, ui->btnReschedule});
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmDepartments::retranslateTexts);
    retranslateTexts();
}

TfrmDepartments::~TfrmDepartments() = default;

void TfrmDepartments::retranslateTexts()
{
    const QString no = ResStr(Rs::DeptColNo), id = ResStr(Rs::DeptColId);
    // Grid headers and assign texts depend on the mode, which is why setMode calls this too.
    if (m_shiftMode) {
        m_free->setHeaders({no, ResStr(Rs::DeptFreeShifts), id});
        m_assigned->setHeaders({no, ResStr(Rs::DeptAssignedShifts), id});
        ui->btnAssign->setText(ResStr(Rs::DeptAddShift));
        ui->btnUnassign->setText(ResStr(Rs::DeptRemoveShift));
    } else {
        m_free->setHeaders({no, ResStr(Rs::DeptFreeUsers), id});
        m_assigned->setHeaders({no, ResStr(Rs::DeptAssignedUsers), id});
        ui->btnAssign->setText(ResStr(Rs::DeptAssign));
        ui->btnUnassign->setText(ResStr(Rs::DeptUnassign));
    }
}

void TfrmDepartments::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // The mode is applied on the first show only, from m_startInShifts.
    if (m_firstShow) {
        m_firstShow = false;
        setMode(m_startInShifts);
    }
}

void TfrmDepartments::setMode(bool shifts)
{
    m_shiftMode = shifts;
    {
        // The radio buttons are set without emitting signals.
        const QSignalBlocker a(ui->rbUsers), b(ui->rbShifts);
        ui->rbUsers->setChecked(!shifts);
        ui->rbShifts->setChecked(shifts);
    }
    retranslateTexts();
    // Each mode change asks for the department stream again, so the tree is rebuilt from the
    // server's answer.
    requestStream();
    ui->btnAdd->setVisible(!shifts);
    ui->btnEdit->setVisible(!shifts);
    ui->btnDelete->setVisible(!shifts);
    ui->btnReschedule->setVisible(shifts);
    ui->seDays->setVisible(shifts);
    ui->lDays->setVisible(shifts);
    // Dragging moves nothing in shift mode.
    m_tree->setDropsEnabled(!shifts);
    m_free->setDropsEnabled(!shifts);
    m_assigned->setDropsEnabled(!shifts);
    // Shift grids are emptied until the schedule lists answer; holder grids fill at once from the
    // loaded user list.
    if (shifts) {
        m_free->setRows({});
        m_assigned->setRows({});
        requestScheduleList();
    } else {
        fillLeft();
        showSelection();
    }
}

void TfrmDepartments::requestStream()
{
    ask(QLatin1String(Uid::getdepartmentstream),
        [&] { return ClientThread && ClientThread->GetDepartmentStream(handle()); });
}

void TfrmDepartments::requestScheduleList()
{
    // The schedule list is asked for only when none is loaded; the department-to-schedule links
    // are asked for every time.
    if (ScheduleList().size() == 0)
        ask(QLatin1String(Uid::getschedulelist), [&] { return ClientThread && ClientThread->GetScheduleList(handle()); });
    ask(QLatin1String(Uid::department_schedule_list),
        [&] { return ClientThread && ClientThread->GetDepartmentScheduleList(handle()); });
}

void TfrmDepartments::onAnswer(const QString& uid, int code)
{
    // Any code but Ready closes the progress notice and shows the failure; of the failed requests,
    // only a department change asks for the tree again.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        // A change that failed or timed out: show what the server keeps.
        if (uid == QLatin1String(Uid::department_change))
            requestStream();
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        buildTree();
    } else if (uid == QLatin1String(Uid::department_change)) {
        requestStream();
    } else if (uid == QLatin1String(Uid::department_user_change)) {
        // A holder move's answer only sets the mark; the grids refresh on the next broadcast
        // notice, in onNotice.
        m_userChangePending = true;
    } else if (uid == QLatin1String(Uid::department_schedule_list) || uid == QLatin1String(Uid::getschedulelist)) {
        if (m_shiftMode)
            showSelection();
    } else if (uid == QLatin1String(Uid::department_schedule_move)) {
        // After a shift move the links are asked for again, and their answer refills the shift
        // grids.
        ask(QLatin1String(Uid::department_schedule_list),
            [&] { return ClientThread && ClientThread->GetDepartmentScheduleList(handle()); });
    } else if (uid == QLatin1String(Uid::template_access_set)) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::GroupSaved), MessageBox::Kind::Information);
    }
}

void TfrmDepartments::onNotice(const QString& name, int code)
{
    // Every pushed event arrives here (card reads too): only a holder move of
    // this window waits for one. The shifts are read again after each shift
    // move's answer instead, so a busy installation does not make this window
    // ask for them at every card read.
    if (code != ResultCode::Ready || !name.startsWith(QLatin1String(Uid::uid_broadcast)))
        return;
    // In shift mode the pending mark stays set until the window is back in holder mode and another
    // broadcast comes.
    if (!m_shiftMode && m_userChangePending) {
        m_userChangePending = false;
        m_refresh.start();
    }
}

// --- The tree ------------------------------------------------------------------------

void TfrmDepartments::buildTree()
{
    TDepartmentTree tree;
    QString error;
    FillDepartmentTree(DepartmentStream, &tree, false, &error);
    // The current ID is kept across the rebuild and selected again; if it no longer exists, the
    // first row becomes current.
    const qint64 keep = m_current;
    {
        // Blocked so that swapping the model's tree cannot change m_current through currentChanged
        // before it is restored.
        const QSignalBlocker block(ui->tvDepartments->selectionModel());
        m_tree->setTree(tree, ResStr(Rs::DeptTop));
    }
    ui->tvDepartments->expandAll();
    if (!selectDepartment(keep)) {
        const QModelIndex first = m_filter->index(0, 0);
        ui->tvDepartments->setCurrentIndex(first);
        // An empty tree gives no current-change signal, so m_current is reset and the grids
        // refreshed by hand.
        if (!first.isValid()) {
            m_current = -1;
            showSelection();
        }
    }
    ui->tvDepartments->scrollTo(ui->tvDepartments->currentIndex());
}

bool TfrmDepartments::selectDepartment(qint64 id)
{
    // A negative ID, an unknown one or one hidden by the filter gives false.
    QStandardItem* item = id >= 0 ? m_tree->findDepartment(id) : nullptr;
    const QModelIndex index = item ? m_filter->mapFromSource(item->index()) : QModelIndex();
    if (!index.isValid())
        return false;
    // Already current: setCurrentIndex would emit nothing, so selectionChanged is called directly
    // to refresh the grids.
    if (ui->tvDepartments->currentIndex() == index) {
        selectionChanged();
        return true;
    }
    ui->tvDepartments->setCurrentIndex(index);
    return true;
}

void TfrmDepartments::filterChanged()
{
    m_filter->setNameFilter(ui->eFilter->text());
    ui->tvDepartments->expandAll();
    // If the filter hides the current department, the first visible row becomes current.
    if (!selectDepartment(m_current))
        ui->tvDepartments->setCurrentIndex(m_filter->index(0, 0));
}

bool TfrmDepartments::isTopNode(qint64 id) const
{
    const QStandardItem* item = m_tree->findDepartment(id);
    // A top node is a root row of the tree model; holders and shifts are never assigned to it.
    return item && !item->parent();
}

void TfrmDepartments::selectionChanged()
{
    const QModelIndex index = ui->tvDepartments->currentIndex();
    // With no current row, m_current becomes -1.
    m_current = index.isValid() ? index.data(TDepartmentTreeModel::IdRole).toLongLong() : -1;
    showSelection();
}

void TfrmDepartments::showSelection()
{
    // Assigning needs a current department that is not a top node.
    const bool department = m_current >= 0 && !isTopNode(m_current);
    m_acAssign->setEnabled(department);
    m_acUnassign->setEnabled(department);
    ui->btnAssign->setEnabled(department && !busy());
    ui->btnUnassign->setEnabled(department && !busy());
    if (m_shiftMode) {
        fillShifts();
        return;
    }
    QList<THolderGridModel::Row> rows;
    // The right grid lists enabled holders of the current department, numbered from 1 in user-list
    // order.
    if (department) {
        for (const auto& u : UserList())
            if (u->Enabled() && qint64(u->ID_DEPARTMENT()) == m_current)
                rows << THolderGridModel::Row{int(rows.size()) + 1, u->FullName(), qint64(u->ID())};
    }
    m_assigned->setRows(rows);
}

void TfrmDepartments::fillLeft()
{
    if (m_shiftMode) {
        fillShifts();
        return;
    }
    QList<THolderGridModel::Row> rows;
    // Department 0 counts as no department, so these holders go to the left grid.
    for (const auto& u : UserList())
        if (u->Enabled() && u->ID_DEPARTMENT() == 0)
            rows << THolderGridModel::Row{int(rows.size()) + 1, u->FullName(), qint64(u->ID())};
    m_free->setRows(rows);
}

void TfrmDepartments::fillShifts()
{
    QList<THolderGridModel::Row> left, right;
    QSet<quint32> allowed;
    // A schedule goes right when a link pairs it with the current department; with none current,
    // every schedule goes left.
    if (m_current >= 0)
        for (const auto& ds : DepartmentScheduleList())
            if (qint64(ds->ID_Department()) == m_current)
                allowed.insert(ds->ID_Schedule());
    // Numbering follows the schedule list across both grids, so each grid can have gaps: with
    // three schedules and the second linked, the left grid shows 1 and 3 and the right grid shows
    // 2.
    int no = 0;
    for (const auto& s : ScheduleList()) {
        const THolderGridModel::Row row{++no, s->Name(), qint64(s->ID())};
        (allowed.contains(s->ID()) ? right : left) << row;
    }
    m_free->setRows(left);
    m_assigned->setRows(right);
}

void TfrmDepartments::search(const QString& text)
{
    // Each grid is searched on its own and selects and scrolls to the row findName returns; a
    // negative row leaves that grid as it is.
    const QString t = text.trimmed();
    for (QTableView* grid : {ui->ngFree, ui->ngAssigned}) {
        const auto* model = static_cast<THolderGridModel*>(grid->model());
        const int row = model->findName(t);
        if (row < 0)
            continue;
        grid->selectRow(row);
        grid->scrollTo(model->index(row, THolderGridModel::ColName));
    }
}

QList<qint64> TfrmDepartments::selectedIds(int grid) const
{
    QTableView* view = grid == kLeft ? ui->ngFree : ui->ngAssigned;
    const auto* model = static_cast<THolderGridModel*>(view->model());
    QList<int> rows;
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        rows << i.row();
    // Rows are sorted so the IDs follow grid order, not the order they were selected in.
    std::sort(rows.begin(), rows.end());
    QList<qint64> out;
    for (int r : rows)
        out << model->idAt(r);
    return out;
}

// --- Department commands ----------------------------------------------------------------

qint64 TfrmDepartments::newDepartmentId() const
{
    // The time of day as hhmmsszzz, moved on past any ID already in use.
    qint64 id = idClock()().toString(QStringLiteral("HHmmsszzz")).toLongLong();
    // Example: 14:05:09.123 gives 140509123; if the tree or the department list already has it,
    // 140509124 is tried, and so on.
    auto used = [this](qint64 v) {
        if (m_tree->containsDepartment(v))
            return true;
        for (const auto& d : DepartmentList())
            if (qint64(d->ID()) == v)
                return true;
        return false;
    };
    while (used(id))
        ++id;
    return id;
}

bool TfrmDepartments::sendTree(const QList<TReqDepartmentNode>& nodes)
{
    // The whole node list is sent each time, with the known departments.
    return ask(QLatin1String(Uid::department_change), [&] {
        return ClientThread && ClientThread->DepartmentChange(handle(), nodes, knownDepartments());
    });
}

void TfrmDepartments::acAddExecute()
{
    // Needs a current department, which may be a top node; it becomes the new department's parent.
    if (busy() || m_current < 0)
        return;
    const qint64 parent = m_current;
    QString name;
    for (;;) {
        const auto typed = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::DeptNamePrompt));
        if (!typed)
            return;
        name = typed->trimmed();
        if (name.isEmpty())
            return;
        // Names clash case-insensitively with any name in the tree; after a clash a true answer to
        // the question asks again and a false one gives up.
        if (!m_tree->names().contains(name, Qt::CaseInsensitive))
            break;
        if (!MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::DeptNameExists), MessageBox::Kind::Question))
            return;
    }
    // The audit code is set only for adding, right before the change is sent.
    if (ClientThread)
        ClientThread->setLogFunction(kAuditDepartmentEntry);
    sendTree(DepartmentNodes::withChild(m_tree->nodes(), parent, name, newDepartmentId()));
}

void TfrmDepartments::acEditExecute()
{
    if (busy() || m_current < 0)
        return;
    const qint64 id = m_current;
    const QStandardItem* item = m_tree->findDepartment(id);
    if (!item)
        return;
    const QString old = item->text();
    QString name;
    for (;;) {
        const auto typed = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::DeptNamePrompt), old);
        if (!typed)
            return;
        name = typed->trimmed();
        if (name.isEmpty())
            return;
        // Exact comparison, the department's own name included.
        if (!m_tree->names().contains(name, Qt::CaseSensitive))
            break;
        if (!MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::DeptNameExists), MessageBox::Kind::Question))
            return;
    }
    sendTree(DepartmentNodes::renamed(m_tree->nodes(), id, name));
}

void TfrmDepartments::acDeleteExecute()
{
    if (busy() || m_current < 0)
        return;
    const qint64 id = m_current;
    const QStandardItem* item = m_tree->findDepartment(id);
    if (!item)
        return;
    // The question names every holder of the whole branch: they all move to
    // the main department.
    const QList<qint64> branch = m_tree->subtreeOf(id);
    // Every holder in the branch is listed, except that holders with department 0 are left out
    // when a top node is deleted.
    const QSet<qint64> inBranch(branch.begin(), branch.end());
    QStringList holders;
    for (const auto& u : UserList())
        if (inBranch.contains(qint64(u->ID_DEPARTMENT())) && !(isTopNode(id) && u->ID_DEPARTMENT() == 0))
            holders << u->FullName();
    QString text = ResStr(Rs::DeptDeleteAsk).arg(item->text());
    if (!holders.isEmpty()) {
        text += QStringLiteral("\n\n") + ResStr(Rs::DeptDeleteHolders).arg(holders.size());
        // With 35 holders, the count 35 is shown, then 30 names, then the remaining 5 as a count.
        for (qsizetype i = 0; i < holders.size() && i < kDeleteListMax; ++i)
            text += QStringLiteral("\n") + holders[i];
        if (holders.size() > kDeleteListMax)
            text += QStringLiteral("\n") + ResStr(Rs::DeptDeleteMore).arg(holders.size() - kDeleteListMax);
    }
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), text, MessageBox::Kind::Question))
        return;
    // The server is told the department and its direct children.
    QStringList removed{QString::number(id)};
    for (qint64 child : m_tree->childrenOf(id))
        removed << QString::number(child);
    const QList<TReqDepartmentNode> nodes = DepartmentNodes::without(m_tree->nodes(), id, ResStr(Rs::DeptTop));
    // A top node is sent as 0 in place of its own ID.
    const qint64 sentId = isTopNode(id) ? 0 : id;
    ask(QLatin1String(Uid::department_change), [&] {
        return ClientThread && ClientThread->DepartmentDelete(handle(), nodes, knownDepartments(), QString(),
                                                              removed.join(QLatin1Char(',')), sentId);
    });
}

void TfrmDepartments::dropDepartment(qint64 id, qint64 target)
{
    if (busy() || m_shiftMode || id == target)
        return;
    const QList<TReqDepartmentNode> nodes = DepartmentNodes::moved(m_tree->nodes(), id, target);
    if (nodes.isEmpty())
        return; // onto its own subtree, or unknown
    sendTree(nodes);
}

// --- Card holders and shifts ---------------------------------------------------------------

void TfrmDepartments::moveUsers(const QList<qint64>& users, qint64 department, bool add)
{
    // One request per holder; each answer only sets the pending-refresh mark.
    for (qint64 user : users)
        ask(QLatin1String(Uid::department_user_change), [&] {
            return ClientThread && ClientThread->DepartmentUserMove(handle(), department, user, add);
        });
}

void TfrmDepartments::moveShifts(const QList<qint64>& shifts, qint64 department, bool add)
{
    for (qint64 shift : shifts)
        ask(QLatin1String(Uid::department_schedule_move), [&] {
            return ClientThread && ClientThread->DepartmentScheduleMove(handle(), department, shift, add);
        });
}

void TfrmDepartments::acAssignExecute()
{
    if (busy() || m_current < 0 || isTopNode(m_current))
        return;
    // The left grid's selection joins the current department; in shift mode the schedules are
    // linked to it instead.
    const QList<qint64> ids = selectedIds(kLeft);
    if (m_shiftMode)
        moveShifts(ids, m_current, true);
    else
        moveUsers(ids, m_current, true);
}

void TfrmDepartments::acUnassignExecute()
{
    if (busy() || m_current < 0 || isTopNode(m_current))
        return;
    // The right grid's selection leaves the current department, or in shift mode its schedules are
    // unlinked.
    const QList<qint64> ids = selectedIds(kRight);
    if (m_shiftMode)
        moveShifts(ids, m_current, false);
    else
        moveUsers(ids, m_current, false);
}

void TfrmDepartments::dropRowsOnDepartment(int source, const QList<qint64>& ids, qint64 target)
{
    Q_UNUSED(source);
    // Rows dropped on a tree row join that department, whichever grid they came from; shift mode
    // and top nodes refuse the drop.
    if (busy() || m_shiftMode || target < 0 || isTopNode(target))
        return;
    moveUsers(ids, target, true);
}

void TfrmDepartments::dropRowsOnGrid(int grid, int source, const QList<qint64>& ids)
{
    // Dropping onto the right grid assigns rows to the current department and onto the left grid
    // unassigns them; a drop onto the grid it came from does nothing.
    if (busy() || m_shiftMode || grid == source || m_current < 0 || isTopNode(m_current))
        return;
    moveUsers(ids, m_current, grid == kRight);
}

// --- Access template and shift recomputation ------------------------------------------------

void TfrmDepartments::btnTemplateClick()
{
    if (busy() || m_current < 0)
        return;
    const qint64 department = m_current;
    const std::optional<qint64> chosen = templateChooser()(this);
    if (!chosen)
        return;
    // The department's ID, plus its direct children's IDs when cbTemplateSub is checked, joined by
    // comma and space, e.g. "12, 15, 18".
    QStringList list{QString::number(department)};
    if (ui->cbTemplateSub->isChecked())
        for (qint64 child : m_tree->childrenOf(department))
            list << QString::number(child);
    const QString deptUser = list.join(QLatin1String(", "));
    const qint64 id = *chosen;
    ask(QLatin1String(Uid::template_access_set),
        [&] { return ClientThread && ClientThread->TemplateAccessSet(0, id, deptUser, handle()); });
}

void TfrmDepartments::btnRescheduleClick()
{
    if (busy())
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::DeptRescheduleAsk), MessageBox::Kind::Question))
        return;
    // The days value is read only after the operator confirms.
    const int days = ui->seDays->value();
    ask(QLatin1String(Uid::reschedule), [&] { return ClientThread && ClientThread->Reschedule(handle(), days); });
}
