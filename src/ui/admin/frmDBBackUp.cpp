/*
 * Makes a server-side copy of the database and lists the existing copies in a grid set up by the
 * restore window's helpers. The constructor asks for the list at once. backUp checks the
 * description, asks for confirmation and sends the copy request. A successful copy answer stores
 * its description in m_made and asks for the list again; that answer fills the grid and selects
 * the copy. updateButton runs after each request and answer, so the button follows the waiting
 * state.
 */
#include "ui/admin/frmDBBackUp.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/DBFileName.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/admin/frmDBRestore_SelectFile.h"
#include "ui_frmDBBackUp.h"
#include "wire/BackupName.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QHeaderView>

TfrmDBBackUp::TfrmDBBackUp(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightSettingsMenu), ui(std::make_unique<Ui::TfrmDBBackUp>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmDBBackUp"));
    SetupBackupGrid(ui->ng);
    retranslateTexts();
    connect(ui->eDescription, &QLineEdit::textChanged, this, &TfrmDBBackUp::updateButton);
    connect(ui->btnBackUp, &QPushButton::clicked, this, &TfrmDBBackUp::backUp);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmDBBackUp::retranslateTexts);
    setBusyWidgets({ui->eDescription, ui->ng});
    updateButton();
    requestList();
}

TfrmDBBackUp::~TfrmDBBackUp()
{
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmDBBackUp::retranslateTexts()
{
    SetBackupGridHeaders(ui->ng);
    ui->lRule->setText(ResStr(Rs::BackupRule));
}

void TfrmDBBackUp::requestList()
{
    if (ClientThread)
        ask(QLatin1String(Uid::db_getlist), [&] { return ClientThread->DB_GetList(handle()); });
}

void TfrmDBBackUp::updateButton()
{
    ui->btnBackUp->setEnabled(!waiting() && BackupName::IsSafeDescription(ui->eDescription->text().trimmed()));
}

void TfrmDBBackUp::backUp()
{
    // Repeats the button's checks because backUp is public and can be called while the button is
    // disabled.
    if (waiting() || !ClientThread)
        return;
    const QString description = ui->eDescription->text().trimmed();
    if (!BackupName::IsSafeDescription(description)) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::BackupRule), MessageBox::Kind::Error);
        ui->eDescription->setFocus();
        return;
    }
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::BackupAsk), MessageBox::Kind::Question))
        return;
    LinkStatus().log(ResStr(Rs::BackupCreating), 1);
    ask(QLatin1String(Uid::db_backup), [&] { return ClientThread->DB_BackUp(description, handle()); });
    // Runs after ask so the button is disabled while the answer is awaited.
    updateButton();
}

void TfrmDBBackUp::onAnswer(const QString& uid, int code)
{
    updateButton();
    // A failed list or copy is reported, and m_made stays set until a list arrives.
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::db_getlist)) {
        FillBackupGrid(ui->ng);
        // The server lists the newest first: the first copy under the
        // description just used is the one made.
        for (int r = 0; !m_made.isEmpty() && r < ui->ng->rowCount(); ++r)
            if (ui->ng->item(r, 1)->text() == m_made) {
                ui->ng->setCurrentCell(r, 1);
                break;
            }
        // Cleared after every list so a later refresh does not select that copy again.
        m_made.clear();
        return;
    }
    LinkStatus().log(ResStr(Rs::BackupDone), 1);
    // The description is read back from the field before the field is emptied for the next copy.
    m_made = ui->eDescription->text().trimmed();
    ui->eDescription->clear();
    requestList();
}
