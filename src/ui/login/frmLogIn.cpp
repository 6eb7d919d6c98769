/*
 * The sign-in window. It asks the server for the operator list and repeats the request every
 * second until a list arrives. With six or more operators it shows a name box where the operator
 * types their name; otherwise they pick a row in the grid. The sign-in request sends the chosen
 * row's name and the password, and records that row in m_sent. When the answer brings a session,
 * m_sent and the password fill DM->LoggedUser, the typed name is written to the last-session file,
 * and the dialog is accepted. Escape, like the shut-down button, asks before rejecting.
 */
#include "ui/login/frmLogIn.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"

#include "app/DM.h"
#include "i18n/OtherVendor.h"
#include "i18n/Qlxranslator.h"
#include "app/Helpers.h"
#include "app/LinkTexts.h"
#include "ui/login/frmServerConnectionSettings.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/LoginUser.h"
#include "platform/IniFile.h"
#include "ui_frmLogIn.h"

#include <QFile>
#include <QKeyEvent>
#include <QShowEvent>

namespace {
// The access and ID columns are hidden; they are kept in the grid only so sendLogin can read them.
enum { colName = 0, colAccess = 1, colId = 2 };

} // namespace

TfrmLogIn::TfrmLogIn(QWidget* parent)
    : TResultWindow<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TfrmLogIn>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmLogIn"));
    modeWait = false;
    // Stays set until the first show, so a selectLanguage call made before showing does not reach
    // ChooseLanguage or send a request.
    IsDisabledUpdateLanguage = true;

    ui->ngLogin->setColumnCount(3);
    ui->ngLogin->setHorizontalHeaderLabels({ResStr(Rs::ColOperator), QString(), QString()});
    ui->ngLogin->setColumnHidden(colAccess, true);
    ui->ngLogin->setColumnHidden(colId, true);

    // Only the languages the branding offers (all without a reseller's bundle).
    for (const auto& [id, name] : ChoosableLanguages())
        ui->cbLanguage->addItem(name, id);
    ui->cbLanguage->setEnabled(true);
    if (const TOtherVendor* vendor = OtherVendor(); vendor && !vendor->icoOtherVendor.isNull())
        setWindowIcon(vendor->icoOtherVendor);

    // The name box stays hidden and OK stays disabled until fillOperators has an operator list.
    ui->lUsername->setVisible(false);
    ui->eUsername->setVisible(false);
    ui->btnOK->setEnabled(false);

    acOptions = new QAction(ResStr(Rs::ConnectionSettings), this);
    acOptions->setObjectName(QStringLiteral("acOptions"));
    ui->btnOptions->setDefaultAction(acOptions);
    // The default action puts its own text on the button, so the ellipsis is set after it;
    // retranslateTexts sets it again after changing the action's text.
    ui->btnOptions->setText(QStringLiteral("…"));
    acRefresh = new QAction(this);
    acRefresh->setObjectName(QStringLiteral("acRefresh"));
    acRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(acRefresh);

    connect(acOptions, &QAction::triggered, this, &TfrmLogIn::acOptionsExecute);
    connect(acRefresh, &QAction::triggered, this, &TfrmLogIn::acRefreshExecute);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmLogIn::btnOKClick);
    connect(ui->btnShutDown, &QPushButton::clicked, this, &TfrmLogIn::btnShutDownClick);
    connect(ui->cbLanguage, &QComboBox::currentIndexChanged, this, &TfrmLogIn::cbLanguageChange);
    connect(ui->eUsername, &QLineEdit::textEdited, this, &TfrmLogIn::eUsernameChange);
    connect(ui->ngLogin, &QTableWidget::itemSelectionChanged, this, &TfrmLogIn::ngLoginSelect);
    connect(ui->ngLogin, &QTableWidget::cellClicked, this, [this] { ngLoginSelect(); });
    ui->ePassword->installEventFilter(this);
    ui->eUsername->installEventFilter(this);

    tmrTryAgain.setObjectName(QStringLiteral("tmrTryAgain"));
    // While the timer runs, the list is requested again each second.
    tmrTryAgain.setInterval(1000);
    connect(&tmrTryAgain, &QTimer::timeout, this, &TfrmLogIn::tmrTryAgainTimer);

    fitToTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmLogIn::retranslateTexts);
    ui->ePassword->setFocus();
    // Sends the first list request at once and starts the timer.
    tmrTryAgainTimer();
}

TfrmLogIn::~TfrmLogIn() = default;

void TfrmLogIn::retranslateTexts()
{
    ui->ngLogin->setHorizontalHeaderLabels({ResStr(Rs::ColOperator), QString(), QString()});
    acOptions->setText(ResStr(Rs::ConnectionSettings));
    acOptions->setToolTip(ResStr(Rs::ConnectionSettings));
    ui->btnOptions->setText(QStringLiteral("…"));
    fitToTexts();
}

// The window fits its texts in every language; it is not resized by hand.
void TfrmLogIn::fitToTexts()
{
    // The window is never smaller than 380 by 400.
    setFixedSize(sizeHint().expandedTo(QSize(380, 400)));
}

void TfrmLogIn::selectLanguage(int lang)
{
    const int i = ui->cbLanguage->findData(lang);
    if (i >= 0)
        ui->cbLanguage->setCurrentIndex(i);
}

bool TfrmLogIn::nameBoxShown() const
{
    return !ui->eUsername->isHidden();
}

void TfrmLogIn::showEvent(QShowEvent* e)
{
    // Done before the base showEvent, so the window appears at its final size.
    fitToTexts(); // translated since it was built
    TResultWindow<QDialog>::showEvent(e);
    IsDisabledUpdateLanguage = false;
    if (nameBoxShown() && ui->eUsername->text().isEmpty())
        ui->eUsername->setFocus();
    else
        ui->ePassword->setFocus();
}

void TfrmLogIn::setServerText(const QString& text, const QString& color)
{
    ui->lblServer->setText(text);
    ui->lblServer->setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

void TfrmLogIn::tmrTryAgainTimer()
{
    // Stopping and then starting the timer makes the next try a full second after this one; the
    // blue text shows that a request is on its way.
    tmrTryAgain.stop();
    setServerText(ResStr(Rs::SendingRequest), QStringLiteral("blue"));
    if (ClientThread)
        ClientThread->GetAdmins(handle(), 0);
    tmrTryAgain.start();
}

void TfrmLogIn::acRefreshExecute()
{
    if (ClientThread)
        ClientThread->GetAdmins(handle(), 0);
    // Disabled after its first use, so F5 sends the request only once.
    acRefresh->setEnabled(false); // acts once
}

void TfrmLogIn::onResult(const QString& name, int code)
{
    // A code of 1 or more is a failure. Only failures for sign-in or list requests, or for
    // "timeout", are shown, in red, using the generic error text when the code has no text of its
    // own.
    if (code >= 1) {
        if (!name.startsWith(QLatin1String(Uid::login)) && !name.startsWith(QLatin1String(Uid::l0g1n)) &&
            name != QLatin1String("timeout"))
            return;
        QString text = ResultCodeText(code);
        if (text.isEmpty())
            text = ResStr(Rs::ErrorCode).arg(code);
        setServerText(text, QStringLiteral("red"));
        CloseProgressNotice();
        return; // the retry timer keeps running
    }
    if (name.startsWith(QLatin1String(Uid::login))) {
        // A list has arrived: the retries stop and the grid is filled.
        tmrTryAgain.stop();
        setServerText(ResStr(Rs::AnswerOk), QStringLiteral("green"));
        fillOperators();
        return;
    }
    if (name.startsWith(QLatin1String(Uid::l0g1n))) {
        CloseProgressNotice();
        // A sign-in answer is refused when the link has no session or no request was recorded; the
        // password is cleared for another try.
        if (LinkStatus().session().isEmpty() || !m_sent.valid) {
            ShowMessageBox(ResStr(Rs::CaptionError), ResStr(Rs::IncorrectPassword), MessageBox::Kind::Error);
            ui->ePassword->clear();
            ui->ePassword->setFocus();
            return;
        }
        // The identity is the operator whose name was sent, whatever row is selected now.
        if (DM) {
            DM->LoggedUser.ID = static_cast<qint32>(m_sent.id);
            // The name is cut to 30 characters and the rights to 35; for example, a 40-character
            // name keeps its first 30.
            DM->LoggedUser.UserName = m_sent.name.left(30);
            DM->LoggedUser.AccessLevel = m_sent.access.left(35);
            // The session keeps the password as typed; frmChangePass checks the current password
            // against it.
            DM->LoggedUser.Password = ui->ePassword->text();
            DM->UpdateLinkStamp();
            TDM::LastSession s = DM->ReadLastSession();
            // The name box's text is saved whether or not the box was shown.
            s.userName = ui->eUsername->text();
            DM->WriteLastSession(s);
        }
        ui->ePassword->clear();
        accept();
    }
}

void TfrmLogIn::fillOperators()
{
    // Blocked so that filling the grid does not call ngLoginSelect and move the focus.
    const QSignalBlocker block(ui->ngLogin);
    ui->ngLogin->clearContents();
    const auto& list = LoginUserList();
    ui->ngLogin->setRowCount(int(list.size()));
    int row = 0;
    for (const auto& op : list) {
        // Only the name, the rights and the identifier are kept on screen.
        ui->ngLogin->setItem(row, colName, new QTableWidgetItem(op->UserName()));
        ui->ngLogin->setItem(row, colAccess, new QTableWidgetItem(op->AccessLvl()));
        ui->ngLogin->setItem(row, colId, new QTableWidgetItem(QString::number(op->ID())));
        ++row;
    }
    // With six or more operators the name box is used; with one to five, the first row is
    // selected; with none, OK keeps the state it had.
    if (row > 5) {
        ui->btnOK->setEnabled(true);
        ui->lUsername->setVisible(true);
        ui->eUsername->setVisible(true);
        if (DM) {
            // A missing last-session file is first written empty, so reading it always has a file
            // to read.
            if (!QFile::exists(DM->LastSessionFileName()))
                DM->WriteLastSession({});
            ui->eUsername->setText(DM->ReadLastSession().userName);
        }
        ui->eUsername->setFocus();
        ui->eUsername->selectAll();
        // Highlights the row that matches the name restored from the last session.
        eUsernameChange(ui->eUsername->text());
    } else if (row > 0) {
        ui->ngLogin->selectRow(0);
        ui->btnOK->setEnabled(true);
    }
}

void TfrmLogIn::ngLoginSelect()
{
    // Ignored while eUsernameChange is moving the selection.
    if (m_searching)
        return;
    const int row = ui->ngLogin->currentRow();
    if (nameBoxShown()) {
        // With the name box shown, clicking a row copies that operator's name into the box.
        if (row >= 0 && ui->ngLogin->item(row, colName)) {
            ui->eUsername->setText(ui->ngLogin->item(row, colName)->text());
            ui->eUsername->setFocus();
        }
    } else {
        ui->ePassword->setFocus();
    }
}

void TfrmLogIn::eUsernameChange(const QString& text)
{
    // First row from the top whose name begins with the typed text (exact case).
    m_searching = true;
    const QSignalBlocker block(ui->ngLogin);
    ui->ngLogin->clearSelection();
    ui->ngLogin->setCurrentItem(nullptr);
    // Typing "An" selects the first row that starts with "An", such as "Anna", but "an" does not
    // match it; empty text leaves no row selected.
    if (!text.isEmpty()) {
        for (int r = 0; r < ui->ngLogin->rowCount(); ++r) {
            const auto* it = ui->ngLogin->item(r, colName);
            if (it && it->text().startsWith(text, Qt::CaseSensitive)) {
                ui->ngLogin->selectRow(r);
                ui->ngLogin->scrollToItem(it);
                break;
            }
        }
    }
    m_searching = false;
}

bool TfrmLogIn::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TResultWindow<QDialog>::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the name box moves to the password box. In the password box it moves the focus
        // to OK and signs in if OK is enabled. The key is consumed either way.
        if (watched == ui->eUsername) {
            ui->ePassword->setFocus();
        } else if (watched == ui->ePassword) {
            ui->btnOK->setFocus();
            if (ui->btnOK->isEnabled())
                btnOKClick();
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Only when the name box is hidden do the list keys move the grid selection from the
        // boxes; when it is shown, the boxes handle the keys as usual.
        if (!nameBoxShown()) {
            // The boxes pass list keys on to the operator list.
            int row = qMax(0, ui->ngLogin->currentRow());
            const int last = ui->ngLogin->rowCount() - 1;
            if (last < 0)
                return true;
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Left)
                row = qMax(0, row - 1);
            else if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Right)
                row = qMin(last, row + 1);
            else if (k->key() == Qt::Key_PageUp)
                row = 0;
            else
                row = last;
            // The selection changes without calling ngLoginSelect, so the focus stays in the
            // password box.
            const QSignalBlocker block(ui->ngLogin);
            ui->ngLogin->selectRow(row);
            return true;
        }
        break;
    default:
        break;
    }
    return TResultWindow<QDialog>::eventFilter(watched, e);
}

void TfrmLogIn::btnOKClick()
{
    if (nameBoxShown()) {
        const QString typed = ui->eUsername->text();
        // Looks for an exact, case-sensitive match of the whole name, searching from the bottom,
        // so with duplicate names the lowest row is used. With no match, the name box is
        // reselected and nothing is sent.
        for (int r = ui->ngLogin->rowCount() - 1; r >= 0; --r) {
            const auto* it = ui->ngLogin->item(r, colName);
            if (it && it->text() == typed) {
                const QSignalBlocker block(ui->ngLogin);
                ui->ngLogin->selectRow(r);
                sendLogin(r);
                return;
            }
        }
        ui->eUsername->setFocus();
        ui->eUsername->selectAll();
        return;
    }
    // Without the name box, the current row is used; with no current row, nothing is sent.
    const int row = ui->ngLogin->currentRow();
    if (row >= 0)
        sendLogin(row);
}

void TfrmLogIn::sendLogin(int row)
{
    auto cell = [&](int col) {
        const auto* it = ui->ngLogin->item(row, col);
        return it ? it->text() : QString();
    };
    bool ok = false;
    // Recorded when the request is sent, so moving the selection while waiting does not change who
    // signs in; an ID that is not a number becomes 0.
    m_sent.id = cell(colId).toLongLong(&ok);
    if (!ok)
        m_sent.id = 0;
    m_sent.name = cell(colName);
    m_sent.access = cell(colAccess);
    m_sent.valid = true;
    if (ClientThread)
        ClientThread->Login(handle(), m_sent.name, ui->ePassword->text());
}

void TfrmLogIn::btnShutDownClick()
{
    // The dialog is rejected only when the operator confirms.
    if (ShowMessageBox(ResStr(Rs::CaptionConfirm), ResStr(Rs::AskExit),
                       MessageBox::Kind::Question))
        done(QDialog::Rejected);
}

void TfrmLogIn::reject()
{
    // Escape takes this path too, so it also asks before closing.
    btnShutDownClick();
}

void TfrmLogIn::cbLanguageChange(int index)
{
    // Ignored before the first show and without DM. After a language is chosen, the list is
    // requested again; the retry timer is left as it is.
    if (IsDisabledUpdateLanguage || !DM)
        return;
    ChooseLanguage(ui->cbLanguage->itemData(index).toInt());
    if (ClientThread)
        ClientThread->GetAdmins(handle(), 0);
}

void TfrmLogIn::acOptionsExecute()
{
    const bool wasEnabled = ui->btnOK->isEnabled();
    // OK is disabled while the settings dialog is open and gets its old state back if the dialog
    // is cancelled.
    ui->btnOK->setEnabled(false);
    TfrmServerConnectionSettings dlg(this);
    dlg.setValues(Options().ServerIP, Options().ServerPort, Options().ServerTimeout);
    if (dlg.exec() != QDialog::Accepted) {
        ui->btnOK->setEnabled(wasEnabled);
        return;
    }
    // The old server's operators are removed from the grid. The new settings are saved and passed
    // to the client, and the list is requested from the new address.
    ui->ngLogin->setRowCount(0);
    Options().ServerIP = dlg.ip();
    Options().ServerPort = dlg.port();
    Options().ServerTimeout = dlg.timeout(); // used at once; the 5000 ms floor applies when the file is read
    if (DM) {
        DM->UpdateLinkStamp();
        DM->WriteOptions();
    }
    if (ClientThread) {
        ClientThread->ChangeParams(Options().ServerIP, Options().ServerPort);
        ClientThread->GetAdmins(handle(), 0);
    }
    // Retries go on until the new server answers with a list.
    tmrTryAgain.start();
}
