/*
 * A dialog for keeping job positions and moving card holders between them. The positions come from
 * PositionList(), shown through TPositionListModel. Holders come from UserList() and fill two
 * THolderGridModel grids: enabled holders with no position on the left, holders of the current
 * position on the right. Every command and drop becomes an ask() request. onAnswer re-reads the
 * list after position changes. After a holder move it waits for a broadcast notice and the refresh
 * timer before re-reading. The refresh calls fillLeft and rebuildList, and rebuildList reselects
 * the current position and refills the right grid.
 */
#include "ui/users/frmJobPositions.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "ui/users/HolderGridModel.h"
#include "ui_frmJobPositions.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAbstractListModel>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMimeData>
#include <functional>

namespace {
// Grid tags. They are given to the two THolderGridModel instances and compared with the drag
// source in dropRowsOnGrid, so rows dropped back onto their own grid are ignored.
constexpr int kLeft = 1;
constexpr int kRight = 2;
// Delay between a broadcast notice and re-reading the list. QTimer::start on a running single-shot
// timer restarts it, so the list is read 500 ms after the last notice that started it.
constexpr int kRefreshMs = 500;
// A dragged position travels under this format as its ID in decimal text, for example "42" for ID
// 42.
constexpr const char* kPositionMime = "application/x-quorvel-position";
// The role under which data() returns a row's position ID; selectionChanged reads m_current
// through it.
constexpr int kIdRole = Qt::UserRole + 1;
} // namespace

// The positions the filter lets through, in the server's order. A position
// dragged onto another, or grid rows dropped onto a position, are reported.
class TPositionListModel : public QAbstractListModel {
public:
    struct Item {
        qint64 id;
        QString name;
    };
    // Called for a position dropped on another. When either callback is empty, the drop is still
    // accepted but nothing is sent.
    std::function<void(qint64 id, qint64 target)> onPositionDropped;
    std::function<void(const QList<qint64>& users, qint64 target)> onRowsDropped;
    // While false, canDropMimeData refuses every drop, and dropMimeData refuses them too because
    // it repeats that check.
    bool dropsEnabled = true;

    using QAbstractListModel::QAbstractListModel;

    // A full reset drops the view's current index; rebuildList blocks the selection model's
    // signals around this call for that reason.
    void setItems(QList<Item> items)
    {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }
    // Linear search returning the first row with this ID, or -1 when the filter hides it or it
    // does not exist.
    int rowOf(qint64 id) const
    {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i].id == id)
                return int(i);
        return -1;
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: any valid parent has no children.
        return parent.isValid() ? 0 : int(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the end answer with an empty QVariant rather than indexing m_items.
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_items[index.row()].name;
        if (role == kIdRole)
            return m_items[index.row()].id;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractListModel::flags(index);
        // Only real items can be dragged or dropped on; the root keeps the default flags.
        return index.isValid() ? f | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : f;
    }
    QStringList mimeTypes() const override
    {
        return {QLatin1String(kPositionMime), QLatin1String(THolderGridModel::RowsMime)};
    }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // Only the first selected index is packed, so a drag always carries exactly one position
        // ID.
        if (indexes.isEmpty() || !indexes.first().isValid())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(QLatin1String(kPositionMime), QByteArray::number(m_items[indexes.first().row()].id));
        return data;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    // Drops are accepted only onto an item (a valid parent). A drop between rows has no parent and
    // is refused, so reordering always names a target position.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const override
    {
        return dropsEnabled && data && parent.isValid() &&
               (data->hasFormat(QLatin1String(kPositionMime)) || data->hasFormat(QLatin1String(THolderGridModel::RowsMime)));
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override
    {
        // The check is repeated because a drop can reach dropMimeData without a prior
        // canDropMimeData call.
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        const qint64 target = m_items[parent.row()].id;
        // The position format is tested first, so data carrying both formats is handled as a
        // reorder.
        if (data->hasFormat(QLatin1String(kPositionMime))) {
            if (onPositionDropped)
                onPositionDropped(data->data(QLatin1String(kPositionMime)).toLongLong(), target);
            return true;
        }
        // decodeRows also yields the source grid, but it is not passed on; holders dropped on a
        // position move there whichever grid they came from.
        int source = 0;
        QList<qint64> ids;
        if (!THolderGridModel::decodeRows(data, source, ids))
            return false;
        if (onRowsDropped)
            onRowsDropped(ids, target);
        return true;
    }

private:
    QList<Item> m_items;
};

TfrmJobPositions::TfrmJobPositions(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightSettingsMenu), ui(std::make_unique<Ui::TfrmJobPositions>()),
      m_positions(new TPositionListModel(this)), m_free(new THolderGridModel(kLeft, this)),
      m_assigned(new THolderGridModel(kRight, this))
{
    // Each grid hides its ID column, has no row header and one-line rows a few pixels taller than
    // the font, sizes its number column to content and stretches the last column.
    ui->setupUi(this);
    ui->lvPositions->setModel(m_positions);
    ui->ngFree->setModel(m_free);
    ui->ngAssigned->setModel(m_assigned);
    for (QTableView* grid : {ui->ngFree, ui->ngAssigned}) {
        grid->setColumnHidden(THolderGridModel::ColId, true);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->setWordWrap(false);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->horizontalHeader()->setSectionResizeMode(THolderGridModel::ColNo, QHeaderView::ResizeToContents);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    // Builds a window-wide shortcut action. The buttons trigger the same actions, so a key and its
    // button always run one slot.
    auto action = [this](const QKeySequence& key, void (TfrmJobPositions::*run)()) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    QAction* add = action(QKeySequence(Qt::Key_Insert), &TfrmJobPositions::acAddExecute);
    QAction* edit = action(QKeySequence(Qt::Key_F2), &TfrmJobPositions::acEditExecute);
    QAction* del = action(QKeySequence(Qt::CTRL | Qt::Key_Delete), &TfrmJobPositions::acDeleteExecute);
    // Kept as members so selectionChanged can disable assigning and unassigning while no position
    // is current.
    m_acAssign = action(QKeySequence(Qt::CTRL | Qt::Key_Down), &TfrmJobPositions::acAssignExecute);
    m_acUnassign = action(QKeySequence(Qt::CTRL | Qt::Key_Up), &TfrmJobPositions::acUnassignExecute);
    connect(ui->btnAdd, &QPushButton::clicked, add, &QAction::trigger);
    connect(ui->btnEdit, &QPushButton::clicked, edit, &QAction::trigger);
    connect(ui->btnDelete, &QPushButton::clicked, del, &QAction::trigger);
    connect(ui->btnAssign, &QPushButton::clicked, m_acAssign, &QAction::trigger);
    connect(ui->btnUnassign, &QPushButton::clicked, m_acUnassign, &QAction::trigger);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only for user typing, so setting the filter text from code does not rebuild
    // the list.
    connect(ui->eFilter, &QLineEdit::textEdited, this, &TfrmJobPositions::rebuildList);
    connect(ui->eSearch, &QLineEdit::textEdited, this, &TfrmJobPositions::search);
    // The list's current item drives m_current through selectionChanged.
    connect(ui->lvPositions->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmJobPositions::selectionChanged);
    // A double-click moves the whole selection of that grid, not only the clicked row.
    connect(ui->ngFree, &QAbstractItemView::doubleClicked, this, &TfrmJobPositions::acAssignExecute);
    connect(ui->ngAssigned, &QAbstractItemView::doubleClicked, this, &TfrmJobPositions::acUnassignExecute);
    // The list model knows nothing of the dialog; these callbacks route its drops to the public
    // drop handlers.
    m_positions->onPositionDropped = [this](qint64 id, qint64 target) { dropPosition(id, target); };
    m_positions->onRowsDropped = [this](const QList<qint64>& users, qint64 target) {
        dropRowsOnPosition(users, target);
    };
    // Each lambda adds the destination grid tag to the source tag the grid model reports.
    connect(m_free, &THolderGridModel::rowsDropped, this,
            [this](int source, const QList<qint64>& ids) { dropRowsOnGrid(kLeft, source, ids); });
    connect(m_assigned, &THolderGridModel::rowsDropped, this,
            [this](int source, const QList<qint64>& ids) { dropRowsOnGrid(kRight, source, ids); });

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TfrmJobPositions::requestList);

    // These widgets are disabled while a request is awaited.
    setBusyWidgets({ui->lvPositions, ui->ngFree, ui->ngAssigned, ui->btnAdd, ui->btnEdit, ui->btnDelete,
                    ui->btnAssign, ui->btnUnassign});
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmJobPositions::retranslateTexts);
    retranslateTexts();
}

TfrmJobPositions::~TfrmJobPositions() = default;

void TfrmJobPositions::retranslateTexts()
{
    // Both grids share the number and ID headers and differ only in the name column; the ID column
    // stays hidden.
    const QString no = ResStr(Rs::DeptColNo), id = ResStr(Rs::DeptColId);
    m_free->setHeaders({no, ResStr(Rs::JobFreeUsers), id});
    m_assigned->setHeaders({no, ResStr(Rs::JobAssignedUsers), id});
}

void TfrmJobPositions::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // On the first show only: request the list, fill the left grid from the UserList already held,
    // and run selectionChanged with no current item. m_current becomes 0, the move commands are
    // disabled and the right grid is empty until the list arrives.
    if (m_firstShow) {
        m_firstShow = false;
        requestList();
        fillLeft();
        selectionChanged();
    }
}

void TfrmJobPositions::requestList()
{
    // ask() gets false from the lambda when there is no ClientThread.
    ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread && ClientThread->JobPositionList(handle()); });
}

void TfrmJobPositions::onAnswer(const QString& uid, int code)
{
    // A failed answer of any kind closes the progress notice and shows the failure; nothing is
    // re-read.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        return;
    }
    // The new list refills the left grid and the position list. rebuildList then refills the right
    // grid through selectionChanged.
    if (uid == QLatin1String(Uid::job_position_list)) {
        fillLeft();
        rebuildList();
    } else if (uid == QLatin1String(Uid::job_position_user)) {
        // A holder move does not re-read yet; it only arms onNotice, which waits for the server's
        // broadcast.
        m_userChangePending = true;
    } else {
        requestList(); // added, edited, moved or deleted: show what the server keeps
    }
}

void TfrmJobPositions::onNotice(const QString& name, int code)
{
    // Only a successful broadcast notice that arrives while a holder move is pending starts a
    // refresh.
    if (code != ResultCode::Ready || !name.startsWith(QLatin1String(Uid::uid_broadcast)) || !m_userChangePending)
        return;
    // The flag is cleared, so each answered move leads to one refresh however many broadcasts
    // follow.
    m_userChangePending = false;
    m_refresh.start();
}

QString TfrmJobPositions::positionName(qint64 id) const
{
    // The first position with this ID gives its description; an unknown ID gives an empty string.
    for (const auto& p : PositionList())
        if (qint64(p->ID()) == id)
            return p->Description();
    return QString();
}

void TfrmJobPositions::rebuildList()
{
    // The filter is trimmed and matched case-insensitively anywhere in the description; an empty
    // filter keeps every position.
    const QString filter = ui->eFilter->text().trimmed();
    QList<TPositionListModel::Item> items;
    for (const auto& p : PositionList())
        if (filter.isEmpty() || p->Description().contains(filter, Qt::CaseInsensitive))
            items << TPositionListModel::Item{qint64(p->ID()), p->Description()};
    {
        // Without the blocker, the reset would report a cleared current item, selectionChanged
        // would zero m_current, and the previous position could not be reselected below.
        const QSignalBlocker block(ui->lvPositions->selectionModel());
        m_positions->setItems(items);
    }
    // The previous position stays selected when the filter still shows it; otherwise the first
    // shown one is taken. For example, a filter that hides the current position moves the
    // selection to the first match.
    if (!selectPosition(m_current))
        selectPosition(items.isEmpty() ? 0 : items.first().id);
    // With an empty list no selectPosition succeeds, so selectionChanged is run by hand to empty
    // the right grid and disable the move commands.
    if (items.isEmpty()) {
        m_current = 0;
        selectionChanged();
    }
    ui->lvPositions->setFocus();
}

bool TfrmJobPositions::selectPosition(qint64 id)
{
    const int row = m_positions->rowOf(id);
    // false when the position is not in the filtered list.
    if (row < 0)
        return false;
    const QModelIndex index = m_positions->index(row);
    // setCurrentIndex on the index already current emits no currentChanged, so the right grid is
    // refilled explicitly.
    if (ui->lvPositions->currentIndex() == index)
        selectionChanged();
    else
        ui->lvPositions->setCurrentIndex(index);
    return true;
}

void TfrmJobPositions::selectionChanged()
{
    const QModelIndex index = ui->lvPositions->currentIndex();
    // An invalid index or an item without an ID yields 0, the value the other handlers treat as
    // "no position".
    m_current = index.isValid() ? index.data(kIdRole).toLongLong() : 0;
    const bool position = m_current != 0;
    m_acAssign->setEnabled(position);
    m_acUnassign->setEnabled(position);
    fillRight();
}

void TfrmJobPositions::fillLeft()
{
    QList<THolderGridModel::Row> rows;
    // Only enabled holders with no position, numbered from 1 in UserList order.
    for (const auto& u : UserList())
        if (u->Enabled() && u->ID_JOB_POSITION() == 0)
            rows << THolderGridModel::Row{int(rows.size()) + 1, u->FullName(), qint64(u->ID())};
    m_free->setRows(rows);
}

void TfrmJobPositions::fillRight()
{
    QList<THolderGridModel::Row> rows;
    // Numbering restarts at 1 and is independent of the left grid; with no current position the
    // grid is emptied.
    if (m_current != 0)
        for (const auto& u : UserList())
            if (u->Enabled() && qint64(u->ID_JOB_POSITION()) == m_current)
                rows << THolderGridModel::Row{int(rows.size()) + 1, u->FullName(), qint64(u->ID())};
    m_assigned->setRows(rows);
}

void TfrmJobPositions::search(const QString& text)
{
    const QString t = text.trimmed();
    // Each grid is searched on its own. A grid with no match keeps its selection, and a grid with
    // a match selects and shows that row.
    for (QTableView* grid : {ui->ngFree, ui->ngAssigned}) {
        const auto* model = static_cast<THolderGridModel*>(grid->model());
        const int row = model->findName(t);
        if (row < 0)
            continue;
        grid->selectRow(row);
        grid->scrollTo(model->index(row, THolderGridModel::ColName));
    }
}

QList<qint64> TfrmJobPositions::selectedIds(int grid) const
{
    QTableView* view = grid == kLeft ? ui->ngFree : ui->ngAssigned;
    QList<int> rows;
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        rows << i.row();
    // Rows are sorted so the IDs come out in grid order, not in the order the rows were selected.
    std::sort(rows.begin(), rows.end());
    QList<qint64> out;
    for (int r : rows)
        out << static_cast<THolderGridModel*>(view->model())->idAt(r);
    return out;
}

void TfrmJobPositions::acAddExecute()
{
    if (waiting())
        return;
    const auto name = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::JobPrompt));
    // Sent as typed; a blank name is not a position.
    if (!name || name->trimmed().isEmpty())
        return;
    // The name is copied before the request lambda, which captures by reference.
    const QString text = *name;
    ask(QLatin1String(Uid::job_position_add), [&] { return ClientThread && ClientThread->JobPositionAdd(text, handle()); });
}

void TfrmJobPositions::acEditExecute()
{
    if (waiting() || m_current == 0)
        return;
    const qint64 id = m_current;
    // The current description is offered as the starting text.
    const auto name = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::JobPrompt), positionName(id));
    if (!name || name->trimmed().isEmpty())
        return;
    const QString text = *name;
    ask(QLatin1String(Uid::job_position_edit),
        [&] { return ClientThread && ClientThread->JobPositionEdit(id, text, 0, handle()); });
}

void TfrmJobPositions::acDeleteExecute()
{
    if (waiting() || m_current == 0)
        return;
    const qint64 id = m_current;
    // Nothing is sent unless the operator confirms the question naming the position.
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::JobDeleteAsk).arg(positionName(id)),
                          MessageBox::Kind::Question))
        return;
    ask(QLatin1String(Uid::job_position_delete),
        [&] { return ClientThread && ClientThread->JobPositionDelete(id, handle()); });
}

void TfrmJobPositions::dropPosition(qint64 id, qint64 target)
{
    // Dropping a position on itself sends nothing.
    if (waiting() || id == target)
        return;
    // The place is counted in the whole list, not in what the filter shows.
    int order = -1;
    bool known = false;
    // order is the target's index in the whole PositionList, not in the filtered view. With the
    // list A, B, C and a filter showing only A and C, dropping A on C sends order 2. The dragged
    // ID must also be in the list, otherwise nothing is sent.
    for (qsizetype i = 0; i < PositionList().size(); ++i) {
        const qint64 p = PositionList()[i]->ID();
        if (p == target)
            order = int(i);
        known = known || p == id;
    }
    if (order < 0 || !known)
        return;
    // The edit request carries an empty name and the new order.
    ask(QLatin1String(Uid::job_position_edit),
        [&] { return ClientThread && ClientThread->JobPositionEdit(id, QString(), order, handle()); });
}

void TfrmJobPositions::moveUsers(const QList<qint64>& users, qint64 position)
{
    // One request per holder, all under the same uid. Three holders selected give three requests;
    // an empty list sends none.
    for (qint64 user : users)
        ask(QLatin1String(Uid::job_position_user),
            [&] { return ClientThread && ClientThread->JobPositionUser(handle(), position, user); });
}

void TfrmJobPositions::acAssignExecute()
{
    if (waiting() || m_current == 0)
        return;
    // Selected free holders go to the current position.
    moveUsers(selectedIds(kLeft), m_current);
}

void TfrmJobPositions::acUnassignExecute()
{
    if (waiting() || m_current == 0)
        return;
    // Position 0 is "none": fillLeft lists holders whose position is 0, so unassigned holders
    // return to the left grid.
    moveUsers(selectedIds(kRight), 0);
}

void TfrmJobPositions::dropRowsOnPosition(const QList<qint64>& users, qint64 target)
{
    // Rows dropped on an item with ID 0 are ignored.
    if (waiting() || target == 0)
        return;
    moveUsers(users, target);
}

void TfrmJobPositions::dropRowsOnGrid(int grid, int source, const QList<qint64>& users)
{
    // Rows dropped on the grid they came from are ignored.
    if (waiting() || grid == source)
        return;
    // The left grid means "no position". The right grid means the current one, so rows dropped
    // there with no position selected are not moved.
    if (grid == kLeft)
        moveUsers(users, 0);
    else if (m_current != 0)
        moveUsers(users, m_current);
}
