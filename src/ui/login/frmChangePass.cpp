/*
 * Lets the signed-in operator change their password. The typed current password must equal the one
 * held in DM->LoggedUser. The new password must match the repeat, must differ from the current one
 * and must be 1 to MaxPasswordLength characters long. When every check passes, an edit_admin
 * request is sent and the new password waits in m_pending. A Ready answer stores it as the
 * session's password and closes the dialog; a failure discards it.
 */
#include "ui/login/frmChangePass.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "app/LinkTexts.h"
#include "link/ClientThread.h"
#include "ui_frmChangePass.h"

#include <QKeyEvent>

// The password box of the sign-in window takes at most this many characters.
static constexpr int MaxPasswordLength = 20;

TfrmChangePass::TfrmChangePass(QWidget* parent)
    : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TfrmChangePass>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmChangePass"));
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmChangePass::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setBusyWidgets({ui->btnOK, ui->eCurrent, ui->eNew, ui->eRepeat});
    // The filter handles Enter in the three boxes so it steps through them.
    for (QLineEdit* e : {ui->eCurrent, ui->eNew, ui->eRepeat})
        e->installEventFilter(this);
}

TfrmChangePass::~TfrmChangePass() = default;

// The boxes are cleared on every show, so a reopened dialog never shows passwords typed earlier.
void TfrmChangePass::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    ui->eCurrent->clear();
    ui->eNew->clear();
    ui->eRepeat->clear();
    ui->eCurrent->setFocus();
}

bool TfrmChangePass::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter moves from current to new to repeat, and in the repeat box it presses OK.
        // Returning true keeps the key from reaching the box and the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->eCurrent)
                ui->eNew->setFocus();
            else if (watched == ui->eNew)
                ui->eRepeat->setFocus();
            else
                btnOKClick();
            return true;
        }
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}

void TfrmChangePass::btnOKClick()
{
    // Without DM the stored password counts as empty, so only an empty current box passes the
    // first check.
    const QString current = DM ? DM->LoggedUser.Password : QString();
    const QString typedNew = ui->eNew->text();
    if (ui->eCurrent->text() != current) {
        ShowMessageBox(ResStr(Rs::CaptionInformation), ResStr(Rs::WrongPassword), MessageBox::Kind::Information);
        ui->eCurrent->setFocus();
        ui->eCurrent->selectAll();
        return;
    }
    if (typedNew != ui->eRepeat->text()) {
        ShowMessageBox(ResStr(Rs::CaptionError), ResStr(Rs::WrongPassword), MessageBox::Kind::Error);
        ui->eNew->setFocus();
        return;
    }
    // The checks run in order: current password, repeat, sameness, then length. Each failure shows
    // a message and stops.
    if (typedNew == current) {
        ShowMessageBox(ResStr(Rs::CaptionError), ResStr(Rs::NewPasswordSame),
                       MessageBox::Kind::Error);
        return;
    }
    // An empty password, or one longer than the sign-in box accepts, could never be typed again.
    if (typedNew.isEmpty() || typedNew.size() > MaxPasswordLength) {
        ShowMessageBox(ResStr(Rs::CaptionError),
                       ResStr(Rs::PasswordLength).arg(MaxPasswordLength),
                       MessageBox::Kind::Error);
        ui->eNew->setFocus();
        return;
    }
    // With no ClientThread or no DM, nothing is sent and no message is shown.
    if (!ClientThread || !DM)
        return;
    // Kept so the answer can apply the password that was sent, whatever the boxes hold by then.
    m_pending = typedNew;
    ask(QLatin1String(Uid::edit_admin), [&] {
        return ClientThread->EditAdmin(handle(), DM->LoggedUser.ID, QString(), typedNew, QString(), {},
                                       {}, 0, true);
    });
}

void TfrmChangePass::onAnswer(const QString&, int code)
{
    // On failure the stored password stays as it was and the dialog remains open.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        m_pending.clear();
        return;
    }
    // The session goes on with the new password.
    if (DM && !m_pending.isEmpty())
        DM->LoggedUser.Password = m_pending;
    m_pending.clear();
    accept();
}
