/*
 * Lists the snapshots stored on the server for a date range, controller and reader, and shows the
 * chosen one frame by frame together with its card holder. Each request goes out through ask()
 * under a request id, and onAnswer routes every answer by that id: the list to showList, the
 * holder to the detail labels, a frame to frameAnswered and a deletion to the list. A frame answer
 * fills SnapShotPrevious, SnapShotCurrent and SnapShotNext around the asked frame. m_view holds
 * the snapshot being viewed, m_save a save in progress and m_deleting the file whose deletion is
 * pending; while m_save is set, frame answers drive saveStep instead of the display.
 */
#include "ui/video/frmSnapShotViewer.h"

#include "app/DM.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/ReadRules.h"
#include "model/SnapShot.h"
#include "model/UserList.h"
#include "platform/DateTimeText.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/main/frmMain.h"
#include "ui/reports/engine/ReportWindowState.h"
#include "ui_frmSnapShotViewer.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeySequence>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Columns of the list; the last four are hidden.
enum Column { colUser, colTime, colFile, colUserId, colRawTime, colCount, colCount_ };

// This is the placeholder for detail labels that have no holder data.
const QString kDash = QStringLiteral("-");

// The format and extension to write: the chosen extension when the program
// can write it, JPEG otherwise.
std::pair<QByteArray, QString> formatFor(const QString& suffix)
{
    // "PNG" is checked as "png" and returns ("png", ".PNG"), so the extension keeps its original
    // case. An empty or unsupported suffix such as "xyz" gives JPEG.
    const QByteArray s = suffix.toLower().toLatin1();
    if (!s.isEmpty() && QImageWriter::supportedImageFormats().contains(s))
        return {s, QLatin1Char('.') + suffix};
    return {QByteArrayLiteral("jpg"), QStringLiteral(".jpg")};
}

QString readerText(const TController& c, int reader)
{
    const QString d = c.RFID_Description(reader).trimmed();
    // A reader without a description gets the numbered reader text instead.
    return d.isEmpty() ? ResStr(Rs::VideoReaderN).arg(reader) : d;
}

} // namespace

TfrmSnapShotViewer::TfrmSnapShotViewer(QWidget* parent)
    : TWindowBase<QWidget>(parent, rightViewSnapshots),
      ui(std::make_unique<Ui::TfrmSnapShotViewer>()),
      m_threePictures((ClientVariantFlags & 0x0002) != 0)
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);

    // One picture fills the panel unless the variant offers three.
    ui->imgPrev->setVisible(m_threePictures);
    ui->imgNext->setVisible(m_threePictures);
    ui->lCounter->hide();
    ui->btnSave->hide();

    const QDate today = QDate::currentDate();
    // The range runs from midnight on the first day of the current month until now.
    ui->dtpFrom->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    ui->dtpTo->setDateTime(QDateTime::currentDateTime());
    // The date filter is always on.
    ui->cbDateFilter->setChecked(true);
    ui->cbDateFilter->hide();

    ui->lvSnapShots->setColumnCount(colCount_);
    // These hidden columns carry what viewing, deleting and the frame count read back from a row.
    for (int c = colFile; c < colCount_; ++c)
        ui->lvSnapShots->setColumnHidden(c, true);
    ui->lvSnapShots->setColumnWidth(colUser, 200);
    // The pictures get the larger share of the width.
    ui->splMain->setStretchFactor(0, 2);
    ui->splMain->setStretchFactor(1, 3);

    fillControllers();
    clearDetails();
    retranslateTexts();

    connect(ui->cbController, &QComboBox::currentIndexChanged, this, &TfrmSnapShotViewer::controllerChanged);
    connect(ui->btnGetList, &QPushButton::clicked, this, &TfrmSnapShotViewer::btnGetListClick);
    connect(ui->eSearch, &QLineEdit::textChanged, this, &TfrmSnapShotViewer::searchChanged);
    connect(ui->btnView, &QPushButton::clicked, this, &TfrmSnapShotViewer::btnViewClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmSnapShotViewer::btnSaveClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmSnapShotViewer::btnDeleteClick);
    connect(ui->lvSnapShots, &QTreeWidget::itemActivated, this, &TfrmSnapShotViewer::btnViewClick);
    connect(ui->imgPrev, &TSnapPicture::clicked, this, &TfrmSnapShotViewer::previousFrame);
    connect(ui->imgNext, &TSnapPicture::clicked, this, &TfrmSnapShotViewer::nextFrame);

    // The keyboard's way through the frames and out of the window.
    auto* prev = new QAction(this);
    prev->setObjectName(QStringLiteral("acPreviousFrame"));
    prev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    connect(prev, &QAction::triggered, this, &TfrmSnapShotViewer::previousFrame);
    auto* next = new QAction(this);
    next->setObjectName(QStringLiteral("acNextFrame"));
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    connect(next, &QAction::triggered, this, &TfrmSnapShotViewer::nextFrame);
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addActions({prev, next, close});

    setBusyWidgets({ui->btnGetList, ui->btnDelete, ui->btnSave});
    // The geometry restored here is stored again in closeEvent.
    ReportWindowState::restore(this, Setting::Window::SnapShotViewer);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmSnapShotViewer::retranslateTexts);
}

TfrmSnapShotViewer::~TfrmSnapShotViewer()
{
    // A save or a pending frame request may still have a progress notice open, so it is closed
    // before the window goes.
    if (m_save || waitingFor(QLatin1String(Uid::get_single_snapshot)))
        CloseProgressNotice();
    // The shared snapshot list and the three frame holders are emptied so no pictures stay held
    // after the window closes.
    SnapShotList().clear();
    SnapShotPrevious().reset();
    SnapShotCurrent().reset();
    SnapShotNext().reset();
}

void TfrmSnapShotViewer::closeEvent(QCloseEvent* e)
{
    ReportWindowState::store(this, Setting::Window::SnapShotViewer);
    TWindowBase<QWidget>::closeEvent(e);
}

int TfrmSnapShotViewer::rowCount() const
{
    return ui->lvSnapShots->topLevelItemCount();
}

QString TfrmSnapShotViewer::DefaultSaveName(const QString& serverName)
{
    // Only the last part of whatever the server calls it, made safe.
    QString name = serverName;
    // Backslashes become slashes so the last part is found with either separator.
    // "C:\snaps\cam1.png" gives "cam1" and ".png"; "pic.xyz" gives "pic" and ".jpg"; "frame" with
    // no suffix gives "frame" and ".jpg".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(name.section(QLatin1Char('/'), -1));
    const QString suffix = fi.suffix();
    const QString ext = formatFor(suffix).second;
    const QString stem = suffix.isEmpty() ? fi.fileName() : fi.completeBaseName();
    // Without DM the name falls back to the current directory.
    const QString folder = DM ? DM->SnapShotPath : QDir::currentPath() + QLatin1Char('/');
    return folder + ExportFolder::safeFileName(stem, ext);
}

void TfrmSnapShotViewer::retranslateTexts()
{
    // Only the two visible columns get translated headers.
    ui->lvSnapShots->setHeaderLabels({ResStr(Rs::SnapColUser), ResStr(Rs::SnapColDateTime),
                                      QStringLiteral("FileName"), QStringLiteral("ID_User"),
                                      QStringLiteral("EventDateTime"), QStringLiteral("Count")});
    // Item 0 in both boxes is the "all" entry, so it is the only text that needs translating.
    if (ui->cbController->count() > 0)
        ui->cbController->setItemText(0, ResStr(Rs::SnapAllControllers));
    if (ui->cbReader->count() > 0)
        ui->cbReader->setItemText(0, ResStr(Rs::SnapAllReaders));
}

void TfrmSnapShotViewer::fillControllers()
{
    ui->cbController->clear();
    // Data 0 stands for all controllers, and controllerChanged then leaves the reader box empty.
    ui->cbController->addItem(ResStr(Rs::SnapAllControllers), 0u);
    for (const auto& c : ControllerList())
        ui->cbController->addItem(QStringLiteral("%1 %2").arg(c->IP(), c->Description()), c->ID());
    ui->cbController->setCurrentIndex(0);
    // The index signal is connected only after this runs in the constructor, so the reader box is
    // filled by this direct call.
    controllerChanged();
}

void TfrmSnapShotViewer::controllerChanged()
{
    ui->cbReader->clear();
    const quint32 id = ui->cbController->currentData().toUInt();
    // Id 0 or an unknown controller leaves the reader box empty, and btnGetListClick then sends
    // reader 0.
    const qsizetype at = id == 0 ? -1 : FindControllerIndex(id);
    if (at < 0)
        return;
    const TController& c = *ControllerList().at(at);
    ui->cbReader->addItem(ResStr(Rs::SnapAllReaders), 0);
    // Each controller offers two readers, numbered 1 and 2.
    ui->cbReader->addItem(readerText(c, 1), 1);
    ui->cbReader->addItem(readerText(c, 2), 2);
    ui->cbReader->setCurrentIndex(0);
}

void TfrmSnapShotViewer::btnGetListClick()
{
    if (!ClientThread)
        return;
    const qint64 controller = ui->cbController->currentData().toLongLong();
    const int reader = ui->cbReader->count() > 0 ? ui->cbReader->currentData().toInt() : 0;
    const QDateTime from = ui->dtpFrom->dateTime();
    const QDateTime to = ui->dtpTo->dateTime();
    ask(QLatin1String(Uid::get_snapshot_list),
        [&] { return ClientThread->GetSnapShotList(handle(), controller, reader, from, to); });
}

void TfrmSnapShotViewer::showList()
{
    QList<const TSnapShot*> shots;
    for (const auto& s : SnapShotList())
        shots << s.get();
    // Rows are listed newest first; the stable sort keeps the list's own order for equal times.
    std::stable_sort(shots.begin(), shots.end(), [](const TSnapShot* a, const TSnapShot* b) {
        return a->EventDateTime() > b->EventDateTime();
    });
    ui->lvSnapShots->clear();
    QList<QTreeWidgetItem*> items;
    for (const TSnapShot* s : shots) {
        auto* item = new QTreeWidgetItem;
        const qsizetype u = FindUserIndex(s->ID_User());
        item->setText(colUser, u >= 0 ? UserList().at(u)->MANDATORY_INFO() : ResStr(Rs::SnapUnknownUser));
        item->setText(colTime, DateTimeText::formatDateTime(ReadRules::ToQDateTime(s->EventDateTime())));
        item->setText(colFile, s->FileName());
        item->setText(colUserId, QString::number(s->ID_User()));
        // The raw event time is kept with 8 decimals.
        item->setText(colRawTime, QString::number(s->EventDateTime(), 'f', 8));
        item->setText(colCount, QString::number(s->Count()));
        items << item;
    }
    ui->lvSnapShots->addTopLevelItems(items);
    ui->btnView->setEnabled(true);
    if (!items.isEmpty()) {
        // The first row is selected and focused, so View and Enter work straight away.
        ui->lvSnapShots->setCurrentItem(items.first());
        ui->lvSnapShots->setFocus();
    }
}

void TfrmSnapShotViewer::searchChanged(const QString& text)
{
    // An empty search leaves the selection where it is. Otherwise the first row whose user text
    // contains the search, ignoring case, becomes current.
    if (text.isEmpty())
        return;
    for (int i = 0; i < ui->lvSnapShots->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui->lvSnapShots->topLevelItem(i);
        if (item->text(colUser).contains(text, Qt::CaseInsensitive)) {
            ui->lvSnapShots->setCurrentItem(item);
            ui->lvSnapShots->scrollToItem(item);
            return;
        }
    }
}

QTreeWidgetItem* TfrmSnapShotViewer::selectedRow() const
{
    QTreeWidgetItem* item = ui->lvSnapShots->currentItem();
    // A current item that is not selected counts as none, so View and Delete act only on a
    // selected row.
    return item && item->isSelected() ? item : nullptr;
}

void TfrmSnapShotViewer::clearDetails()
{
    for (QLabel* l : {ui->lFirstNameValue, ui->lSurNameValue, ui->lLastNameValue, ui->lScreenNameValue,
                      ui->lAdditionalInfoValue})
        l->setText(kDash);
    ui->imgUser->clear();
}

void TfrmSnapShotViewer::fillNamesFrom(quint64 userId)
{
    const qsizetype u = FindUserIndex(userId);
    if (u < 0)
        return;
    const TUser& user = *UserList().at(u);
    ui->lFirstNameValue->setText(user.FIRST_NAME());
    ui->lSurNameValue->setText(user.SUR_NAME());
    ui->lLastNameValue->setText(user.LAST_NAME());
    ui->lScreenNameValue->setText(user.MANDATORY_INFO());
}

void TfrmSnapShotViewer::clearView()
{
    m_view.reset();
    m_currentPic = 0;
    ui->imgPrev->clear();
    ui->imgCurrent->clear();
    ui->imgNext->clear();
    ui->lCounter->hide();
    ui->btnSave->hide();
    clearDetails();
}

void TfrmSnapShotViewer::btnViewClick()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row || !ClientThread || m_save)
        return;
    clearView();
    ui->btnView->setEnabled(false);
    // The frame count is at least 1, even when the hidden column holds 0 or text that is not a
    // number.
    m_view = Viewed{row->text(colFile), qMax(1, row->text(colCount).toInt()), row->text(colUserId).toULongLong()};
    // An unknown card (holder 0) has no holder to fetch.
    if (const qint64 user = qint64(m_view->user); user > 0)
        ask(QLatin1String(Uid::getsingleuser), [&] { return ClientThread->GetSingleUser(handle(), user); });
    askFrame(1);
}

void TfrmSnapShotViewer::askFrame(int number)
{
    if (!m_view || !ClientThread)
        return;
    // Frame n has the offset n - 1; nothing past the last frame.
    number = qBound(1, number, m_view->count);
    // The asked number waits here until the answer comes; frameAnswered then moves it to
    // m_currentPic.
    m_askedPic = number;
    const QString file = m_view->file;
    // When ask reports false no answer will come, so the progress notice opened by the caller is
    // closed here.
    if (!ask(QLatin1String(Uid::get_single_snapshot),
             [&] { return ClientThread->GetSingleSnapShot(handle(), file, number - 1); }))
        CloseProgressNotice();
}

void TfrmSnapShotViewer::previousFrame()
{
    // Stepping back needs three pictures, a viewed snapshot, no save in progress, a frame past 1,
    // and no frame request already waiting.
    if (!m_threePictures || !m_view || m_save || m_currentPic <= 1 ||
        waitingFor(QLatin1String(Uid::get_single_snapshot)))
        return;
    ShowProgressNotice(this, ResStr(Rs::FetchingInformation));
    askFrame(m_currentPic - 1);
}

void TfrmSnapShotViewer::nextFrame()
{
    // At frame 3 of a 3-frame snapshot this does nothing.
    if (!m_threePictures || !m_view || m_save || m_currentPic < 1 || m_currentPic >= m_view->count ||
        waitingFor(QLatin1String(Uid::get_single_snapshot)))
        return;
    ShowProgressNotice(this, ResStr(Rs::FetchingInformation));
    askFrame(m_currentPic + 1);
}

void TfrmSnapShotViewer::frameAnswered()
{
    // During a save each frame answer is written to files instead of being shown.
    if (m_save) {
        saveStep();
        return;
    }
    // With no asked number recorded, the current frame number stays as it was.
    if (m_askedPic > 0)
        m_currentPic = m_askedPic;
    m_askedPic = 0;
    showFrames();
}

void TfrmSnapShotViewer::showFrames()
{
    CloseProgressNotice();
    if (!m_view)
        return;
    // The counter appears only for snapshots with more than one frame, for example "2/5".
    ui->lCounter->setVisible(m_view->count > 1);
    ui->lCounter->setText(QStringLiteral("%1/%2").arg(m_currentPic).arg(m_view->count));
    const auto pictureOf = [](const std::unique_ptr<TSnapShot>& s) { return s ? s->Picture() : QImage(); };
    ui->imgPrev->setImage(pictureOf(SnapShotPrevious()));
    ui->imgCurrent->setImage(pictureOf(SnapShotCurrent()));
    ui->imgNext->setImage(pictureOf(SnapShotNext()));
    // The holder is taken from the current frame when it came, and otherwise from the list row.
    fillNamesFrom(SnapShotCurrent() ? SnapShotCurrent()->ID_User() : m_view->user);
    ui->btnView->setEnabled(true);
    // Save appears only once a frame has been shown.
    ui->btnSave->show();
}

void TfrmSnapShotViewer::btnSaveClick()
{
    if (!m_view || m_save || !ClientThread)
        return;
    // The notice opens before the file dialog and is closed again if the dialog is cancelled.
    ShowProgressNotice(this, ResStr(Rs::FetchingInformation));
    const QString chosen = FileDialog::getSaveFileName(ResStr(Rs::SnapSaveCaption), DefaultSaveName(m_view->file),
                                                       QStringLiteral("JPEG (*.jpg);;PNG (*.png);;BMP (*.bmp)"));
    if (chosen.isEmpty()) {
        CloseProgressNotice();
        return;
    }
    const QFileInfo fi(chosen);
    const auto [format, extension] = formatFor(fi.suffix());
    Saving s;
    // The base has no extension: "D:/out/shot.png" gives "D:/out/shot", and the files become
    // "D:/out/shot_1.png" and so on. A name without a suffix keeps its whole path.
    s.base = fi.suffix().isEmpty() ? fi.filePath() : fi.dir().filePath(fi.completeBaseName());
    s.extension = extension;
    s.format = format;
    // There is one written flag for each frame, which finishSave uses to report which frames were
    // saved.
    s.written = QList<bool>(m_view->count, false);
    // The first answer holds frames 1 to 3 (1 and 2 of a shorter snapshot).
    s.centre = qMin(2, m_view->count);
    m_save = s;
    askFrame(s.centre);
}

void TfrmSnapShotViewer::saveStep()
{
    Saving& s = *m_save;
    const int count = int(s.written.size());
    const std::pair<const std::unique_ptr<TSnapShot>*, int> answered[] = {
        {&SnapShotPrevious(), s.centre - 1}, {&SnapShotCurrent(), s.centre}, {&SnapShotNext(), s.centre + 1}};
    for (const auto& [holder, number] : answered) {
        // This skips frames out of range, missing pictures and frames already written, so the
        // overlap between answers writes nothing twice.
        if (number < 1 || number > count || !*holder || (*holder)->Picture().isNull() || s.written[number - 1])
            continue;
        // Base "D:/out/shot", frame 3 and ".png" give "D:/out/shot_3.png".
        const QString path = QStringLiteral("%1_%2%3").arg(s.base).arg(number).arg(s.extension);
        if (!(*holder)->Picture().save(path, s.format.constData())) {
            s.failedFile = path;
            // The first failed write stops the save, and finishSave reports which frames were
            // written.
            finishSave(QString());
            return;
        }
        s.written[number - 1] = true;
    }
    // With 7 frames: centre 2 writes 1 to 3, centre 5 writes 4 to 6, and centre 7 writes only 7,
    // after which 8 < 7 is false. With 1 frame, centre 1 writes frame 1 and the save finishes.
    if (s.centre + 1 < count) {
        s.centre = qMin(s.centre + 3, count);
        askFrame(s.centre);
        return;
    }
    finishSave(QString());
}

void TfrmSnapShotViewer::finishSave(const QString& serverError)
{
    // The state is copied before the reset, so m_save is already clear during the message box and
    // the askFrame call below.
    const Saving s = *m_save;
    m_save.reset();
    QStringList written;
    for (int i = 0; i < s.written.size(); ++i)
        if (s.written[i])
            written << QString::number(i + 1);
    // A message appears only when some frame is missing or the server reported an error.
    if (written.size() < s.written.size() || !serverError.isEmpty()) {
        QStringList lines;
        if (!serverError.isEmpty())
            lines << serverError;
        lines << ResStr(Rs::SnapSavePartial)
                     .arg(written.size())
                     .arg(s.written.size())
                     .arg(written.isEmpty() ? ResStr(Rs::SnapSaveNone) : written.join(QStringLiteral(", ")));
        if (!s.failedFile.isEmpty())
            lines << ResStr(Rs::SnapFileNotWritten).arg(QDir::toNativeSeparators(s.failedFile));
        CloseProgressNotice();
        MessageBox::show(ResStr(Rs::CaptionError), lines.join(QLatin1Char('\n')), MessageBox::Kind::Error);
    }
    // After a server error no frame is asked; otherwise frame 1 is asked whether or not every
    // frame was written.
    if (!serverError.isEmpty())
        return;
    // The first frame is shown again.
    askFrame(1);
}

void TfrmSnapShotViewer::btnDeleteClick()
{
    // The operator's right is checked before anything else.
    if (!OperatorHasRight(rightDeleteSnapshots, true))
        return;
    QTreeWidgetItem* row = selectedRow();
    // Only one deletion runs at a time; a non-empty m_deleting means an answer is still awaited.
    if (!row || !ClientThread || !m_deleting.isEmpty())
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::SnapConfirmDelete), MessageBox::Kind::Question))
        return;
    m_deleting = row->text(colFile);
    const QString file = m_deleting;
    // When ask reports false, the name is cleared so a later delete is not blocked.
    if (!ask(QLatin1String(Uid::delete_snapshot), [&] { return ClientThread->DeleteSnapShot(handle(), file); }))
        m_deleting.clear();
}

void TfrmSnapShotViewer::onAnswer(const QString& uid, int code)
{
    const bool frame = uid == QLatin1String(Uid::get_single_snapshot);
    if (code != ResultCode::Ready) {
        if (frame)
            m_askedPic = 0;
        if (uid == QLatin1String(Uid::delete_snapshot))
            m_deleting.clear();
        // A frame failure during a save ends the save with the server's text instead of a separate
        // failure box.
        if (frame && m_save) {
            finishSave(ResultFailureText(code));
        } else {
            CloseProgressNotice();
            showFailure(code);
        }
        // A frame or holder that did not come: "Преглед" waits for the next frame.
        if (frame || uid == QLatin1String(Uid::getsingleuser))
            ui->btnView->setEnabled(false);
        return;
    }
    if (uid == QLatin1String(Uid::get_snapshot_list)) {
        showList();
    } else if (uid == QLatin1String(Uid::getsingleuser)) {
        if (const auto& u = SingleUser()) {
            ui->lFirstNameValue->setText(u->FIRST_NAME());
            ui->lSurNameValue->setText(u->SUR_NAME());
            ui->lLastNameValue->setText(u->LAST_NAME());
            ui->lScreenNameValue->setText(u->MANDATORY_INFO());
            ui->lAdditionalInfoValue->setText(u->ADDITIONAL_INFO());
            ui->imgUser->setImage(u->Picture());
        }
    } else if (frame) {
        frameAnswered();
    } else if (uid == QLatin1String(Uid::delete_snapshot)) {
        // The name is copied before clearing, because it is still needed to find the row.
        const QString file = m_deleting;
        m_deleting.clear();
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::SnapDeleted), MessageBox::Kind::Information);
        // Only the first row with that file name is removed.
        for (int i = 0; i < ui->lvSnapShots->topLevelItemCount(); ++i)
            if (ui->lvSnapShots->topLevelItem(i)->text(colFile) == file) {
                delete ui->lvSnapShots->takeTopLevelItem(i);
                break;
            }
        // The viewed frames are dropped when their snapshot was deleted, unless a save is running.
        if (m_view && m_view->file == file && !m_save)
            clearView();
    }
}
