/*
 * Lets the operator pick an employee from a list sorted by name and tick, for each controller
 * frame, which of its readers count for that employee. Selecting a row sends a read and disables
 * the grid while it is on its way. onAnswer clears every frame, ticks the readers the answer names
 * and records the employee in m_loadedUser. pointsLoaded compares that employee with the selected
 * row to enable the frames and Save. Save sends one entry per frame, with the audit code set
 * first. Search walks the list up or down from a given row without wrapping.
 */
#include "ui/worktime/frmWorkTimeAccessPoint.h"

#include "ui_frmWorkTimeAccessPoint.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/requests/RequestTypes.h"
#include "model/Controller.h"
#include "model/UserList.h"
#include "model/WorktimePoint.h"
#include "platform/Dialogs.h"
#include "ui/worktime/frameWorkTimePoint.h"
#include "wire/Uids.h"

#include <QCheckBox>
#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <algorithm>

namespace {

// Only the name cell carries the user and department ids, under the two roles below; the number
// and department cells hold text alone.
enum Col { ColNo, ColName, ColDepartment, ColCount };
constexpr int kUserIdRole = Qt::UserRole + 1;
constexpr int kDepartmentIdRole = Qt::UserRole + 2;

} // namespace

TfrmWorkTimeAccessPoint::TfrmWorkTimeAccessPoint(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightManageShifts), ui(std::make_unique<Ui::TfrmWorkTimeAccessPoint>())
{
    ui->setupUi(this);

    m_users = new QStandardItemModel(0, ColCount, this);
    ui->gvUsers->setModel(m_users);
    ui->gvUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->gvUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->gvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->gvUsers->verticalHeader()->hide();
    ui->gvUsers->setWordWrap(false);
    ui->gvUsers->horizontalHeader()->setSectionResizeMode(ColNo, QHeaderView::ResizeToContents);
    ui->gvUsers->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    ui->gvUsers->horizontalHeader()->setSectionResizeMode(ColDepartment, QHeaderView::ResizeToContents);
    // Fires whenever the current row changes, whether by a click or by setCurrentIndex from
    // search, selectUser or the constructor, so each of these starts a read.
    connect(ui->gvUsers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmWorkTimeAccessPoint::onUserSelected);

    connect(ui->btnSearch, &QPushButton::clicked, this, &TfrmWorkTimeAccessPoint::btnSearchClick);
    connect(ui->btnForward, &QPushButton::clicked, this, &TfrmWorkTimeAccessPoint::btnForwardClick);
    connect(ui->btnBack, &QPushButton::clicked, this, &TfrmWorkTimeAccessPoint::btnBackClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmWorkTimeAccessPoint::btnSaveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);

    fillUsers();
    buildFrames();
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmWorkTimeAccessPoint::retranslateTexts);
    // Enabling comes before the first row is made current. The read that selection starts then
    // disables the grid again. In the other order the grid would be re-enabled while that read is
    // still on its way.
    setGridEnabled(true);
    if (m_users->rowCount() > 0)
        ui->gvUsers->setCurrentIndex(m_users->index(0, ColName));
}

TfrmWorkTimeAccessPoint::~TfrmWorkTimeAccessPoint()
{
    // The child widgets outlive this class while the base destroys them:
    // their last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmWorkTimeAccessPoint::retranslateTexts()
{
    m_users->setHorizontalHeaderLabels(
        {ResStr(Rs::WtpColNo), ResStr(Rs::WtpColEmployee), ResStr(Rs::WtpColDepartment)});
}

// Users with ID 0 are left out, since selectedUser returns 0 to mean no row and onUserSelected
// ignores it.
void TfrmWorkTimeAccessPoint::fillUsers()
{
    struct Row {
        quint32 id;
        QString name, department;
        quint64 departmentId;
    };
    std::vector<Row> rows;
    for (const auto& u : UserList())
        if (u->ID() != 0)
            rows.push_back({quint32(u->ID()), u->FullName(), u->DEPT_NAME(), u->ID_DEPARTMENT()});
    // Names are compared case-insensitively under Bulgarian collation. stable_sort keeps equal
    // names in the user list's order.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return collator.compare(a.name, b.name) < 0; });
    // Clearing first lets a second call rebuild the list instead of appending to it.
    m_users->removeRows(0, m_users->rowCount());
    int n = 0;
    for (const Row& r : rows) {
        // The number is the position after sorting: the first name alphabetically gets 1.
        auto* no = new QStandardItem(QString::number(++n));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* name = new QStandardItem(r.name);
        name->setData(r.id, kUserIdRole);
        // The department id is kept as 64 bits here; btnSaveClick narrows it to quint32 when
        // sending.
        name->setData(qulonglong(r.departmentId), kDepartmentIdRole);
        m_users->appendRow({no, name, new QStandardItem(r.department)});
    }
}

void TfrmWorkTimeAccessPoint::buildFrames()
{
    // Tab order is chained from btnBack through reader 1 and then reader 2 of each frame, in
    // controller order, and finally to btnSave.
    QWidget* previous = ui->btnBack;
    for (const auto& c : ControllerList()) {
        auto* frame = new TframeWorkTimePoint(ui->pnlPoints);
        frame->setController(c->ID(), c->IP(), c->Description(), c->RFID_Description(1), c->RFID_Description(2));
        ui->layPoints->addWidget(frame);
        m_frames << frame;
        for (int n = 1; n <= 2; ++n) {
            setTabOrder(previous, frame->readerBox(n));
            previous = frame->readerBox(n);
        }
    }
    setTabOrder(previous, ui->btnSave);
    // The stretch after the last frame keeps the frames packed at the top of the panel.
    ui->layPoints->addStretch(1);
    // Long names wrap instead of widening the list.
    ui->sbPoints->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

quint32 TfrmWorkTimeAccessPoint::selectedUser() const
{
    const QModelIndex at = ui->gvUsers->currentIndex();
    // The id is read from the name column of the current row, whichever column the current cell is
    // in.
    return at.isValid() ? m_users->index(at.row(), ColName).data(kUserIdRole).toUInt() : 0;
}

void TfrmWorkTimeAccessPoint::selectUser(quint32 id)
{
    // Linear scan; the first row with the id becomes current, and an unknown id changes nothing.
    for (int r = 0; r < m_users->rowCount(); ++r)
        if (m_users->index(r, ColName).data(kUserIdRole).toUInt() == id) {
            ui->gvUsers->setCurrentIndex(m_users->index(r, ColName));
            return;
        }
}

void TfrmWorkTimeAccessPoint::setGridEnabled(bool on)
{
    ui->gvUsers->setEnabled(on);
    // The frames and Save need both the enabled grid and loaded points. After a failed read, for
    // example, m_loadedUser stays 0, so they stay disabled while the list is usable again.
    ui->pnlPoints->setEnabled(on && pointsLoaded());
    ui->btnSave->setEnabled(on && pointsLoaded());
}

void TfrmWorkTimeAccessPoint::onUserSelected()
{
    const quint32 id = selectedUser();
    if (id == 0 || !ClientThread)
        return;
    // Clearing m_loadedUser makes pointsLoaded false until the answer arrives. m_askedUser lets
    // onAnswer drop an answer about a different employee.
    m_loadedUser = 0;
    m_askedUser = id;
    const bool sent = ask(QLatin1String(Uid::get_worktime_point),
                          [&] { return ClientThread->GetWorktimePoint_RFID(handle(), id); });
    // If the request could not be sent, the list stays enabled, but the frames stay disabled.
    setGridEnabled(!sent);
}

// --- Search ------------------------------------------------------------------------------------

void TfrmWorkTimeAccessPoint::search(int from, int step)
{
    const QString text = ui->eSearch->text().trimmed();
    // Not while an employee's points are on their way.
    if (text.isEmpty() || waiting())
        return;
    // The scan stops at either end without wrapping. From the last row, Forward starts at
    // rowCount, finds nothing and reports the text as not found.
    for (int r = from; r >= 0 && r < m_users->rowCount(); r += step)
        if (m_users->index(r, ColName).data().toString().contains(text, Qt::CaseInsensitive)) {
            ui->gvUsers->setCurrentIndex(m_users->index(r, ColName));
            ui->gvUsers->scrollTo(m_users->index(r, ColName));
            return;
        }
    MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::WtpNotFound).arg(text),
                     MessageBox::Kind::Information);
}

void TfrmWorkTimeAccessPoint::btnSearchClick()
{
    search(0, 1);
}

void TfrmWorkTimeAccessPoint::btnForwardClick()
{
    // With no current row, row() is -1, so Forward starts at row 0.
    search(ui->gvUsers->currentIndex().row() + 1, 1);
}

void TfrmWorkTimeAccessPoint::btnBackClick()
{
    const int row = ui->gvUsers->currentIndex().row();
    // With no current row, Back starts from the last row.
    search(row < 0 ? m_users->rowCount() - 1 : row - 1, -1);
}

// --- Save --------------------------------------------------------------------------------------

void TfrmWorkTimeAccessPoint::btnSaveClick()
{
    if (!pointsLoaded() || !ClientThread)
        return;
    // The department sent is the one stored on the current row's name cell.
    const QModelIndex at = m_users->index(ui->gvUsers->currentIndex().row(), ColName);
    TReqWorktimePoint points;
    points.ID_User = selectedUser();
    points.ID_Department = quint32(at.data(kDepartmentIdRole).toULongLong());
    // Every frame sends an entry, even with both readers unticked; each reader goes as 1 or 0.
    for (const TframeWorkTimePoint* f : m_frames)
        points.WorktimeRFID.append({f->ID_Controller(), quint8(f->reader(1) ? 1 : 0), quint8(f->reader(2) ? 1 : 0)});
    // The audit code is set before the ask so that it applies to this save request.
    ClientThread->setLogFunction(kAuditSetPoints);
    const bool sent = ask(QLatin1String(Uid::set_worktime_point),
                          [&] { return ClientThread->SetWorktimePoint_RFID(handle(), &points); });
    setGridEnabled(!sent);
}

void TfrmWorkTimeAccessPoint::onAnswer(const QString& uid, int code)
{
    if (uid == QLatin1String(Uid::get_worktime_point)) {
        // A Ready answer with no result still clears every box and counts as loaded for the asked
        // employee.
        const auto& result = WorktimePointResult();
        // Only the points of the employee asked about are shown.
        if (code == ResultCode::Ready && (!result || result->ID_User() == m_askedUser)) {
            // Readers 1 to 4 of every frame are cleared first, so a controller the answer does not
            // name stays unticked.
            for (TframeWorkTimePoint* f : m_frames)
                for (int n = 1; n <= 4; ++n)
                    f->setReader(n, false);
            if (result)
                for (const auto& p : result->WorktimeRFID)
                    for (TframeWorkTimePoint* f : m_frames)
                        if (f->ID_Controller() == p->ID_Controller()) {
                            f->setReader(1, p->RFID_1() != 0);
                            f->setReader(2, p->RFID_2() != 0);
                        }
            // pointsLoaded now holds only while this employee's row stays selected.
            m_loadedUser = m_askedUser;
        }
    }
    // Every answer, including a save's answer and a failure, re-enables the list. A save's answer
    // leaves m_loadedUser and the boxes as they are.
    setGridEnabled(true);
    ui->gvUsers->setFocus();
    if (code != ResultCode::Ready)
        showFailure(code);
}

void TfrmWorkTimeAccessPoint::keyPressEvent(QKeyEvent* e)
{
    // Enter in the search box searches from the first row.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && ui->eSearch->hasFocus()) {
        btnSearchClick();
        return;
    }
    TWindowBase<QDialog>::keyPressEvent(e);
}
