/*
 * Lets the operator check card holders and send their cards to one controller in a single enroll
 * request, carrying the chosen time zone and the two reader flags. The holder list is built from
 * UserList when the window is made and sorted by name; the department tree is asked for on the
 * first show. Choosing a department below the top node replaces all checks with that department's
 * enabled holders and lists them in the lower grid. A click on save while an answer is awaited
 * does nothing, and each answer or failure hides the progress bar again.
 */
#include "ui/users/frmGroupRights.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Department.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/users/DepartmentTreeModel.h"
#include "ui/users/HolderGridModel.h"
#include "ui_frmGroupRights.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

namespace {
// Handed to ClientThread's setLogFunction just before the enroll request is sent.
constexpr qint32 kAuditGroupRights = 15;
} // namespace

// Every card holder with a check box: "Служител", "Отдел" and, hidden, the
// user ID, the department ID and the card number.
class TGroupUserModel : public QAbstractTableModel {
public:
    // The enum order is the column order; ColumnCount (6) is what columnCount reports.
    enum Column { ColCheck, ColName, ColDepartment, ColId, ColDepartmentId, ColCard, ColumnCount };
    struct Row {
        qint64 id;
        QString name;
        QString department;
        qint64 departmentId;
        quint64 card;
        // False for holders who have left: they start unchecked and a department selection never
        // checks them.
        bool enabled;
        bool checked;
    };
    // One title per column in enum order; retranslateTexts refills it.
    QStringList headers;

    using QAbstractTableModel::QAbstractTableModel;

    // A full reset, so views drop their selection and read every row again.
    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Row>& rows() const { return m_rows; }
    // Sets every row's check from the test. A single dataChanged covers the whole check column,
    // and nothing is emitted for an empty list because index(-1, 0) would be invalid.
    void setCheckedWhere(const std::function<bool(const Row&)>& test)
    {
        for (Row& r : m_rows)
            r.checked = test(r);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, ColCheck), index(int(m_rows.size()) - 1, ColCheck), {Qt::CheckStateRole});
    }
    // Out-of-range rows are ignored, so callers need not check bounds.
    void setRowChecked(int row, bool on)
    {
        if (row < 0 || row >= m_rows.size())
            return;
        m_rows[row].checked = on;
        Q_EMIT dataChanged(index(row, ColCheck), index(row, ColCheck), {Qt::CheckStateRole});
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& r = m_rows[index.row()];
        // Only the check column has a check state; it shows no text, because the switch below
        // falls to default for it.
        if (role == Qt::CheckStateRole && index.column() == ColCheck)
            return r.checked ? Qt::Checked : Qt::Unchecked;
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case ColName:
            return r.name;
        case ColDepartment:
            return r.department;
        case ColId:
            return r.id;
        case ColDepartmentId:
            return r.departmentId;
        case ColCard:
            return r.card;
        default:
            return {};
        }
    }
    // Only a check-state change on the check column is taken. Any value other than Qt::Checked,
    // partially checked included, clears the check.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != ColCheck || role != Qt::CheckStateRole)
            return false;
        setRowChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Makes the first column user-checkable, so a click in the view reaches setData.
        if (index.column() == ColCheck)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // QStringList::value gives an empty string for a section past the end of headers.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return headers.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<Row> m_rows;
};

TfrmGroupRights::TfrmGroupRights(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightGroupRights), ui(std::make_unique<Ui::TfrmGroupRights>()),
      m_users(new TGroupUserModel(this)), m_tree(new TDepartmentTreeModel(this)),
      m_deptUsers(new THolderGridModel(0, this))
{
    ui->setupUi(this);
    ui->ngUsers->setModel(m_users);
    ui->tvDepartments->setModel(m_tree);
    // The tree here only chooses a department; nothing may be dragged out of it.
    ui->tvDepartments->setDragEnabled(false);
    ui->ngDeptUsers->setModel(m_deptUsers);
    // These columns keep the ID, department ID and card for the model's own use and are never
    // shown.
    for (int c : {int(TGroupUserModel::ColId), int(TGroupUserModel::ColDepartmentId), int(TGroupUserModel::ColCard)})
        ui->ngUsers->setColumnHidden(c, true);
    for (QTableView* grid : {ui->ngUsers, ui->ngDeptUsers}) {
        grid->verticalHeader()->hide();
        // The row height follows the font: a 14-pixel line gives 20-pixel rows.
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->setWordWrap(false);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    ui->ngUsers->horizontalHeader()->setSectionResizeMode(TGroupUserModel::ColCheck, QHeaderView::ResizeToContents);
    ui->ngUsers->horizontalHeader()->setSectionResizeMode(TGroupUserModel::ColName, QHeaderView::Stretch);
    ui->ngUsers->horizontalHeader()->setSectionResizeMode(TGroupUserModel::ColDepartment, QHeaderView::Stretch);
    ui->ngDeptUsers->horizontalHeader()->setSectionResizeMode(THolderGridModel::ColNo, QHeaderView::ResizeToContents);
    ui->ngDeptUsers->horizontalHeader()->setSectionResizeMode(THolderGridModel::ColName, QHeaderView::Stretch);
    // The bar appears only while a save is being built or awaited.
    ui->pbSave->hide();

    connect(ui->cbController, &QComboBox::currentIndexChanged, this, &TfrmGroupRights::controllerChanged);
    connect(ui->btnCheckAll, &QPushButton::clicked, this,
            [this] { m_users->setCheckedWhere([](const TGroupUserModel::Row&) { return true; }); });
    connect(ui->btnUncheckAll, &QPushButton::clicked, this,
            [this] { m_users->setCheckedWhere([](const TGroupUserModel::Row&) { return false; }); });
    connect(ui->eSearch, &QLineEdit::textEdited, this, &TfrmGroupRights::search);
    connect(ui->tvDepartments->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmGroupRights::departmentSelected);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmGroupRights::btnSaveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // btnSave is handed to setBusyWidgets together with the check in btnSaveClick, so a second
    // enroll cannot start while one is pending.
    setBusyWidgets({ui->btnSave});
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmGroupRights::retranslateTexts);
    retranslateTexts();
    fillControllers();
    // The users are filled last, after the controllers and their reader captions.
    fillUsers();
}

TfrmGroupRights::~TfrmGroupRights() = default;

void TfrmGroupRights::retranslateTexts()
{
    // The first title is empty because the check column carries no text.
    m_users->headers = {QString(), ResStr(Rs::GroupColEmployee), ResStr(Rs::GroupColDepartment),
                        ResStr(Rs::DeptColId), ResStr(Rs::DeptColId), ResStr(Rs::GroupColCard)};
    Q_EMIT m_users->headerDataChanged(Qt::Horizontal, 0, TGroupUserModel::ColumnCount - 1);
    m_deptUsers->setHeaders({ResStr(Rs::DeptColNo), ResStr(Rs::GroupColEmployee), ResStr(Rs::DeptColId)});
}

void TfrmGroupRights::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // The stream is asked for only once; later shows keep the tree already received.
    if (m_firstShow) {
        m_firstShow = false;
        ask(QLatin1String(Uid::getdepartmentstream),
            [&] { return ClientThread && ClientThread->GetDepartmentStream(handle()); });
    }
}

void TfrmGroupRights::fillControllers()
{
    // Blocks currentIndexChanged while the combo is refilled, so controllerChanged runs once below
    // rather than once per item.
    const QSignalBlocker block(ui->cbController);
    ui->cbController->clear();
    for (const auto& c : ControllerList())
        ui->cbController->addItem(QStringLiteral("%1 (%2)").arg(c->Description(), c->IP()), qint64(c->ID()));
    ui->cbController->setCurrentIndex(ui->cbController->count() > 0 ? 0 : -1);
    controllerChanged();
}

void TfrmGroupRights::controllerChanged()
{
    // With no item selected, currentData is invalid and gives 0, so the loop also checks the index
    // before matching.
    const qint64 id = ui->cbController->currentData().toLongLong();
    const TController* controller = nullptr;
    for (const auto& c : ControllerList())
        if (ui->cbController->currentIndex() >= 0 && qint64(c->ID()) == id)
            controller = c.get();
    const QString dash = QStringLiteral("-");
    // A reader without a controller, or with a blank description such as "  ", is captioned "-".
    auto caption = [&](int n) {
        const QString d = controller ? controller->RFID_Description(n).trimmed() : QString();
        return d.isEmpty() ? dash : d;
    };
    ui->cbReader1->setText(caption(1));
    ui->cbReader2->setText(caption(2));
}

void TfrmGroupRights::fillUsers()
{
    QList<TGroupUserModel::Row> rows;
    rows.reserve(UserList().size());
    for (const auto& u : UserList())
        rows << TGroupUserModel::Row{qint64(u->ID()), u->FullName(), u->DEPT_NAME().trimmed(),
                                     qint64(u->ID_DEPARTMENT()), u->CARD(), u->Enabled(),
                                     // Holders who have left are not preselected.
                                     u->Enabled()};
    // Names are compared by Bulgarian rules, ignoring case.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps holders with equal names in UserList order.
    std::stable_sort(rows.begin(), rows.end(), [&](const TGroupUserModel::Row& a, const TGroupUserModel::Row& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    m_users->setRows(rows);
}

QList<qint64> TfrmGroupRights::checkedUsers() const
{
    QList<qint64> out;
    for (const auto& r : m_users->rows())
        if (r.checked)
            out << r.id;
    return out;
}

void TfrmGroupRights::setChecked(qint64 user, bool on)
{
    // Every row with that ID is set, not only the first.
    const auto& rows = m_users->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].id == user)
            m_users->setRowChecked(int(i), on);
}

bool TfrmGroupRights::selectDepartment(qint64 id)
{
    // Returns false when the ID is not in the tree. Otherwise the current index changes, and
    // currentChanged runs departmentSelected.
    const QStandardItem* item = m_tree->findDepartment(id);
    if (!item)
        return false;
    ui->tvDepartments->setCurrentIndex(item->index());
    return true;
}

void TfrmGroupRights::departmentSelected()
{
    const QModelIndex index = ui->tvDepartments->currentIndex();
    QList<THolderGridModel::Row> listed;
    // The top node only clears the list; the checks stay.
    if (index.isValid() && index.parent().isValid()) {
        const qint64 department = m_tree->departmentOf(index);
        auto inDepartment = [department](const TGroupUserModel::Row& r) {
            return r.enabled && r.departmentId == department;
        };
        // The checks are replaced, not added to: holders of other departments are unchecked.
        m_users->setCheckedWhere(inDepartment);
        for (const auto& r : m_users->rows())
            if (inDepartment(r))
                listed << THolderGridModel::Row{int(listed.size()), r.name, r.id};
    }
    m_deptUsers->setRows(listed);
}

void TfrmGroupRights::search(const QString& text)
{
    // Empty text leaves the current selection as it is.
    if (text.isEmpty())
        return;
    const auto& rows = m_users->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The first match in sorted order wins; with no match nothing changes.
        if (rows[i].name.contains(text, Qt::CaseInsensitive)) {
            ui->ngUsers->selectRow(int(i));
            ui->ngUsers->scrollTo(m_users->index(int(i), TGroupUserModel::ColName));
            return;
        }
    }
}

void TfrmGroupRights::onAnswer(const QString& uid, int code)
{
    // Any failed answer also hides the save progress bar, whichever request it answers.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        ui->pbSave->hide();
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        TDepartmentTree tree;
        FillDepartmentTree(DepartmentStream, &tree, false);
        // Rebuilding the model clears the current index, so the lower grid is filled again only
        // when a department is selected.
        m_tree->setTree(tree, ResStr(Rs::DeptTop));
        ui->tvDepartments->expandAll();
    } else if (uid == QLatin1String(Uid::cardoperation)) {
        ui->pbSave->hide();
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::GroupSaved), MessageBox::Kind::Information);
    }
}

void TfrmGroupRights::btnSaveClick()
{
    // While an answer is awaited, the click is ignored.
    if (waiting())
        return;
    const auto& rows = m_users->rows();
    QList<TReqCardEntry> entries;
    // The range is twice the number of rows plus one: for 10 holders it is 0 to 21, the bar stands
    // at 10 after the loop and at 21 once the request is sent.
    ui->pbSave->setRange(0, int(2 * rows.size() + 1));
    ui->pbSave->setValue(0);
    ui->pbSave->show();
    // 0 when no controller is chosen; the check below then stops the save.
    const qint64 controller = ui->cbController->currentIndex() >= 0 ? ui->cbController->currentData().toLongLong() : 0;
    for (const auto& r : rows) {
        if (!r.checked)
            continue;
        TReqCardEntry e;
        // The IDs and the card are narrowed to the entry's widths, and the time zone to one byte.
        e.ID_Controller = quint32(controller);
        e.ID_UserEdit = qint32(r.id);
        e.rfid_Card_Old = 0;
        e.rfid_Card_New = quint32(r.card);
        e.TimeZone = quint8(ui->seTimeZone->value());
        e.RFID_1 = ui->cbReader1->isChecked();
        e.RFID_2 = ui->cbReader2->isChecked();
        entries << e;
    }
    ui->pbSave->setValue(int(rows.size()));
    // With nothing checked the operator is told to check at least one holder, and nothing is sent.
    if (entries.isEmpty()) {
        ui->pbSave->setValue(ui->pbSave->maximum());
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::GroupSelectOne), MessageBox::Kind::Information);
        ui->pbSave->hide();
        return;
    }
    // With no controller chosen the bar is hidden without any message.
    if (controller <= 0) {
        ui->pbSave->hide();
        return;
    }
    if (ClientThread)
        ClientThread->setLogFunction(kAuditGroupRights);
    // One request carries every checked holder; its answer arrives in onAnswer under the
    // cardoperation ID.
    ask(QLatin1String(Uid::cardoperation), [&] {
        return ClientThread && ClientThread->EnrollCard(handle(), QStringLiteral("enroll"), entries);
    });
    // The bar stays full until the answer hides it.
    ui->pbSave->setValue(ui->pbSave->maximum());
}
