/*
 * Runs one online update attempt, starting at the dialog's first show. start asks the server for
 * the offered version. onAnswer routes each answer by its uid to versionAnswered or fileAnswered.
 * When the install reports the set of files complete, installFiles verifies them, swaps them,
 * closes the other windows and starts the new program through StartProgram. Working marks a
 * download in progress; once it is cleared, download answers are dropped. Aborted, set when the
 * operator cancels, makes every later answer ignored. Each ending stops the progress bar and logs
 * a line.
 */
#include "ui/update/frmUpdateOnline.h"

#include "app/DM.h"
#include "app/LinkTexts.h"
#include "link/ClientThread.h"
#include "model/Holders.h"
#include "platform/Dialogs.h"
#include "platform/ProgramVersion.h"
#include "platform/ResStrings.h"
#include "ui_frmUpdateOnline.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSet>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

// A null StartProgram makes installFiles report a failed restart rather than crash.
std::function<bool(const QString&)> TfrmUpdateOnline::StartProgram = &TfrmUpdateOnline::StartDetachedAndQuit;

bool TfrmUpdateOnline::StartDetachedAndQuit(const QString& program)
{
    // The new program gets this run's arguments without the program name and runs in its own
    // folder; if it cannot start, this program keeps running.
    if (!QProcess::startDetached(program, QCoreApplication::arguments().mid(1), QFileInfo(program).absolutePath()))
        return false;
    // exit only asks the event loop to stop, so true still returns to the caller.
    QCoreApplication::exit(0);
    return true;
}

TfrmUpdateOnline::TfrmUpdateOnline(QWidget* parent, bool smallUpdate, TUpdatePlace place)
    : TWindowBase<QDialog>(parent, 0), appPath(place.folder), fSmallUpdate(smallUpdate),
      ui(std::make_unique<Ui::TfrmUpdateOnline>()), m_install(std::move(place))
{
    // The count lets OpenUpdateOnline refuse a second window; the destructor lowers it again.
    ++s_instances;
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmUpdateOnline"));
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
                   & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btnExit, &QPushButton::clicked, this, &TfrmUpdateOnline::reject);
}

TfrmUpdateOnline::~TfrmUpdateOnline()
{
    --s_instances;
    // Children's connections to this dialog are cut before its members go away.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

QStringList TfrmUpdateOnline::lines() const
{
    return m_lines;
}

void TfrmUpdateOnline::addLine(const QString& line)
{
    m_lines.append(line);
    ui->memo1->appendPlainText(line);
}

void TfrmUpdateOnline::stopBar()
{
    // A non-empty range with value 0 shows the bar empty and stops any busy animation.
    ui->ProgressBar1->setRange(0, 1);
    ui->ProgressBar1->setValue(0);
}

void TfrmUpdateOnline::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // m_started runs the attempt only on the first show.
    if (!m_started) {
        m_started = true;
        start();
    }
}

void TfrmUpdateOnline::start()
{
    addLine(ResStr(Rs::UpdateInitializing));
    m_install.discardParts(); // the count starts again, and no stale part of an earlier try is used
    // Without a link thread nothing can be asked, and the window stays with the initializing line.
    if (!ClientThread) {
        stopBar();
        return;
    }
    addLine(ResStr(Rs::UpdateChecking));
    // When ask returns false the bar stops and nothing further happens until the operator closes
    // the window.
    if (!ask(QLatin1String(Uid::check_for_update), [&] { return ClientThread->CheckForUpdate(handle()); }))
        stopBar();
}

void TfrmUpdateOnline::onAnswer(const QString& uid, int code)
{
    // After an abort, every late answer is ignored, the version answer included.
    if (Aborted)
        return;
    const bool download = uid == QLatin1String(Uid::download_file);
    if (download && !Working)
        return; // the attempt has already ended
    if (code != ResultCode::Ready) {
        // Codes with a text of their own show it; any other shows the result's name.
        const QString codeText = ResultCodeText(code);
        const QString text = codeText.isEmpty() ? uid : codeText;
        // A failed download ends the whole attempt through giveUp; a failed version check only
        // reports.
        if (download) {
            giveUp(text);
        } else {
            stopBar();
            addLine(text);
            MessageBox::show(ResStr(Rs::CaptionError), text, MessageBox::Kind::Error);
        }
        return;
    }
    if (download)
        fileAnswered();
    else
        versionAnswered();
}

void TfrmUpdateOnline::versionAnswered()
{
    const TResultEvent* notice = currentNotice();
    // A missing or invalid value gives an empty offered version, which IsNewer judges like any
    // other.
    const QString offered = notice && notice->data.value.isValid() ? notice->data.value.toString() : QString();
    KeepUpdaterPort(AvailableUpdaterPort);
    const QString running = DM ? DM->AppVersion : QString();
    // Example: an offered version equal to the running one stops here, and the periodic window
    // then closes itself.
    if (!ProgramVersion::IsNewer(offered, running)) {
        stopBar();
        addLine(ResStr(Rs::UpdateNoNewer).arg(running));
        if (m_closesWhenCurrent)
            QTimer::singleShot(0, this, &QDialog::accept);
        return;
    }
    UpdateAvailable = true;
    // A package install (its maintainer scripts leave the marker) belongs to the
    // package manager, even for a user who could write the folder.
    if (!TUpdateInstall::folderWritable(appPath)
        || QFileInfo::exists(appPath + QStringLiteral(".package-install"))) {
        stopBar();
        addLine(ResStr(Rs::UpdateReadOnlyFolder).arg(offered, QDir::toNativeSeparators(appPath)));
        return;
    }
    addLine(ResStr(Rs::UpdateDownloading).arg(offered));
    Working = true;
    // All requested files are asked in a row without waiting; their answers arrive one by one in
    // fileAnswered.
    for (const QString& name : m_install.serverNames()) {
        if (!ask(QLatin1String(Uid::download_file), [&] { return ClientThread && ClientThread->DownloadFile(handle(), name); })) {
            // Without all four files nothing can be installed: stop now rather than wait.
            giveUp(ResStr(Rs::UpdateNotSent).arg(name));
            return;
        }
    }
}

void TfrmUpdateOnline::fileAnswered()
{
    const TResultEvent* notice = currentNotice();
    // An empty answer is logged but does not end the attempt; the other files may still arrive.
    const QVariantMap file = notice ? notice->data.value.toMap() : QVariantMap();
    if (file.isEmpty()) {
        addLine(ResStr(Rs::UpdateEmptyAnswer));
        return;
    }
    const QString name = file.value(QStringLiteral("FILENAME")).toString();
    const QByteArray data = file.value(QStringLiteral("DATA")).toByteArray();
    const qint64 size = file.value(QStringLiteral("SIZE")).toLongLong();
    QString error;
    // take judges the file. Unrequested and empty files only log, a size or write failure ends the
    // attempt, and a saved file may complete the set.
    switch (m_install.take(name, data, size, &error)) {
    case TUpdateInstall::Take::NotRequested:
        addLine(ResStr(Rs::UpdateFileIgnored).arg(name));
        return;
    case TUpdateInstall::Take::Empty:
        addLine(ResStr(Rs::UpdateEmptyAnswer));
        return;
    case TUpdateInstall::Take::SizeMismatch:
        // Example: SIZE 1000 with 998 bytes of DATA gives the mismatch text with 1000 and 998.
        giveUp(ResStr(Rs::UpdateSizeMismatch)
                   .arg(TUpdateInstall::bareName(name))
                   .arg(size)
                   .arg(data.size()));
        return;
    case TUpdateInstall::Take::WriteFailed:
        giveUp(error);
        return;
    case TUpdateInstall::Take::Saved:
        addLine(ResStr(Rs::UpdateFileReceived).arg(TUpdateInstall::bareName(name)));
        break;
    }
    // Installation starts only with the file that completes the set; earlier saves just log.
    if (m_install.complete())
        installFiles();
}

void TfrmUpdateOnline::installFiles()
{
    // Set before verification, so it stays true even when verification fails.
    DownloadComplete = true;
    addLine(ResStr(Rs::UpdateVerifying));
    const auto key = UpdatePublicKey();
    // A missing key ends the attempt before any file is checked.
    if (!key) {
        giveUp(ResStr(Rs::UpdateBadKey));
        return;
    }
    QString error;
    if (!m_install.verify(*key, &error)) {
        giveUp(error);
        return;
    }
    // A failed swap is reported directly rather than through giveUp, so its text lacks the note
    // that nothing changed.
    if (!m_install.swap(&error)) {
        m_install.discardParts();
        Working = false;
        stopBar();
        addLine(error);
        MessageBox::show(ResStr(Rs::CaptionError), error, MessageBox::Kind::Error);
        return;
    }
    Working = false;
    // Every other window closes as the operator would close it, so a window with
    // unsaved work asks first; one that stays open keeps this program running,
    // and the new version starts next time.
    if (!closeOtherWindows()) {
        stopBar();
        addLine(ResStr(Rs::UpdateRestartLater));
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::UpdateRestartLater), MessageBox::Kind::Information);
        return;
    }
    addLine(ResStr(Rs::UpdateInstalled));
    // The restart uses the live path of the place's program, meaning the file just swapped in.
    if (!StartProgram || !StartProgram(m_install.livePath(m_install.place().program))) {
        stopBar();
        addLine(ResStr(Rs::UpdateRestartFailed));
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::UpdateRestartFailed), MessageBox::Kind::Error);
    }
}

bool TfrmUpdateOnline::closeOtherWindows()
{
    // This dialog and every window up its parent chain are kept; all other visible top-level
    // windows are asked to close.
    QSet<QWidget*> keep{this};
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        keep.insert(p->window());
    // Guarded pointers, because closing one window may delete others; a deleted window reads null
    // and is skipped.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget>& w : windows) {
        // The first window that refuses stops the loop; the windows before it have already closed.
        if (w && w->isVisible() && !keep.contains(w.data()) && !w->close())
            return false;
    }
    return true;
}

void TfrmUpdateOnline::giveUp(const QString& text)
{
    m_install.discardParts();
    Working = false;
    stopBar();
    // The shown text always ends with the note that the program was not changed.
    const QString shown = text + QLatin1Char('\n') + ResStr(Rs::UpdateNotChanged);
    addLine(shown);
    MessageBox::show(ResStr(Rs::CaptionError), shown, MessageBox::Kind::Error);
}

void TfrmUpdateOnline::reject()
{
    if (Working) {
        // While a download runs, the operator must confirm; answering no keeps the dialog open and
        // the download going.
        if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::UpdateAskAbort), MessageBox::Kind::Question))
            return;
        // Aborted makes onAnswer ignore answers still on their way; the partial files go at once.
        Aborted = true;
        Working = false;
        m_install.discardParts();
    }
    TWindowBase<QDialog>::reject();
}

void OpenUpdateOnline(QWidget* owner, bool periodic)
{
    // A call while an update window exists does nothing.
    if (TfrmUpdateOnline::instances() > 0)
        return;
    // A stack dialog run modally; it is destroyed when exec returns.
    TfrmUpdateOnline w(owner, false);
    w.setClosesWhenCurrent(periodic);
    if (periodic)
        w.move(0, 0);
    w.exec();
}
