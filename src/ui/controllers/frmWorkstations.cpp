/*
 * Lists the workstations known to the server in a grid and lets the operator add, edit and delete
 * them; each change goes to the server through WorkstationCmd. The grid is filled from m_list, the
 * window's own copies of the server's list. requestList reloads that list after every change the
 * server accepts. Add and edit share one editor panel: while it is shown, the grid and the command
 * buttons are disabled, and Confirm, Cancel or Escape close it. ToEdit and m_editId tell Confirm
 * whether to add a workstation or change one, and m_keepId picks the row to select after the next
 * reload.
 */
#include "ui/controllers/frmWorkstations.h"

#include "link/ClientThread.h"
#include "model/Workstation.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"
#include "ui_frmWorkstations.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShortcut>

namespace {

// ColID is hidden; it holds the server ID as text, which selectedId reads back.
enum Column { ColNo, ColDescription, ColName, ColIP, ColID, ColCount };

// Operation codes passed to WorkstationCmd; the list request sends no record, while the other
// three send a TWorkstation.
constexpr int kCmdList = 0;
constexpr int kCmdAdd = 1;
constexpr int kCmdEdit = 2;
constexpr int kCmdDelete = 3;

// The IP prefilled for a new workstation.
const QString kDefaultIP = QStringLiteral("127.0.0.1");

} // namespace

TfrmWorkstations::TfrmWorkstations(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightWorkstations), ui(std::make_unique<Ui::TfrmWorkstations>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmWorkstations"));

    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    ui->eIP->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet)), ui->eIP));

    ui->ngWorkstations->setColumnCount(ColCount);
    ui->ngWorkstations->setColumnHidden(ColID, true);
    ui->ngWorkstations->verticalHeader()->setVisible(false);
    ui->ngWorkstations->horizontalHeader()->setStretchLastSection(false);
    ui->ngWorkstations->horizontalHeader()->setSectionResizeMode(ColDescription, QHeaderView::Stretch);
    ui->ngWorkstations->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    ui->ngWorkstations->setColumnWidth(ColNo, 40);
    ui->ngWorkstations->setColumnWidth(ColIP, 120);
    setHeaders();

    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmWorkstations::btnAddClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TfrmWorkstations::btnEditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmWorkstations::btnDeleteClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &TfrmWorkstations::btnConfirmClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmWorkstations::btnCancelClick);
    // The command keys (a button's own shortcut would be reset with every new caption).
    new QShortcut(QKeySequence(Qt::Key_Insert), this, this, &TfrmWorkstations::btnAddClick);
    new QShortcut(QKeySequence(Qt::Key_F2), this, this, &TfrmWorkstations::btnEditClick);
    new QShortcut(QKeySequence(Qt::Key_Delete), this, this, &TfrmWorkstations::btnDeleteClick);
    // A double-click edits the row, as F2 does. Each command method checks for itself whether it
    // may run, because keys and clicks can arrive while the editor is open or the grid is
    // disabled.
    connect(ui->ngWorkstations, &QTableWidget::cellDoubleClicked, this, &TfrmWorkstations::btnEditClick);
    // Descriptions and names are trimmed when editing ends; btnConfirmClick trims again for text
    // that is confirmed without leaving the field.
    for (QLineEdit* e : {ui->eDescription, ui->eName})
        connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(e->text().trimmed()); });
    // eventFilter turns Enter into Edit on the grid and into Confirm in the three edit fields, and
    // swallows the key in all four.
    for (QWidget* w : {static_cast<QWidget*>(ui->ngWorkstations), static_cast<QWidget*>(ui->eDescription),
                       static_cast<QWidget*>(ui->eName), static_cast<QWidget*>(ui->eIP)})
        w->installEventFilter(this);

    setBusyWidgets({ui->ngWorkstations, ui->btnAdd, ui->btnEdit, ui->btnDelete});
    // The window starts with the editor hidden and the grid disabled until the list arrives.
    showEditor(false);
    requestList();
}

TfrmWorkstations::~TfrmWorkstations()
{
    // The child widgets outlive this class while the base destroys them: their
    // last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmWorkstations::setHeaders()
{
    ui->ngWorkstations->setHorizontalHeaderLabels(
        {ResStr(Rs::WorkstationColNo), ResStr(Rs::WorkstationColDescription), ResStr(Rs::WorkstationColName),
         ResStr(Rs::WorkstationColIP), QStringLiteral("ID")});
}

bool TfrmWorkstations::editorShown() const
{
    return !ui->pnlEdit->isHidden();
}

// The grid stays disabled until the list's answer; with no client thread nothing is asked, and it
// stays disabled.
void TfrmWorkstations::requestList()
{
    ui->ngWorkstations->setEnabled(false);
    if (!ClientThread)
        return;
    ask(QLatin1String(Uid::workstation_list), [&] { return ClientThread->WorkstationCmd(handle(), kCmdList, nullptr); });
}

// Rebuilds every row from m_list, numbering the rows from 1. It selects the first row, or the row
// whose ID equals m_keepId when that is non-zero and present; an empty list selects nothing.
void TfrmWorkstations::fillGrid()
{
    QTableWidget* g = ui->ngWorkstations;
    g->setRowCount(0);
    g->setRowCount(int(m_list.size()));
    int select = m_list.empty() ? -1 : 0;
    for (int r = 0; r < int(m_list.size()); ++r) {
        const TWorkstation& ws = *m_list[size_t(r)];
        auto* no = new QTableWidgetItem(QString::number(r + 1));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(r, ColNo, no);
        g->setItem(r, ColDescription, new QTableWidgetItem(ws.Description));
        g->setItem(r, ColName, new QTableWidgetItem(ws.Name));
        g->setItem(r, ColIP, new QTableWidgetItem(ws.IP));
        g->setItem(r, ColID, new QTableWidgetItem(QString::number(ws.ID)));
        if (m_keepId != 0 && ws.ID == m_keepId)
            select = r;
    }
    if (select >= 0)
        g->setCurrentCell(select, ColDescription);
}

// Returns 0 when no row is current.
qint64 TfrmWorkstations::selectedId() const
{
    const int row = ui->ngWorkstations->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ui->ngWorkstations->item(row, ColID) : nullptr;
    return item ? item->text().toLongLong() : 0;
}

// Switches between the editor and the grid. While editing, the grid, Add, Edit, Delete and Exit
// are disabled and Cancel is enabled, and the reverse when the editor closes. Focus moves to the
// description field or back to the grid.
void TfrmWorkstations::showEditor(bool on)
{
    ui->pnlEdit->setVisible(on);
    ui->ngWorkstations->setEnabled(!on);
    ui->btnCancel->setEnabled(on);
    ui->btnExit->setEnabled(!on);
    for (QPushButton* b : {ui->btnAdd, ui->btnEdit, ui->btnDelete})
        b->setEnabled(!on);
    if (on) {
        ui->eDescription->setFocus();
        ui->eDescription->selectAll();
    } else {
        ui->ngWorkstations->setFocus();
    }
}

void TfrmWorkstations::btnAddClick()
{
    // Ignored while editing and while the grid is disabled during a list request.
    if (editorShown() || !ui->ngWorkstations->isEnabled())
        return;
    // With ToEdit false and m_editId 0, btnConfirmClick sends an add with ID 0.
    ToEdit = false;
    m_editId = 0;
    ui->eDescription->clear();
    ui->eName->clear();
    ui->eIP->setText(kDefaultIP);
    showEditor(true);
}

void TfrmWorkstations::btnEditClick()
{
    if (editorShown() || !ui->ngWorkstations->isEnabled())
        return;
    const int row = ui->ngWorkstations->currentRow();
    if (row < 0)
        return;
    ToEdit = true;
    // The ID comes from the hidden column, and the editor copies the row's texts as the grid shows
    // them.
    m_editId = selectedId();
    ui->eDescription->setText(ui->ngWorkstations->item(row, ColDescription)->text());
    ui->eName->setText(ui->ngWorkstations->item(row, ColName)->text());
    ui->eIP->setText(ui->ngWorkstations->item(row, ColIP)->text());
    showEditor(true);
}

void TfrmWorkstations::btnDeleteClick()
{
    if (editorShown() || !ui->ngWorkstations->isEnabled() || ui->ngWorkstations->currentRow() < 0 || !ClientThread)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::WorkstationAskDelete), MessageBox::Kind::Question))
        return;
    // The record sent carries only the ID.
    TWorkstation ws;
    ws.ID = selectedId();
    if (!ask(QLatin1String(Uid::workstation_delete), [&] { return ClientThread->WorkstationCmd(handle(), kCmdDelete, &ws); }))
        return;
    // Gone from the grid at once; the server's list follows its answer.
    const int row = ui->ngWorkstations->currentRow();
    // The row is dropped from m_list before the server answers. With m_keepId at 0, fillGrid
    // selects the first row, and the next lines replace that with the same index or the last row:
    // deleting index 4 of five rows selects index 3.
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i]->ID == ws.ID) {
            m_list.erase(m_list.begin() + qsizetype(i));
            break;
        }
    m_keepId = 0;
    fillGrid();
    if (ui->ngWorkstations->rowCount() > 0)
        ui->ngWorkstations->setCurrentCell(qMin(row, ui->ngWorkstations->rowCount() - 1), ColDescription);
}

// Looks for another workstation with the same description or name (compared case-insensitively) or
// the same IP (compared exactly). All names are checked before any IP, so a record that clashes
// both ways reports kind 1. With skipId 0 every entry is checked; otherwise the entry with that
// ID, the one being edited, is passed over. Returns the kind (1 for a name, 2 for an IP, 0 for
// none) and the clashing ID.
TfrmWorkstations::TClash TfrmWorkstations::FindClash(const std::vector<std::unique_ptr<TWorkstation>>& list,
                                                     const TWorkstation& ws, qint64 skipId)
{
    auto other = [skipId](const TWorkstation& e) { return skipId == 0 || e.ID != skipId; };
    for (const auto& e : list)
        if (other(*e) && (e->Description.compare(ws.Description, Qt::CaseInsensitive) == 0 ||
                          e->Name.compare(ws.Name, Qt::CaseInsensitive) == 0))
            return {1, e->ID};
    for (const auto& e : list)
        if (other(*e) && e->IP == ws.IP)
            return {2, e->ID};
    return {};
}

void TfrmWorkstations::btnConfirmClick()
{
    if (!editorShown())
        return;
    // An incomplete or invalid IP keeps the editor open, with focus on the IP field.
    if (!ui->eIP->hasAcceptableInput()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::WorkstationInvalidIP), MessageBox::Kind::Error);
        ui->eIP->setFocus();
        return;
    }
    TWorkstation ws;
    // An add sends ID 0; an edit sends the ID of the row it was opened on.
    ws.ID = ToEdit ? m_editId : 0;
    ws.Description = ui->eDescription->text().trimmed();
    ws.Name = ui->eName->text().trimmed();
    ws.IP = ui->eIP->text();
    // The editor is closed before the clash check, so a clash message appears with the editor
    // already closed.
    showEditor(false);
    const TClash clash = FindClash(m_list, ws, ToEdit ? m_editId : 0);
    if (clash.kind != 0) {
        MessageBox::show(ResStr(Rs::CaptionError),
                         ResStr(clash.kind == 1 ? Rs::WorkstationNameExists : Rs::WorkstationIPExists),
                         MessageBox::Kind::Error);
        return;
    }
    if (!ClientThread)
        return;
    // After the reload the edited workstation is selected again; an add, with ID 0, selects the
    // first row.
    m_keepId = ws.ID;
    if (ToEdit)
        ask(QLatin1String(Uid::workstation_edit), [&] { return ClientThread->WorkstationCmd(handle(), kCmdEdit, &ws); });
    else
        ask(QLatin1String(Uid::workstation_add), [&] { return ClientThread->WorkstationCmd(handle(), kCmdAdd, &ws); });
}

void TfrmWorkstations::btnCancelClick()
{
    if (!editorShown())
        return;
    // The editor closes only if the operator confirms the discard.
    if (MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::WorkstationDiscard), MessageBox::Kind::Question))
        showEditor(false);
}

void TfrmWorkstations::reject()
{
    // Escape in the editor discards the changes (after asking), not the window.
    if (editorShown()) {
        btnCancelClick();
        return;
    }
    TWindowBase<QDialog>::reject();
}

bool TfrmWorkstations::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->ngWorkstations)
                btnEditClick();
            else
                btnConfirmClick();
            return true;
        }
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}

void TfrmWorkstations::onAnswer(const QString& uid, int code)
{
    // The wait re-enabled the busy widgets: the editor's state decides.
    showEditor(editorShown());
    if (uid == QLatin1String(Uid::workstation_list)) {
        if (code != ResultCode::Ready) {
            CloseProgressNotice();
            showFailure(code);
            // On failure the rows already shown stay usable unless the editor is open.
            ui->ngWorkstations->setEnabled(!editorShown());
            return;
        }
        m_list.clear();
        // m_list takes its own copies of the server's records, so erasing from m_list leaves
        // WorkstationList untouched.
        for (const auto& ws : WorkstationList())
            m_list.push_back(std::make_unique<TWorkstation>(*ws));
        fillGrid();
        ui->ngWorkstations->setEnabled(!editorShown());
        ui->btnAdd->setEnabled(!editorShown());
        return;
    }
    // These are the add, edit and delete answers, and success reloads the list. A failed add or
    // edit changed nothing locally, so the grid already matches the server.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        // A refused delete took the row away already: the list shows what the server kept.
        if (uid == QLatin1String(Uid::workstation_delete))
            requestList();
        return;
    }
    requestList();
}
