/*
 * Lists operators so one can be edited or deleted. The constructor asks the server for the
 * operator list, onAnswer() copies each name and ID into m_operators, and fillGrid() shows those
 * matching the filter. OK or a double-click takes the selected row and asks for the signed-in
 * operator's password again. It then either opens the editor or, after a confirmation, sends the
 * delete request, and the answer to that request closes the chooser.
 */
#include "ui/admin/frmSoftwareUsers.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "model/LoginUser.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/admin/frmSoftwareUserAddEdit.h"
#include "ui/common/InputBox.h"
#include "wire/Uids.h"
#include "ui_frmSoftwareUsers.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Passed to setLogFunction() just before the delete request is sent.
constexpr int kLogDeleteOperator = 10;
}

TfrmSoftwareUsers::TfrmSoftwareUsers(QWidget* parent, bool ToEdit_)
    : TWindowBase<QDialog>(parent, rightManageOperators), ui(std::make_unique<Ui::TfrmSoftwareUsers>()),
      ToEdit(ToEdit_)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSoftwareUsers"));
    ui->ngOperators->setColumnCount(1);
    ui->ngOperators->verticalHeader()->setVisible(false);
    ui->ngOperators->horizontalHeader()->setStretchLastSection(true);
    setTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmSoftwareUsers::setTexts);

    connect(ui->eFilter, &QLineEdit::textChanged, this, &TfrmSoftwareUsers::fillGrid);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmSoftwareUsers::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ngOperators, &QTableWidget::cellDoubleClicked, this, &TfrmSoftwareUsers::btnOKClick);
    // OK and the grid are disabled while any ask of this window is pending.
    setBusyWidgets({ui->btnOK, ui->ngOperators});
    requestList();
}

TfrmSoftwareUsers::~TfrmSoftwareUsers()
{
    // Every child's connections to this window are dropped first, so signals that children emit
    // while being destroyed no longer reach this window's slots.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmSoftwareUsers::setTexts()
{
    setWindowTitle(ResStr(ToEdit ? Rs::OperatorEditTitle : Rs::OperatorRemoveTitle));
    ui->ngOperators->setHorizontalHeaderLabels({ResStr(Rs::OperatorColOperator)});
}

void TfrmSoftwareUsers::requestList()
{
    if (!ClientThread)
        return;
    ask(QLatin1String(Uid::software_user_rights), [&] { return ClientThread->GetSoftwareUserRights(handle(), 0); });
}

QStringList TfrmSoftwareUsers::shownNames() const
{
    QStringList out;
    for (int r = 0; r < ui->ngOperators->rowCount(); ++r)
        out << ui->ngOperators->item(r, 0)->text();
    return out;
}

void TfrmSoftwareUsers::fillGrid()
{
    const QString filter = ui->eFilter->text();
    QTableWidget* g = ui->ngOperators;
    g->setRowCount(0);
    for (const TEntry& e : std::as_const(m_operators)) {
        // Matching is a case-insensitive substring test, so an empty filter keeps every operator;
        // for example, filter "ad" keeps both "Admin" and "Head office".
        if (!e.name.contains(filter, Qt::CaseInsensitive))
            continue;
        const int r = g->rowCount();
        g->insertRow(r);
        auto* item = new QTableWidgetItem(e.name);
        // The operator ID is kept in UserRole so that btnOKClick() can read it back from the
        // chosen row.
        item->setData(Qt::UserRole, e.id);
        g->setItem(r, 0, item);
    }
    // The first match is selected so that OK works without a click; with no rows, btnOKClick()
    // finds no current row and does nothing.
    if (g->rowCount() > 0)
        g->setCurrentCell(0, 0);
}

void TfrmSoftwareUsers::onAnswer(const QString& uid, int code)
{
    // Any failure closes the progress notice and shows the error; a failed delete also closes the
    // chooser, while a failed list leaves it open.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        if (uid == QLatin1String(Uid::delete_admin))
            reject();
        return;
    }
    if (uid == QLatin1String(Uid::software_user_rights)) {
        m_operators.clear();
        for (const auto& op : SoftwareUserRightsList()) {
            // A server may hand out passwords with the list: they are not kept.
            op->forgetPassword();
            m_operators.append({qint64(op->ID()), op->UserName()});
        }
        fillGrid();
        ui->eFilter->setFocus();
        return;
    }
    if (uid == QLatin1String(Uid::delete_admin))
        accept();
}

void TfrmSoftwareUsers::btnOKClick()
{
    const int row = ui->ngOperators->currentRow();
    // Nothing happens without a selected row, while an ask is pending, or without DM.
    if (row < 0 || waiting() || !DM)
        return;
    const qint64 id = ui->ngOperators->item(row, 0)->data(Qt::UserRole).toLongLong();
    const QString name = ui->ngOperators->item(row, 0)->text();
    // Cancelling the password box ends the action quietly; otherwise the typed text must equal the
    // signed-in operator's password before either editing or deleting.
    const std::optional<QString> typed =
        InputBox::askPassword(ResStr(Rs::CaptionInformation), ResStr(Rs::OperatorAskPassword));
    if (!typed)
        return;
    if (*typed != DM->LoggedUser.Password) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::OperatorWrongPassword),
                         MessageBox::Kind::Information);
        return;
    }
    if (ToEdit) {
        // The editor runs as a window of its own; this chooser's work is done.
        auto* editor = new TfrmSoftwareUserAddEdit(parentWidget(), id);
        // Nothing here keeps the editor pointer, so WA_DeleteOnClose frees the editor when it
        // closes; it takes the chooser's parent as its own, not the chooser.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
        accept();
        return;
    }
    if (id == DM->LoggedUser.ID) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::OperatorCannotRemoveSelf),
                         MessageBox::Kind::Information);
        return;
    }
    // Declining the confirmation closes the chooser rather than returning to the list.
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::OperatorConfirmRemove).arg(name),
                          MessageBox::Kind::Question)) {
        reject();
        return;
    }
    if (!ClientThread)
        return;
    ClientThread->setLogFunction(kLogDeleteOperator);
    ask(QLatin1String(Uid::delete_admin), [&] { return ClientThread->DeleteAdmin(handle(), id); });
}
