/*
 * Adds or edits an operator: name, password, 35 numbered rights, per-controller relay permissions,
 * and either users or departments the operator coordinates. The constructor builds the right boxes
 * and four grids, then asks the server for the operator's rights (when editing) and coordinator
 * data; onAnswer fills the boxes and grids from each answer by uid. For a new operator, OK first
 * has the server check the name, with a timer watching that check, before save() sends an add; an
 * edit is saved at once. The password is held in m_savedPassword only until the save succeeds or
 * fails, and clearPasswords then wipes it.
 */
#include "ui/admin/frmSoftwareUserAddEdit.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "app/Rights.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Coordinator.h"
#include "model/Department.h"
#include "model/Holders.h"
#include "model/LoginUser.h"
#include "model/UserList.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"
#include "ui_frmSoftwareUserAddEdit.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace {
// One box per right: right i is box i-1, and rightsText gives one character per box.
constexpr int kRightCount = 35;
// Passed to setLogFunction before an add request.
constexpr int kLogAddOperator = 8;
// Passed to setLogFunction before an edit request.
constexpr int kLogEditOperator = 9;
// Kind codes are sent with the coordinators in save and compared with the CoordinatorKind the
// server gives.
constexpr int kKindUsers = 0;
constexpr int kKindDepartments = 1;
// The ExistsCheckResult that refuses the name; any other value goes on to save.
constexpr int kExistsTaken = 2;

QString holderName(const TUser& u)
{
    QString name = u.FIRST_NAME() + QLatin1Char(' ') + u.SUR_NAME() + QLatin1Char(' ') + u.LAST_NAME() +
                   QStringLiteral(" (") + u.MANDATORY_INFO() + QLatin1Char(')');
    // Collapses the double spaces left by empty parts: "Ann", "", "Lee", "7" gives "Ann  Lee (7)",
    // then "Ann Lee (7)".
    while (name.contains(QLatin1String("  ")))
        name.replace(QLatin1String("  "), QLatin1String(" "));
    return name;
}
} // namespace

// One grid of a coordinator page: number (from 1), name, ID.
class TCoordinatorGrid : public QAbstractTableModel {
public:
    struct TRow {
        qint64 id = 0;
        QString name;
    };
    using QAbstractTableModel::QAbstractTableModel;

    // A flat table: only the invalid root index has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        const TRow& r = m_rows[index.row()];
        // Number and ID are right-aligned; only the name column uses the default alignment.
        if (role == Qt::TextAlignmentRole && index.column() != 1)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            // The number is the row position from 1, so it renumbers itself after every move.
            return index.row() + 1;
        case 1:
            return r.name;
        default:
            return r.id;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return ResStr(Rs::OperatorColNo);
        case 1:
            return ResStr(Rs::OperatorColName);
        default:
            return QStringLiteral("ID");
        }
    }
    void setRows(QList<TRow> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<TRow>& rows() const { return m_rows; }
    // Takes the rows at these positions out (in their order).
    QList<TRow> take(QList<int> positions)
    {
        // Sorting and dropping duplicates means each row is taken once, and the rows come back in
        // ascending position order. Removal runs from the highest position so lower positions stay
        // valid: {3,1,3} becomes {1,3}, removing 3 and then 1. Positions out of range are skipped.
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        QList<TRow> out;
        for (int p : positions)
            if (p >= 0 && p < int(m_rows.size()))
                out << m_rows[p];
        beginResetModel();
        for (auto it = positions.crbegin(); it != positions.crend(); ++it)
            if (*it >= 0 && *it < int(m_rows.size()))
                m_rows.removeAt(*it);
        endResetModel();
        return out;
    }
    void append(const QList<TRow>& rows)
    {
        if (rows.isEmpty())
            return;
        // New rows go to the end and are announced with insert signals, so the view keeps its
        // selection state.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
        m_rows += rows;
        endInsertRows();
    }

private:
    QList<TRow> m_rows;
};

TfrmSoftwareUserAddEdit::TfrmSoftwareUserAddEdit(QWidget* parent, qint64 ID_Edit_)
    : TWindowBase<QDialog>(parent, rightManageOperators), ui(std::make_unique<Ui::TfrmSoftwareUserAddEdit>()),
      ID_Edit(ID_Edit_)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSoftwareUserAddEdit"));
    buildRights();

    m_usersFree = new TCoordinatorGrid(this);
    m_usersCoord = new TCoordinatorGrid(this);
    m_departmentsFree = new TCoordinatorGrid(this);
    m_departmentsCoord = new TCoordinatorGrid(this);
    const std::pair<QTableView*, TCoordinatorGrid*> grids[] = {{ui->ngUsersFree, m_usersFree},
                                                               {ui->ngUsersCoord, m_usersCoord},
                                                               {ui->ngDepartmentsFree, m_departmentsFree},
                                                               {ui->ngDepartmentsCoord, m_departmentsCoord}};
    // Every view shows its own model; the ID column 2 is hidden, so only number and name appear.
    for (const auto& [view, model] : grids) {
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->setVisible(false);
        view->setWordWrap(false);
        view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        view->setColumnHidden(2, true);
        view->setColumnWidth(0, 48);
    }
    // Attach moves rows from the free grid to the coordinated one; detach moves them back.
    connect(ui->btnUsersAttach, &QPushButton::clicked, this, [this] { move(kKindUsers, true); });
    connect(ui->btnUsersDetach, &QPushButton::clicked, this, [this] { move(kKindUsers, false); });
    connect(ui->btnDepartmentsAttach, &QPushButton::clicked, this, [this] { move(kKindDepartments, true); });
    connect(ui->btnDepartmentsDetach, &QPushButton::clicked, this, [this] { move(kKindDepartments, false); });
    // A double click (or Enter) moves a row across as well.
    connect(ui->ngUsersFree, &QTableView::activated, this, [this] { move(kKindUsers, true); });
    connect(ui->ngUsersCoord, &QTableView::activated, this, [this] { move(kKindUsers, false); });
    connect(ui->ngDepartmentsFree, &QTableView::activated, this, [this] { move(kKindDepartments, true); });
    connect(ui->ngDepartmentsCoord, &QTableView::activated, this, [this] { move(kKindDepartments, false); });
    // The radio buttons switch the coordinator page, and the page in view decides the kind that
    // save sends.
    connect(ui->rbUsers, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            showKind(kKindUsers);
    });
    connect(ui->rbDepartments, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            showKind(kKindDepartments);
    });

    connect(ui->btnMarkAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* b : std::as_const(m_rightBoxes))
            b->setChecked(true);
    });
    connect(ui->btnUnmarkAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* b : std::as_const(m_rightBoxes))
            b->setChecked(false);
    });
    connect(ui->btnInvert, &QPushButton::clicked, this, [this] {
        for (QCheckBox* b : std::as_const(m_rightBoxes))
            b->setChecked(!b->isChecked());
    });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmSoftwareUserAddEdit::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    ui->lblPasswordHint->setVisible(ID_Edit >= 0);
    setTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmSoftwareUserAddEdit::setTexts);
    setBusyWidgets({ui->btnOK});
    // Polls the name check every 250 ms; see checkWatchTick.
    m_checkWatch.setInterval(250);
    connect(&m_checkWatch, &QTimer::timeout, this, &TfrmSoftwareUserAddEdit::checkWatchTick);
    // Users are shown until the coordinator answer picks the kind.
    showKind(kKindUsers);
    // A new operator's relay list starts from every known controller; an edit gets it from the
    // rights answer.
    if (ID_Edit < 0)
        fillRelaysFromControllers();

    if (ClientThread) {
        if (ID_Edit >= 0)
            ask(QLatin1String(Uid::software_user_rights),
                [&] { return ClientThread->GetSoftwareUserRights(handle(), ID_Edit); });
        // For a new operator, qMax turns the -1 into 0 for this request.
        ask(QLatin1String(Uid::software_user_incharge),
            [&] { return ClientThread->GetSoftwareUserInCharge(handle(), qMax<qint64>(ID_Edit, 0)); });
    }
    ui->eName->setFocus();
}

TfrmSoftwareUserAddEdit::~TfrmSoftwareUserAddEdit()
{
    // Passwords are wiped on destruction too, not only after a save.
    clearPasswords();
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmSoftwareUserAddEdit::buildRights()
{
    QVBoxLayout* lay = ui->layRightRows;
    for (int i = 1; i <= kRightCount; ++i) {
        auto* row = new QWidget(ui->sbRightsContents);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("cbRight%1").arg(i));
        h->addWidget(box);
        // Rights are numbered from 1, matching i here and not the box index.
        if (i == rightManageOperators) {
            // The right that gives all others: shown bold red.
            QFont f = box->font();
            f.setBold(true);
            box->setFont(f);
            box->setStyleSheet(QStringLiteral("QCheckBox { color: #c00000; }"));
        }
        // The relay button is enabled only while its right's box is checked. When several rights
        // have a link, m_relayLink keeps the last one.
        if (RightHasRelayLink(i)) {
            m_relayLink = new QPushButton(row);
            m_relayLink->setObjectName(QStringLiteral("btnEditRelays"));
            m_relayLink->setFlat(true);
            m_relayLink->setAutoDefault(false);
            m_relayLink->setCursor(Qt::PointingHandCursor);
            m_relayLink->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; }"
                                                      " QPushButton:disabled { color: palette(mid); }"));
            m_relayLink->setEnabled(false);
            h->addWidget(m_relayLink);
            connect(box, &QCheckBox::toggled, m_relayLink, &QWidget::setEnabled);
            connect(m_relayLink, &QPushButton::clicked, this, &TfrmSoftwareUserAddEdit::editRelays);
        }
        h->addStretch(1);
        lay->addWidget(row);
        m_rightBoxes << box;
    }
    lay->addStretch(1);
}

void TfrmSoftwareUserAddEdit::setTexts()
{
    setWindowTitle(ResStr(ID_Edit < 0 ? Rs::OperatorAddTitle : Rs::OperatorEditTitle));
    const QStringList names = BuildRightNames();
    // Bounded by both lists, so a shorter name list leaves the remaining boxes without text; each
    // box reads "n. name".
    for (int i = 0; i < int(m_rightBoxes.size()) && i < int(names.size()); ++i)
        m_rightBoxes[i]->setText(QStringLiteral("%1. %2").arg(i + 1).arg(names[i]));
    if (m_relayLink)
        m_relayLink->setText(ResStr(Rs::OperatorEditRelays));
    // The signal makes the views read the translated headers from headerData again.
    for (TCoordinatorGrid* g : {m_usersFree, m_usersCoord, m_departmentsFree, m_departmentsCoord})
        if (g)
            emit g->headerDataChanged(Qt::Horizontal, 0, 2);
}

QString TfrmSoftwareUserAddEdit::rightsText() const
{
    QString out;
    for (QCheckBox* b : m_rightBoxes)
        out += QLatin1Char(b->isChecked() ? '1' : '0');
    return out;
}

void TfrmSoftwareUserAddEdit::setRightsText(const QString& text)
{
    // A character above "0" grants; a shorter text leaves the rest refused.
    for (int i = 0; i < int(m_rightBoxes.size()); ++i)
        m_rightBoxes[i]->setChecked(i < text.size() && text.at(i) > QLatin1Char('0'));
}

void TfrmSoftwareUserAddEdit::fillRelaysFromControllers()
{
    m_relays.clear();
    for (const auto& c : ControllerList()) {
        TRelayPermission p;
        p.id = c->ID();
        p.description = c->Description();
        // Four outputs per controller: output n is stored at index n-1.
        for (int n = 1; n <= 4; ++n)
            p.outputs[size_t(n - 1)] = c->Output_Description(n);
        m_relays << p;
    }
}

void TfrmSoftwareUserAddEdit::editRelays()
{
    // The relay editor opens only while the remote-opening right is checked; value() gives null
    // when there are too few boxes.
    if (!m_rightBoxes.value(rightRemoteOpening - 1) || !m_rightBoxes[rightRemoteOpening - 1]->isChecked())
        return;
    auto* dlg = new TfrmAllowOpenRelay(this, m_relays);
    // Opened non-modally; the dialog deletes itself when it closes.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
}

int TfrmSoftwareUserAddEdit::coordinatorKind() const
{
    return ui->pcCoordinator->currentWidget() == ui->tsDepartments ? kKindDepartments : kKindUsers;
}

QList<qint64> TfrmSoftwareUserAddEdit::coordinated(int kind) const
{
    QList<qint64> out;
    for (const auto& r : (kind == kKindDepartments ? m_departmentsCoord : m_usersCoord)->rows())
        out << r.id;
    return out;
}

void TfrmSoftwareUserAddEdit::showKind(int kind)
{
    ui->pcCoordinator->setCurrentWidget(kind == kKindDepartments ? ui->tsDepartments : ui->tsUsers);
    QRadioButton* rb = kind == kKindDepartments ? ui->rbDepartments : ui->rbUsers;
    if (!rb->isChecked())
        rb->setChecked(true);
}

void TfrmSoftwareUserAddEdit::move(int kind, bool attach)
{
    // The source is the free grid when attaching and the coordinated grid when detaching; the
    // destination is the other one.
    QTableView* from = kind == kKindDepartments ? (attach ? ui->ngDepartmentsFree : ui->ngDepartmentsCoord)
                                                : (attach ? ui->ngUsersFree : ui->ngUsersCoord);
    TCoordinatorGrid* src = static_cast<TCoordinatorGrid*>(from->model());
    TCoordinatorGrid* dst = kind == kKindDepartments ? (attach ? m_departmentsCoord : m_departmentsFree)
                                                     : (attach ? m_usersCoord : m_usersFree);
    QList<int> rows;
    for (const QModelIndex& i : from->selectionModel()->selectedRows())
        rows << i.row();
    // With nothing selected, the current row moves alone.
    if (rows.isEmpty() && from->currentIndex().isValid())
        rows << from->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    // Only rows that carry an ID move.
    if (rows.isEmpty() || src->rows().value(rows.first()).id == 0)
        return;
    const int first = rows.first();
    dst->append(src->take(rows));
    // Keeps a current row near the moved ones: taking from row 4 when 4 rows remain selects row 3.
    if (src->rowCount() > 0)
        from->setCurrentIndex(src->index(qMin(first, src->rowCount() - 1), 1));
}

void TfrmSoftwareUserAddEdit::clearPasswords()
{
    // The held password's characters are overwritten before the string is emptied.
    m_savedPassword.fill(QLatin1Char(' '));
    m_savedPassword.clear();
    ui->ePassword->clear();
    ui->ePasswordConfirm->clear();
}

void TfrmSoftwareUserAddEdit::btnOKClick()
{
    // A click while a request is waiting is ignored.
    if (waiting())
        return;
    const QString name = ui->eName->text().trimmed();
    // The trimmed name must have at least 3 characters.
    if (name.size() < 3) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::OperatorNameTooShort), MessageBox::Kind::Error);
        ui->eName->setFocus();
        return;
    }
    const QString password = ui->ePassword->text();
    // Only a new operator needs a password; an edit passes an empty one through to EditAdmin.
    if (ID_Edit < 0 && password.isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::OperatorPasswordMissing), MessageBox::Kind::Error);
        ui->ePassword->setFocus();
        return;
    }
    // On a mismatch only the confirmation box is cleared.
    if (password != ui->ePasswordConfirm->text()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::OperatorPasswordMismatch), MessageBox::Kind::Error);
        ui->ePasswordConfirm->clear();
        ui->ePasswordConfirm->setFocus();
        return;
    }
    if (!ClientThread)
        return;
    // Kept for save() and for the save's answer, which may copy them into the session.
    m_savedName = name;
    m_savedPassword = password;
    ShowProgressNotice(this, ResStr(Rs::OperatorSaving));
    if (ID_Edit < 0) {
        // The answer reaches every window; only "free" goes on to saving.
        if (!ask(QLatin1String(Uid::check_admin_exist), [&] { return ClientThread->CheckAdminExist(name); })) {
            CloseProgressNotice();
            return;
        }
        // The send time is the starting point for checkWatchTick's time-out.
        m_checkSent = Clock::tickCount();
        m_checkWatch.start();
        return;
    }
    save();
}

void TfrmSoftwareUserAddEdit::checkWatchTick()
{
    if (!waitingFor(QLatin1String(Uid::check_admin_exist))) {
        m_checkWatch.stop();
        return;
    }
    // The limit is the client's time-out plus one second, e.g. 6000 ms when there is no client
    // thread. Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
    const quint32 limit = (ClientThread ? ClientThread->stamp().timeoutMs : 5000) + 1000;
    if (quint32(Clock::tickCount() - m_checkSent) <= limit)
        return;
    m_checkWatch.stop();
    // Ends the check's wait as a time-out: never taken as "name free".
    onResult(QStringLiteral("timeout"), ResultCode::Timeout);
}

void TfrmSoftwareUserAddEdit::save()
{
    // Kept in a member so the save's answer can copy the same rights into the session.
    rights = rightsText();
    // Only the visible page's coordinated IDs are sent, each marked true, together with that
    // page's kind.
    const int kind = coordinatorKind();
    QList<TReqCoordinator> coordinators;
    for (qint64 id : coordinated(kind))
        coordinators << TReqCoordinator{id, true};
    QList<TReqControllerRights> controllers;
    for (const TRelayPermission& p : std::as_const(m_relays)) {
        TReqControllerRights r;
        r.ID = p.id;
        r.ALLOW_OPEN_RELAY = p.allow;
        controllers << r;
    }
    bool sent;
    if (ID_Edit < 0) {
        ClientThread->setLogFunction(kLogAddOperator);
        sent = ask(QLatin1String(Uid::add_admin), [&] {
            return ClientThread->AddAdmin(handle(), m_savedName, m_savedPassword, rights, controllers, coordinators,
                                          kind);
        });
    } else {
        ClientThread->setLogFunction(kLogEditOperator);
        sent = ask(QLatin1String(Uid::edit_admin), [&] {
            return ClientThread->EditAdmin(handle(), ID_Edit, m_savedName, m_savedPassword, rights, controllers,
                                           coordinators, kind, false);
        });
    }
    // When the request was not sent, no answer will close the progress notice or wipe the
    // password, so both happen here.
    if (!sent) {
        CloseProgressNotice();
        clearPasswords();
    }
}

void TfrmSoftwareUserAddEdit::onAnswer(const QString& uid, int code)
{
    // The watchdog stops on any answer to the name check, success or failure.
    if (uid == QLatin1String(Uid::check_admin_exist))
        m_checkWatch.stop();
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        // A failed check or save wipes both password boxes, so the user types the password again.
        if (uid == QLatin1String(Uid::add_admin) || uid == QLatin1String(Uid::edit_admin) ||
            uid == QLatin1String(Uid::check_admin_exist))
            clearPasswords();
        return;
    }
    if (uid == QLatin1String(Uid::software_user_rights)) {
        const auto& list = SoftwareUserRightsList();
        for (const auto& op : list)
            op->forgetPassword(); // never shown, never kept
        // An empty answer leaves the form as it is.
        if (list.isEmpty())
            return;
        const TLoginUser& u = *list.first();
        fUser.id = u.ID();
        fUser.name = u.UserName();
        fUser.access = u.AccessLvl();
        ui->eName->setText(fUser.name);
        setRightsText(fUser.access);
        m_relays.clear();
        // Without per-operator controller data, every known controller is listed with default
        // permission flags.
        if (u.Controllers()) {
            for (const auto& c : *u.Controllers()) {
                TRelayPermission p;
                p.id = c->ID();
                p.description = c->Description();
                // A server that sends only the flags: the descriptions from the controller list.
                const TController* known = nullptr;
                // If an ID appears more than once in the controller list, the last match is used.
                for (const auto& k : ControllerList())
                    if (k->ID() == c->ID())
                        known = k.get();
                if (p.description.isEmpty() && known)
                    p.description = known->Description();
                for (int n = 1; n <= 4; ++n) {
                    p.allow[size_t(n - 1)] = c->ALLOW_OPEN_RELAY(n);
                    p.outputs[size_t(n - 1)] = c->Output_Description(n);
                    if (p.outputs[size_t(n - 1)].isEmpty() && known)
                        p.outputs[size_t(n - 1)] = known->Output_Description(n);
                }
                m_relays << p;
            }
        } else {
            fillRelaysFromControllers();
        }
        return;
    }
    if (uid == QLatin1String(Uid::software_user_incharge)) {
        // An empty coordinator list means users, whatever CoordinatorKind says.
        const int kind = CoordinatorList().isEmpty() ? kKindUsers : CoordinatorKind;
        QList<TCoordinatorGrid::TRow> free, coord;
        for (const auto& c : CoordinatorList())
            (c->IsCoord() ? coord : free) << TCoordinatorGrid::TRow{c->ID(), c->Name()};
        // For department coordination, the users page lists every user as free. Otherwise all
        // departments are requested separately and arrive under getdepartmentstream.
        if (kind == kKindDepartments) {
            m_departmentsFree->setRows(free);
            m_departmentsCoord->setRows(coord);
            QList<TCoordinatorGrid::TRow> users;
            for (const auto& u : UserList())
                users << TCoordinatorGrid::TRow{qint64(u->ID()), holderName(*u)};
            m_usersFree->setRows(users);
            m_usersCoord->setRows({});
        } else {
            m_usersFree->setRows(free);
            m_usersCoord->setRows(coord);
            if (ClientThread)
                ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
        }
        showKind(kind);
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        QList<TCoordinatorGrid::TRow> all;
        for (const auto& d : DepartmentList())
            all << TCoordinatorGrid::TRow{qint64(d->ID()), d->Dept_name()};
        // Every department starts free, with none coordinated.
        m_departmentsFree->setRows(all);
        m_departmentsCoord->setRows({});
        return;
    }
    if (uid == QLatin1String(Uid::check_admin_exist)) {
        if (ExistsCheckResult == kExistsTaken) {
            CloseProgressNotice();
            clearPasswords();
            MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::OperatorNameExists), MessageBox::Kind::Error);
            ui->eName->setFocus();
            return;
        }
        save();
        return;
    }
    if (uid == QLatin1String(Uid::add_admin) || uid == QLatin1String(Uid::edit_admin)) {
        CloseProgressNotice();
        // The session follows its own record only now that the server has it.
        if (DM && ID_Edit >= 0 && ID_Edit == DM->LoggedUser.ID) {
            DM->LoggedUser.UserName = m_savedName.left(30);
            DM->LoggedUser.AccessLevel = rights;
            if (!m_savedPassword.isEmpty())
                DM->LoggedUser.Password = m_savedPassword;
        }
        // The password is wiped before the success message, which then closes the dialog.
        clearPasswords();
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::OperatorSaved), MessageBox::Kind::Information);
        accept();
    }
}
