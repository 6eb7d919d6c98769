/*
 * Runs the client's main window: five event-log pages and a details log, the status bar, the users
 * area, the controller panel and the bollard view, plus the handling of server answers and pushed
 * events. Lines reach the pages through Log. While the event applier runs a step, the pages and
 * the details log gather their lines in a batch: stepStarted opens the batches, and
 * flushLogBatches closes them at most every kViewRefreshMs, at once when the queue is empty or a
 * page has kMaxBatchLines waiting. Card notices and the notice sound raised during a step are held
 * back and released by finishStep. onResult routes each named server answer; the user-list answer
 * enables the menu, broadcasts and the applier.
 */
#include "ui/main/frmMain.h"
#include "platform/ResStrings.h"
#include "wire/Uids.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "app/Helpers.h"
#include "app/LinkTexts.h"
#include "app/UpdateInstall.h"
#include "i18n/OtherVendor.h"
#include "i18n/Qlxranslator.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/EventApplier.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ProgramVersion.h"
#include "platform/FolderDocumentReader.h"
#include "platform/Shell.h"
#include "ui/main/ControllerPanel.h"
#include "ui/video/BollardView.h"
#include "ui/main/LogPages.h"
#include "ui/main/MainTexts.h"
#include "ui/main/UsersArea.h"
#include "ui/RegisterWindows.h"
#include "ui/main/frameUsersPIC.h"
#include "ui/main/frmUserPicture.h"
#include "ui/users/DocumentReading.h"
#include "ui/worktime/PercentFile.h"
#include "ui/worktime/frmWorktimePercents.h"
#include "ui_frmMain.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>

Q_LOGGING_CATEGORY(lcMain, "quorvel.ui.main")

namespace {
// These are the bounds the LogMaxLines setting is clamped to in the constructor.
constexpr int kMinLogLines = 100;
constexpr int kMaxLogLines = 1'000'000;
// A page shows its waiting lines once this many have gathered, even before
// kViewRefreshMs has passed: the views take inserted rows one by one, so a
// larger insertion would hold the event loop for longer than a frame.
constexpr qsizetype kMaxBatchLines = 2000;
} // namespace

TfrmMain::TfrmMain(QWidget* parent) : TResultWindow<QMainWindow>(parent), ui(std::make_unique<Ui::TfrmMain>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));

    for (size_t i = 0; i < m_pages.size(); ++i) {
        // Page 0 is built with the true flag and is the page every line goes to; pages 1..4 take
        // only the lines logged with their ID (see Log).
        m_pages[i] = new TLogPageModel(i == 0, this);
        QTableView* v = logView(int(i));
        v->setModel(m_pages[i]);
        // One line per row of a fixed height: the view's cost does not grow with the page.
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The row height is the font height plus 2 pixels, so rows stay one text line high.
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 2);
        v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        v->horizontalHeader()->setStretchLastSection(false);
        // The filter sees each view's Show event. eventFilter then requests a scroll, because
        // updateLogViews skips views that are hidden.
        v->installEventFilter(this); // shown: laid out and scrolled then
    }
    m_details = new TDetailsLogModel(this);
    ui->lvDetailsLog->setModel(m_details);
    m_usersArea = new TUsersArea(ui.get(), this);
    m_controllers = new TControllerPanel(ui.get(), this, [this](const QString& text, int level) { Log(text, level); });
    // The notice window is created lazily, and showUserNotice fills the same m_userPicture, so
    // panel notices and card notices share one window.
    m_controllers->noticeWindow = [this] {
        if (!m_userPicture)
            m_userPicture = new TfrmUserPicture(this);
        return m_userPicture.data();
    };
    // The bollard view: selecting a bollard selects its controller's row and
    // shows its camera.
    m_bollards = new TBollardView(ui->tsBollards);
    ui->layBollards->addWidget(m_bollards);
    m_bollards->log = [this](const QString& text, int level) { Log(text, level); };
    m_bollards->selectController = [this](quint32 id) { m_controllers->selectController(id); };
    ui->splMain->setStretchFactor(0, 1);
    ui->splMain->setStretchFactor(1, 1);

    // Six status panels: clock, operator, server version, connection, receive, queue.
    for (size_t i = 0; i < m_panels.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMargin(1);
        // Fixed sizes: a panel whose text or image changes many times a second
        // never lays the window out again.
        static constexpr int kWidths[] = {230, 150, 190, 22, 22, 230};
        // Panels 3 and 4 are 22 pixels wide because they hold only the 14 × 14 LED images from
        // ledImage.
        l->setFixedSize(kWidths[i], l->fontMetrics().height() + 6);
        if (i == 3 || i == 4)
            l->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(l);
        m_panels[i] = l;
    }
    m_panels[4]->setToolTip(QStringLiteral("RX"));

    // What the server pushes is applied to the store by the applier; the
    // window shows what it tells and what the store says changed.
    m_applier = new TEventApplier(this);
    connect(m_applier, &TEventApplier::stepStarted, this, [this] {
        for (auto* p : m_pages)
            p->beginBatch();
        m_details->beginBatch();
    });
    connect(m_applier, &TEventApplier::stepFinished, this, [this] {
        // A backlog runs steps back to back: the pages take their lines at
        // most every kViewRefreshMs, in one insertion each, and at once when
        // the queue is empty (steps from idle are that far apart already) or
        // kMaxBatchLines are waiting.
        const qint64 since = m_logFlushed.isValid() ? m_logFlushed.elapsed() : qint64(kViewRefreshMs);
        const bool batchFull = std::any_of(m_pages.begin(), m_pages.end(), [](const TLogPageModel* p) {
            return p->pendingLines() >= kMaxBatchLines;
        });
        // When the last flush was less than kViewRefreshMs ago, the single-shot timer is set for
        // the rest of that interval, so waiting lines appear at most kViewRefreshMs after the
        // previous flush.
        if (since >= kViewRefreshMs || batchFull || MessageQueueList().isEmpty())
            flushLogBatches();
        else if (!m_logFlushTimer.isActive())
            m_logFlushTimer.start(int(kViewRefreshMs - since));
        // finishStep runs after the flush decision so that the queue count and the held notices
        // follow the step's log lines.
        finishStep();
    });
    m_logFlushTimer.setSingleShot(true);
    connect(&m_logFlushTimer, &QTimer::timeout, this, [this] {
        // A timeout that falls inside a step leaves the batches open; the next stepFinished
        // decides again.
        if (!m_applier->inStep())
            flushLogBatches();
    });
    // Single-shot: RepaintStatus schedules it for the moment the receive LED needs another look.
    m_statusTimer.setSingleShot(true);
    connect(&m_statusTimer, &QTimer::timeout, this, &TfrmMain::RepaintStatus);
    connect(m_applier, &TEventApplier::logLine, this, &TfrmMain::Log);
    connect(m_applier, &TEventApplier::cardRead, this, &TfrmMain::onCardRead);
    m_controllers->connectApplier(m_applier);
    tmrPingServer.setObjectName(QStringLiteral("tmrPingServer"));
    tmrPingServer.setInterval(30000);
    connect(&tmrPingServer, &QTimer::timeout, this, &TfrmMain::tmrPingServerTimer);
    tmrNewVersion.setObjectName(QStringLiteral("tmrNewVersion"));
    tmrNewVersion.setInterval(400);
    connect(&tmrNewVersion, &QTimer::timeout, this, &TfrmMain::tmrNewVersionTimer);
    tmrClock.setInterval(1000);
    connect(&tmrClock, &QTimer::timeout, this, &TfrmMain::ClockTimer);
    m_scrollTimer.setSingleShot(true);
    // An interval of 0 collapses all the Log calls of one event-loop pass into a single
    // updateLogViews.
    m_scrollTimer.setInterval(0);
    connect(&m_scrollTimer, &QTimer::timeout, this, &TfrmMain::updateLogViews);

    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmMain::btnClearClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmMain::btnSaveClick);
    connect(ui->cbDetails, &QCheckBox::toggled, this, &TfrmMain::cbDetailsClick);
    connect(ui->btnCloseDetails, &QToolButton::clicked, this, &TfrmMain::btnCloseDetailsClick);
    connect(ui->acAdminLogout, &QAction::triggered, this, &TfrmMain::acAdminLogoutExecute);
    connect(ui->acExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->acWorktimePercents, &QAction::triggered, this, &TfrmMain::acWorktimePercentsExecute);
    addAction(ui->acAdminLogout);
    addAction(ui->acWorktimePercents);
    m_acRefresh = new QAction(ResStr(Rs::Refresh), this);
    m_acRefresh->setObjectName(QStringLiteral("acRefresh"));
    m_acRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    connect(m_acRefresh, &QAction::triggered, this, &TfrmMain::acRefreshExecute);
    addAction(m_acRefresh);
    // Език/Language: one entry per language; the choice switches at once.
    auto* languages = new QActionGroup(this);
    for (const auto& [id, name] : ChoosableLanguages()) {
        QAction* a = ui->miLanguage->addAction(name);
        a->setObjectName(QStringLiteral("acLanguage%1").arg(id));
        a->setCheckable(true);
        a->setData(id);
        languages->addAction(a);
        connect(a, &QAction::triggered, this, [id = id] { ChooseLanguage(id); });
        // The entry for the current language starts checked; without DM, language 0 is taken as
        // current.
        a->setChecked(id == (DM ? DM->language() : 0));
    }
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmMain::retranslateTexts);
    connect(ui->btnNewVersion, &QPushButton::clicked, this, [] {
        if (OpenUpdateWindow)
            OpenUpdateWindow();
    });
    // Both checkboxes store the option in memory and persist it through DM. FormCreate sets their
    // initial state with signals blocked, so start-up does not write the settings back.
    connect(ui->cbShowPic, &QCheckBox::toggled, this, [](bool on) {
        Options().ShowUserPicture = on;
        if (DM)
            DM->writeSetting(Setting::ShowUserPicture, on);
    });
    connect(ui->cbShowInputNotification, &QCheckBox::toggled, this, [](bool on) {
        Options().ShowInputNotification = on;
        if (DM)
            DM->writeSetting(Setting::ShowInputNotification, on);
    });
    connect(ui->btnUsersList, &QAbstractButton::clicked, this, [this] { m_usersArea->showUsersTabs(); });
    connect(ui->btnControllersList, &QPushButton::clicked, this, [this] {
        const int at = ui->pcUsers->indexOf(ui->tsControllers);
        ui->pcUsers->setTabVisible(at, true);
        ui->pcUsers->setTabVisible(ui->pcUsers->indexOf(ui->tsBollards), true);
        ui->pcUsers->setCurrentIndex(at);
    });

    TLinkStatus& link = LinkStatus();
    connect(&link, &TLinkStatus::logLine, this, &TfrmMain::Log);
    connect(&link, &TLinkStatus::connectionChanged, this, &TfrmMain::RepaintStatus);
    connect(&link, &TLinkStatus::receivingChanged, this, &TfrmMain::RepaintStatus);
    connect(&link, &TLinkStatus::serverVersionChanged, this,
            [this](const QString& v) { SetServerVersionText(ResStr(Rs::ServerVersion).arg(v)); });
    // The session end shows a modal message: from the event loop, never from
    // inside the dispatcher that read the answer.
    connect(&link, &TLinkStatus::invalidCredential, this, &TfrmMain::OnInvalidCredential, Qt::QueuedConnection);
    connect(&link, &TLinkStatus::sessionExpired, this, &TfrmMain::OnSessionExpired, Qt::QueuedConnection);
    connect(&link, &TLinkStatus::connectionChanged, this, &TfrmMain::onConnectionChanged);
    connect(&link, &TLinkStatus::sessionConfirmedChanged, this, &TfrmMain::onSessionConfirmedChanged);
    // The session object stops the 30-second update check through this callback.
    m_session.onStopPing = [this] { tmrPingServer.stop(); };

    int lines = kDefaultLogLines;
    if (DM)
        lines = int(qBound(qint64(kMinLogLines), DM->setting(Setting::LogMaxLines), qint64(kMaxLogLines)));
    setMaxLogLines(lines);

    RegisterWindows();
    setupCommands();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The cameras stop and go before the window they log to.
    delete m_bollards;
    m_bollards = nullptr;
    m_documentReading.reset();
    // The notice window is deleted only while the pointer still refers to it.
    if (m_userPicture)
        delete m_userPicture.data();
}

void TfrmMain::FormCreate()
{
    // 1. Users sorted by screen name; the licence-plate labels empty.
    UserSortColumn = 0;
    ui->lblPlateIn->clear();
    ui->lblPlateOut->clear();
    ui->btnMassOperations->hide();
    ui->btnImportTRZ->hide();
    ui->btnQueryLogs->hide();
    // 4.
    if (Options().VerboseLog)
        Log(ResStr(Rs::MainInit), 255);
    // 5.
    fIsRestarting = false;
    // The left menu stays disabled until onResult handles the user-list answer.
    ui->pLeftMenu->setEnabled(false);
    // 6. Start-up data, each answered to this window.
    if (ClientThread) {
        // Each request names this window's handle; the answers come back through onResult.
        ClientThread->GetLogStatus(handle());
        ClientThread->GetCustomClient(handle());
        ClientThread->GetScheduleList(handle());
    }
    // 7.
    ui->pcUsers->setTabVisible(ui->pcUsers->indexOf(ui->tsUsersCardFile), false);
    ui->pcUsers->setTabVisible(ui->pcUsers->indexOf(ui->tsBollards), false);
    ui->pcUsers->setTabVisible(ui->pcUsers->indexOf(ui->tsControllers), false);
    SearchIndex = 0;
    setWindowTitle(ProductCaption(OtherVendor(), DM ? DM->AppVersion : QStringLiteral("-")));
    applyBranding();
    // 8. The clock, the workstation, users, controllers and departments.
    ClockTimer();
    tmrClock.start();
    if (ClientThread)
        ClientThread->WorkstationCmd(handle(), 0, nullptr);
    RequestUsers();
    RequestControllers();
    if (ClientThread)
        ClientThread->GetDepartmentStream(handle());
    ui->catMenu->setCurrentWidget(ui->grpUsers);
    // 9.
    if (DM) {
        // Only pages 0 and 1 of the last session are restored; any other stored page keeps the
        // default tab.
        const int page = DM->ReadLastSession().usersPage;
        if (page == 0 || page == 1)
            ui->pcUsers->setCurrentIndex(page);
    }
    {
        // The blockers keep the toggled handlers from writing the same options back to the
        // settings.
        const QSignalBlocker a(ui->cbShowPic);
        const QSignalBlocker b(ui->cbShowInputNotification);
        ui->cbShowPic->setChecked(Options().ShowUserPicture);
        ui->cbShowInputNotification->setChecked(Options().ShowInputNotification);
    }
    // 10.
    if (Options().VerboseLog)
        Log(ResStr(Rs::MainInitDone), 255);
    // 11. The link was connected before this window existed, so take its state now.
    setPanel(1, DM ? DM->LoggedUser.UserName : QString());
    setPanel(2, ResStr(Rs::ServerVersion).arg(LinkStatus().serverVersion()));
    setPanel(5, QStringLiteral("Message queue count: %1").arg(MessageQueueList().size()));
    RepaintStatus();
    // The base caption is kept before percentages are added, because ApplyPercentagesCaption
    // rebuilds the title from it every time.
    OriginalCaption = windowTitle();
    ApplyPercentagesCaption();
    ui->lvDetailsLog->setColumnHidden(TDetailsLogModel::colCard, true);
    ui->lvDetailsLog->setColumnHidden(TDetailsLogModel::colColour, true);
    tmrPingServer.start();
    // 12. The identity-document reader, when this workstation has one.
    m_documentReading = TDocumentReading::FromSettings(this);
    // A reader that fails to start is logged, with its folder when it is a folder reader, and
    // dropped.
    if (m_documentReading && !m_documentReading->start()) {
        auto* folder = qobject_cast<FolderDocumentReader*>(m_documentReading->reader());
        Log(ResStr(Rs::DocReaderNotStarted).arg(folder ? QDir::toNativeSeparators(folder->folder()) : QString()), 0);
        m_documentReading.reset();
    }
}

QString TfrmMain::ProductCaption(const TOtherVendor* vendor, const QString& version)
{
    // Without a vendor, or with vendor names off, the default caption is used.
    const bool branded = vendor && vendor->boolUseOtherVendorNames;
    QString caption = branded ? vendor->strOtherVendorSoftwareName : QStringLiteral("Varnholt Control, client");
    // The version is left out whenever the vendor hides it, whether or not its names are used.
    if (!(vendor && vendor->hidesVersion()))
        caption += QStringLiteral(" ver. ") + version;
    return caption;
}

// A reseller's logo (its hint and a click open the reseller's site), icon,
// colours and the buttons some resellers do not show.
void TfrmMain::applyBranding()
{
    const TOtherVendor* vendor = OtherVendor();
    if (!vendor)
        return;
    // Alternative colours apply even when the vendor's names are not used, since that check and
    // its return come later.
    if (vendor->alternativeColours()) {
        for (size_t i = 0; i < m_pages.size(); ++i) {
            m_pages[i]->setAlternativeColours(true);
            QPalette pal = logView(int(i))->palette();
            pal.setColor(QPalette::Base, QColor(0xA0, 0xA0, 0xA4));
            logView(int(i))->setPalette(pal);
        }
    }
    if (!vendor->boolUseOtherVendorNames)
        return;
    if (!vendor->icoOtherVendor.isNull())
        setWindowIcon(vendor->icoOtherVendor);
    if (!vendor->jpgOtherVendorLOGO.isNull()) {
        // Example: at a ratio of 2 the image is scaled to 240 × 112 device pixels and marked with
        // ratio 2, so it still lays out as 120 × 56.
        const qreal ratio = devicePixelRatioF();
        // The logo sits beside the manual's button in the left panel: at most 120 × 56.
        QPixmap logo = QPixmap::fromImage(vendor->jpgOtherVendorLOGO.scaled(
            QSize(120, 56) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        logo.setDevicePixelRatio(ratio);
        ui->imgLogo->setPixmap(logo);
        const QUrl site = TOtherVendor::SiteUrl(vendor->strOtherVendorSiteURL);
        // The hint shows any non-empty site text, but only a URL that SiteUrl makes valid turns
        // the logo into a link.
        if (!vendor->strOtherVendorSiteURL.isEmpty())
            ui->imgLogo->setToolTip(vendor->strOtherVendorSiteURL);
        if (site.isValid()) {
            ui->imgLogo->setCursor(Qt::PointingHandCursor);
            // With the filter installed, a mouse release on the logo opens m_logoSite (see
            // eventFilter).
            ui->imgLogo->installEventFilter(this);
            m_logoSite = site;
        }
    }
    if (vendor->restrictedCompany())
        ui->btnReportUserAccess->hide();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Show) {
        const auto* v = qobject_cast<QTableView*>(watched);
        // Only the five log views count, recognised by their models being one of m_pages.
        if (v && std::find(m_pages.begin(), m_pages.end(), v->model()) != m_pages.end())
            requestScroll();
    }
    if (watched == ui->imgLogo && e->type() == QEvent::MouseButtonRelease && m_logoSite.isValid()) {
        Shell::instance().open(m_logoSite.toString());
        // The release is consumed so the label does not handle it as well.
        return true;
    }
    return TResultWindow<QMainWindow>::eventFilter(watched, e);
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // The notice window is parented to this window, and it is closed together with it.
    if (m_userPicture)
        m_userPicture->close();
    QMainWindow::closeEvent(e);
}

// --- Event log -------------------------------------------------------------------

void TfrmMain::setMaxLogLines(int n)
{
    for (auto* p : m_pages)
        p->setMaxLines(n);
    m_details->setMaxLines(n);
}

void TfrmMain::Log(const QString& What, int ID)
{
    // Empty text is dropped before any stamp is taken or scroll requested.
    if (What.isEmpty())
        return;
    // Private data is hidden before the text reaches any page.
    const QString text = HidePrivateData(What);
    const QString& stamp = stampNow();
    m_pages[0]->append(stamp + QStringLiteral("> ") + text, ID);
    // Example: ID 3 goes to page 0 as "stamp> text" and to page 3 as "[stamp] text"; ID 0 or 255
    // goes only to page 0.
    if (ID >= 1 && ID <= 4)
        m_pages[size_t(ID)]->append(QLatin1Char('[') + stamp + QStringLiteral("] ") + text, ID);
    requestScroll();
}

// "dd.mm.yyyy hh:nn:ss" of now; the text changes once a second, so it is built once a second.
const QString& TfrmMain::stampNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The cache key is the whole second since the epoch, so the formatted text is rebuilt at most
    // once per second.
    if (ms / 1000 != m_stampSecond) {
        m_stampSecond = ms / 1000;
        m_stamp = FormatDateTime(QDateTime::fromMSecsSinceEpoch(ms));
    }
    return m_stamp;
}

void TfrmMain::requestScroll()
{
    if (!m_scrollTimer.isActive())
        m_scrollTimer.start();
}

QTableView* TfrmMain::logView(int page) const
{
    const std::array views{ui->RichEdit1, ui->RichEdit2, ui->RichEdit3, ui->RichEdit4, ui->RichEdit5};
    // at() throws for a page outside 0..4.
    return views.at(size_t(page));
}

// After new lines: the text column as wide as the longest line (a horizontal
// scroll bar rather than cut lines), and the newest line in view.
void TfrmMain::updateLogViews()
{
    const bool scroll = ui->cbAutoScroll->isChecked();
    for (int i = 0; i < int(m_pages.size()); ++i) {
        QTableView* v = logView(i);
        // A hidden page is laid out and scrolled when it is shown.
        if (!v->isVisible())
            continue;
        // Example: a longest line of 80 characters at an average width of 7 pixels gives 80 * 7 +
        // 24 = 584; the column takes the larger of that and the viewport width.
        const int wanted = qMax(v->viewport()->width(),
                                int(m_pages[size_t(i)]->longestLine()) * v->fontMetrics().averageCharWidth() + 24);
        // The column only ever grows, except that an empty page resets it, so clearing a page lets
        // it shrink again.
        if (v->columnWidth(0) < wanted || m_pages[size_t(i)]->size() == 0)
            v->setColumnWidth(0, wanted);
        if (scroll)
            v->scrollToBottom();
    }
}

void TfrmMain::btnClearClick()
{
    const int tab = ui->PC->currentIndex();
    // The first tab clears pages 0 to 3; tabs 1 to 4 clear only their own page.
    if (tab == 0) {
        for (int i = 0; i <= 3; ++i)
            m_pages[size_t(i)]->clear();
    } else if (tab >= 1 && tab <= 4) {
        m_pages[size_t(tab)]->clear();
    }
}

void TfrmMain::btnSaveClick()
{
    if (!m_applier->inStep())
        flushLogBatches(); // the file holds every line logged so far
    const QString folder = DM ? DM->LPath : QDir::currentPath() + QLatin1Char('/');
    QString name = FileDialog::getSaveFileName(ResStr(Rs::SaveToFile),
                                               folder + QStringLiteral("Zembrik_Online_Status.rtf"),
                                               QStringLiteral("Text file (*.rtf)"));
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // Page 0 is saved as RTF, and the other pages as plain text.
    const int tab = qBound(0, ui->PC->currentIndex(), 4);
    const QByteArray bytes = tab == 0 ? m_pages[0]->toRtf() : m_pages[size_t(tab)]->toPlainText();
    QSaveFile f(name);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a failed open,
    // short write or commit shows the file's error string.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        ShowMessageBox(ResStr(Rs::CaptionError),
                       ResStr(Rs::FileNotSaved).arg(f.errorString()),
                       MessageBox::Kind::Error);
}

void TfrmMain::cbDetailsClick(bool checked)
{
    ui->pDetailLog->setVisible(checked);
    ui->PC->setVisible(!checked);
}

void TfrmMain::btnCloseDetailsClick()
{
    ui->cbDetails->setChecked(false);
}

void TfrmMain::LogEvent(const QString& ctrl, const TUser& event)
{
    // The details log is only kept for variant 11, the only variant for which ApplyClientVariant
    // shows cbDetails.
    if (m_variant != 11)
        return;
    const qsizetype at = FindUserIndex(event.ID());
    const TUser* u = at >= 0 ? UserList().at(at) : nullptr;
    // A let-through card of a user the list does not know: the event's direction.
    const quint8 direction = u ? u->DIRECTION() : event.DIRECTION();
    TDetailsLogModel::Row row;
    row.time = stampNow();
    row.device = ctrl;
    row.name = u ? u->FullName() : QStringLiteral(" ");
    row.plate = u ? u->LICENSE_PLATE() : QStringLiteral(" ");
    // The action word and its colour depend on the card state, the direction chosen above and the
    // event's time zone.
    const TDetailsAction action = DetailsAction(event.CardState(), direction, event.timezone());
    row.action = action.word;
    row.card = event.CARD();
    row.colour = action.colour;
    // The plate labels change only for let-through cards of listed users with a plate; direction 1
    // fills the entry label, and any other direction fills the exit label.
    if (CardLetThrough(event.CardState()) && u && !u->LICENSE_PLATE().trimmed().isEmpty())
        (direction == 1 ? ui->lblPlateIn : ui->lblPlateOut)->setText(u->LICENSE_PLATE().trimmed());
    // Rows go in at the top, so the newest event is always first.
    m_details->insertTop(row);
    if (ui->cbSound->isChecked() && DetailsSound(event.CardState()))
        playSound(QStringLiteral("SystemAsterisk"));
}

void TfrmMain::playSound(const QString& alias)
{
    // A burst of events sounds once per consumer step.
    if (m_applier->inStep()) {
        // The sound is deferred, and finishStep plays it once at the end of the step.
        m_soundPending = true;
        return;
    }
    Shell::instance().playSound(alias);
}

TfrmUserPicture* TfrmMain::userPicture() const
{
    return m_userPicture.data();
}

void TfrmMain::ShowUserNotice(const TUser& event)
{
    showUserNotice(event, true);
}

void TfrmMain::showUserNotice(const TUser& event, bool present)
{
    try {
        const qsizetype at = FindUserIndex(event.ID());
        if (at < 0) {
            // For a user the list does not know, no notice is made; the window is only brought up
            // again if it already holds frames and present was asked for.
            if (present && m_userPicture && !m_userPicture->frames().isEmpty())
                m_userPicture->present();
            return;
        }
        if (!m_userPicture)
            m_userPicture = new TfrmUserPicture(this);
        // A full window reuses its oldest frame for the new notice.
        TframeUsersPIC* frame = m_userPicture->takeOldestWhenFull();
        if (!frame)
            frame = new TframeUsersPIC;
        // reset gives the frame a new identifier and stops any running count-down before it is
        // filled. The tmrCloseTimer call below then starts the count-down, with the label reading
        // 9.
        frame->reset();
        frame->fNotification = nUser;
        frame->fCounter = 10;
        frame->fillUser(*UserList().at(at), event);
        frame->tmrCloseTimer();
        m_userPicture->addFrame(frame, present);
    } catch (const std::exception& e) {
        qCWarning(lcMain) << "card notice not shown:" << e.what();
    }
}

// --- Status bar and caption --------------------------------------------------------

QPixmap TfrmMain::ledImage(int index)
{
    static std::array<QPixmap, 4> images;
    // Out-of-range indices are clamped, so any value below 0 draws as off and any value above 3 as
    // unconfirmed.
    const int i = qBound(0, index, 3);
    // Each LED image is drawn once and cached for the life of the program.
    if (images[size_t(i)].isNull()) {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        // Off, connected, not connected, connected with the session not yet confirmed.
        const QColor colours[] = {QColor(150, 150, 150), QColor(0, 190, 0), QColor(220, 0, 0),
                                  QColor(235, 170, 0)};
        g.setBrush(colours[i]);
        g.setPen(QColor(60, 60, 60));
        g.drawEllipse(1, 1, 12, 12);
        images[size_t(i)] = p;
    }
    return images[size_t(i)];
}

void TfrmMain::setPanel(int panel, const QString& text)
{
    QLabel* l = m_panels[size_t(panel)];
    if (l->text() != text)
        l->setText(text);
    if (panel == 2)
        RepaintStatus();
}

TfrmMain::ReceiveLed TfrmMain::receiveLed(bool receiving, qint64 sinceReadMs, qint64 sinceShownMs,
                                          int shownLed)
{
    // The LED is lit while receiving, or for kReceiveHoldMs after the last read; a negative
    // sinceReadMs means no read yet.
    const int lit = receiving || (sinceReadMs >= 0 && sinceReadMs < kReceiveHoldMs) ? 1 : 0;
    // A negative sinceShownMs means the LED was never changed, so it may change at once.
    const bool mayChange = sinceShownMs < 0 || sinceShownMs >= kViewRefreshMs;
    const int led = mayChange ? lit : shownLed;
    // Example: not receiving, last read within the hold, LED shown as 0 less than kViewRefreshMs
    // ago. Then lit is 1 but led stays 0, and a recheck is asked for once kViewRefreshMs has
    // passed since the LED was shown.
    if (led != lit)
        return {led, kViewRefreshMs - sinceShownMs};
    // While the LED is held lit, the recheck comes when the hold ends, at which point it goes
    // dark.
    if (lit == 1 && !receiving)
        return {led, kReceiveHoldMs - sinceReadMs};
    // -1 means no recheck is needed.
    return {led, -1};
}

QString TfrmMain::statusText(int panel) const
{
    // The indicators as images: 1 connected / 2 not; 1 receiving / 0 not.
    if (panel == 3)
        return QString::number(!LinkStatus().connected() ? 2 : LinkStatus().sessionConfirmed() ? 1 : 3);
    if (panel == 4)
        return QString::number(m_shownReceiveLed == 1 ? 1 : 0);
    return m_panels.at(size_t(panel))->text();
}

QString TfrmMain::statusHint(int panel) const
{
    return m_panels.at(size_t(panel))->toolTip();
}

void TfrmMain::RepaintStatus()
{
    const int ConnectionLed = !LinkStatus().connected()        ? 2
                              : LinkStatus().sessionConfirmed() ? 1
                                                                : 3;
    // The receive indicator; the hold counts from the end of the last read.
    const bool receiving = LinkStatus().receiving();
    // m_wasReceiving makes the timer restart once more on the call where receiving stops, which is
    // how the hold is measured from the end of the read.
    if (receiving || m_wasReceiving)
        m_lastReceive.start();
    m_wasReceiving = receiving;
    const auto [ReceiveLed, recheck] =
        receiveLed(receiving, m_lastReceive.isValid() ? m_lastReceive.elapsed() : -1,
                   m_statusShown.isValid() ? m_statusShown.elapsed() : -1, m_shownReceiveLed);
    // A scheduled recheck is only ever moved earlier, never later.
    if (recheck >= 0 && (!m_statusTimer.isActive() || m_statusTimer.remainingTime() > recheck))
        m_statusTimer.start(int(recheck));
    if (ConnectionLed != m_shownConnectionLed) {
        m_shownConnectionLed = ConnectionLed;
        m_panels[3]->setPixmap(ledImage(ConnectionLed));
    }
    const QString hint = m_panels[2]->text() + QStringLiteral(" - ") +
                         (ConnectionLed == 1   ? ResStr(Rs::StateLinked)
                          : ConnectionLed == 3 ? ResStr(Rs::StateConfirming)
                                               : ResStr(Rs::StateNoLink));
    // The hint is compared on panel 3 but set on panels 2 and 3.
    if (m_panels[3]->toolTip() != hint) {
        m_panels[2]->setToolTip(hint);
        m_panels[3]->setToolTip(hint);
    }
    if (ReceiveLed != m_shownReceiveLed) {
        m_shownReceiveLed = ReceiveLed;
        m_panels[4]->setPixmap(ledImage(ReceiveLed == 1 ? 1 : 0));
        // Restarted on every receive-LED change, which limits the LED to one change per
        // kViewRefreshMs through receiveLed.
        m_statusShown.start();
    }
}

void TfrmMain::flushLogBatches()
{
    // A pending flush timer is stopped, since this flush covers its lines.
    m_logFlushTimer.stop();
    m_logFlushed.start();
    for (auto* p : m_pages)
        p->endBatch();
    m_details->endBatch();
}

// The log shows the gap in live events: when the link went down, and when the
// server confirmed the session again (its pushed events resume then).
void TfrmMain::onConnectionChanged(bool connected)
{
    // Only the first drop is logged; m_linkDown stays valid until a confirmed session clears it
    // below.
    if (connected || m_linkDown.isValid())
        return;
    m_linkDown.start();
    Log(ResStr(Rs::LinkLost), 3);
}

void TfrmMain::onSessionConfirmedChanged(bool confirmed)
{
    // RepaintStatus runs first so the connection LED matches the log line.
    RepaintStatus();
    if (!confirmed) {
        Log(ResStr(Rs::SessionConfirming), 4);
        return;
    }
    if (!m_linkDown.isValid())
        return;
    // Example: 125 seconds down is logged as "2:05".
    const qint64 s = m_linkDown.elapsed() / 1000;
    m_linkDown.invalidate();
    Log(ResStr(Rs::LiveEventsResumed).arg(QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'))), 1);
}

void TfrmMain::SetServerVersionText(const QString& text)
{
    if (m_panels[2]->text() != text)
        setPanel(2, text);
}

void TfrmMain::ClockTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The C locale keeps the date format fixed whatever the language; only the weekday name is
    // translated.
    setPanel(0, WeekdayName(now.date().dayOfWeek(), false) + QStringLiteral(", ") +
                    QLocale::c().toString(now, QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

void TfrmMain::retranslateTexts()
{
    m_acRefresh->setText(ResStr(Rs::Refresh));
    SetServerVersionText(ResStr(Rs::ServerVersion).arg(LinkStatus().serverVersion()));
    m_usersArea->retranslate();
    RepaintStatus();
    m_controllers->retranslate();
    m_bollards->retranslate();
    m_details->retranslate();
    ApplyPercentagesCaption();
    const int language = DM ? DM->language() : 0;
    // The menu checks follow the language actually chosen.
    for (QAction* a : ui->miLanguage->actions())
        a->setChecked(a->data().toInt() == language);
}

void TfrmMain::ApplyPercentagesCaption()
{
    setWindowTitle(CaptionWithPercentages(OriginalCaption, WorkTime::PercentFileName()));
}

void TfrmMain::ApplyClientVariant(qint32 variant)
{
    m_variant = variant;
    // The variant and its flags are also stored in globals for code outside this window.
    ClientVariant = variant;
    ClientVariantFlags = ClientVariantFlagsOf(variant);
    ui->btnMassOperations->setVisible(variant == 1);
    ui->btnImportTRZ->setVisible(variant == 19);
    ui->cbDetails->setVisible(variant == 11);
    // Unchecking runs cbDetailsClick, which hides the details log and shows the log pages again.
    if (variant != 11 && ui->cbDetails->isChecked())
        ui->cbDetails->setChecked(false);
}

void TfrmMain::acWorktimePercentsExecute()
{
    // Only for the customer variants that count with these percentages; the
    // caption is recomputed when the dialog closes, whichever way.
    if (m_variant != 1 && m_variant != 12)
        return;
    TfrmWorktimePercents dialog(this);
    dialog.exec();
    ApplyPercentagesCaption();
}

void TfrmMain::ShowNewVersionAvailable(bool shown, const QString& version)
{
    if (shown)
        ui->lblNewVersion->setText(ResStr(Rs::NewVersionAvailable).arg(version));
    // The text is refreshed every time, but the panel, the blinking and the update window change
    // only when the shown state flips.
    if (shown == ui->pNewVersion->isVisibleTo(this))
        return;
    ui->pNewVersion->setVisible(shown);
    if (shown) {
        tmrNewVersion.start();
        if (OpenUpdateWindow)
            OpenUpdateWindow();
    } else {
        tmrNewVersion.stop();
    }
}

void TfrmMain::tmrNewVersionTimer()
{
    m_blinkRed = !m_blinkRed;
    QPalette p = ui->lblNewVersion->palette();
    p.setColor(QPalette::WindowText,
               m_blinkRed ? QColor(Qt::red) : ui->pNewVersion->palette().color(QPalette::Window));
    ui->lblNewVersion->setPalette(p);
}

void TfrmMain::tmrPingServerTimer()
{
    // Stop and start restart the 30-second interval from now, including when onResult calls this
    // directly.
    tmrPingServer.stop();
    if (ClientThread)
        ClientThread->CheckForUpdate(handle());
    tmrPingServer.start();
}

// --- Session -----------------------------------------------------------------------

void TfrmMain::OnInvalidCredential()
{
    fIsRestarting = true;
    m_session.OnInvalidCredential();
}

void TfrmMain::OnSessionExpired()
{
    fIsRestarting = true;
    m_session.OnSessionExpired();
}

void TfrmMain::acAdminLogoutExecute()
{
    if (m_session.SignOut())
        fIsRestarting = true;
}

// --- Requests ----------------------------------------------------------------------

void TfrmMain::RequestUsers()
{
    if (Options().VerboseLog)
        Log(ResStr(Rs::LoadingUsers), 255);
    const QString text = ResStr(Rs::FetchingUsers);
    Log(text, 4);
    // The notice is closed by the user-list answer or by an error code for it in onResult.
    ShowProgressNotice(this, text);
    if (ClientThread)
        ClientThread->GetUserList(handle(), 0);
}

void TfrmMain::RequestControllers()
{
    if (Options().VerboseLog)
        Log(ResStr(Rs::StartingControllers), 255);
    Log(ResStr(Rs::FetchingControllers), 4);
    if (ClientThread)
        ClientThread->GetControllerList(handle(), 0);
}

void TfrmMain::acRefreshExecute()
{
    RequestControllers();
    RequestUsers();
}

void TfrmMain::RefreshUsersView()
{
    m_usersArea->refresh();
}

bool TfrmMain::UpdateControllerOnline(quint32 id, quint8 value)
{
    return m_controllers->UpdateControllerOnline(id, value);
}

bool TfrmMain::IsEventVisible(const QString& address) const
{
    return m_controllers->IsEventVisible(address);
}

// --- Result notices -------------------------------------------------------------------

void TfrmMain::onResult(const QString& name, int code)
{
    if (name.isEmpty())
        return;
    // Answers to commands are handled there first, and nothing below sees them.
    if (onCommandAnswer(name, code))
        return;
    const TResultEvent* notice = currentNotice();
    const QVariant value = notice ? notice->data.value : QVariant();
    // A code of 1 or more is a failure: its text, or the answer's name when there is none, is
    // logged on page 3.
    if (code >= 1) {
        const QString text = ResultCodeText(code);
        Log(text.isEmpty() ? name : text, 3);
        // Answers are matched by name prefix, both here and in the branches below.
        if (name.startsWith(QLatin1String(Uid::userlist)))
            CloseProgressNotice();
        return;
    }
    auto is = [&](const char* kind) { return name.startsWith(QLatin1String(kind)); };
    if (is(Uid::db_backup)) {
        CloseProgressNotice();
        Log(ResStr(Rs::BackupDone), 1);
        RequestControllers();
        RequestUsers();
    } else if (is(Uid::db_restore)) {
        CloseProgressNotice();
        Log(ResStr(Rs::RestoreDone), 1);
        RequestControllers();
        RequestUsers();
    } else if (is(Uid::abonaments_for_department) || is(Uid::abonaments_for_jobposition)) {
        CloseProgressNotice();
        RequestUsers();
    } else if (is(Uid::rfidcardupload)) {
        UploadFinished = true;
        Log(ResStr(Rs::CardUploadDone), 4);
        // The count the answer carried, not whatever answer came after it.
        const quint32 n = notice ? notice->data.count : 0;
        // The count carries one more than the cards loaded: 5 logs 4, and 0 or 1 logs 0 on page 3.
        if (n < 2)
            Log(ResStr(Rs::CardsLoaded).arg(0), 3);
        else
            Log(ResStr(Rs::CardsLoaded).arg(n - 1), 1);
    } else if (is(Uid::check_for_update)) {
        // Only a version above the running one is announced.
        const QString version = value.isValid() ? value.toString() : QString();
        KeepUpdaterPort(AvailableUpdaterPort);
        // Passing false hides the panel when the offered version is not newer.
        ShowNewVersionAvailable(ProgramVersion::IsNewer(version, DM ? DM->AppVersion : QString()), version);
    } else if (is(Uid::uid_broadcast)) {
        // Pushed events are taken from MessageQueueList.
    } else if (is(Uid::userlist)) {
        // The views were refreshed when the store took the list.
        CloseProgressNotice();
        Log(ResStr(Rs::UsersLoaded), 4);
        ui->pLeftMenu->setEnabled(true);
        // Broadcasts and the applier start only once a user list has arrived, and every later
        // user-list answer repeats these steps.
        LinkStatus().setBroadcastsEnabled(true);
        m_applier->start();
        tmrPingServerTimer();
    } else if (is(Uid::controllerlist)) {
        // The grid was rebuilt when the store took the list.
        if (Options().VerboseLog)
            Log(ResStr(Rs::ControllersLoadingDone), 255);
        Log(ResStr(Rs::ControllersLoaded), 4);
    } else if (is(Uid::getlogstatus)) {
        // Without a value in the notice, the global LogStatus is used; the same fallback applies
        // to ClientVariant and ImportStatus below.
        const qint32 status = value.isValid() ? value.toInt() : LogStatus;
        if (status > 0)
            ui->btnQueryLogs->show();
    } else if (is(Uid::getcustomclient)) {
        ApplyClientVariant(value.isValid() ? value.toInt() : ClientVariant);
    } else if (is(Uid::digital_inputs_list)) {
        m_controllers->onDigitalInputList();
    } else if (is(Uid::import_file)) {
        CloseProgressNotice();
        handleImportResult(value.isValid() ? value.toInt() : ImportStatus);
    }
}

namespace {
QString importStatusText(qint32 status)
{
    // Codes 0 to 9 each have a text; any other code reads as an unknown error.
    switch (status) {
    case 0: return ResStr(Rs::DataLoaded);
    case 1: return ResStr(Rs::ImportWrongType);
    case 2: return ResStr(Rs::ImportReadError);
    case 3: return ResStr(Rs::ImportWrongDate);
    case 4: return ResStr(Rs::ImportDatabaseError);
    case 5: return ResStr(Rs::ImportNoCostCenter);
    case 6: return ResStr(Rs::ImportCardExists);
    case 7: return ResStr(Rs::ImportDuplicate);
    case 8: return ResStr(Rs::ImportNoPayrollNumber);
    case 9: return ResStr(Rs::ImportUnknownAbsence);
    default: return ResStr(Rs::ImportUnknownError);
    }
}
} // namespace

void TfrmMain::handleImportResult(qint32 status)
{
    QString text = importStatusText(status);
    // The lines the server refused, when it names them.
    if (!ImportRefusals.isEmpty()) {
        text += QStringLiteral("\n\n") + ResStr(Rs::ImportRefusedLines);
        // The server decides how many there are; a box shows the first ones.
        constexpr qsizetype kShownLines = 30;
        // Example: 45 refusals list the first 30, then "… (+15)".
        for (const TImportRefusal& r : ImportRefusals.first(qMin(kShownLines, ImportRefusals.size())))
            text += QLatin1Char('\n') + ResStr(Rs::ImportLine).arg(r.line).arg(importStatusText(r.status));
        if (ImportRefusals.size() > kShownLines)
            text += QStringLiteral("\n… (+%1)").arg(ImportRefusals.size() - kShownLines);
    }
    ShowMessageBox(ResStr(Rs::CaptionWarning), text, MessageBox::Kind::Warning);
    // The user list is fetched again only after a fully successful import.
    if (status == 0) {
        ShowProgressNotice(this, ResStr(Rs::FetchingInformation));
        if (ClientThread)
            ClientThread->GetUserList(handle(), 0);
    }
}

// --- Pushed events ---------------------------------------------------------------------

bool TfrmMain::queueCheckRunning() const
{
    return m_applier->running();
}

void TfrmMain::finishStep()
{
    setPanel(5, QStringLiteral("Message queue count: %1").arg(MessageQueueList().size()));
    while (!m_pendingNotices.empty()) {
        std::unique_ptr<TUser> u = std::move(m_pendingNotices.front());
        m_pendingNotices.pop_front();
        // Only the last held notice presents the window, so a burst raises it once.
        showUserNotice(*u, m_pendingNotices.empty());
    }
    if (m_soundPending) {
        m_soundPending = false;
        Shell::instance().playSound(QStringLiteral("SystemAsterisk"));
    }
}

void TfrmMain::onCardRead(const TController& c, const TUser& ev, const QString& device, bool known)
{
    m_controllers->cardRead(c.ID());
    const bool visible = IsEventVisible(c.IP());
    if (known && visible && Options().ShowUserPicture) {
        if (m_applier->inStep()) {
            // Shown when the step ends; a burst keeps only what the window can show.
            m_pendingNotices.push_back(ev.Clone());
            // The oldest held notices are dropped, so at most kMaxFrames of the newest are kept.
            while (m_pendingNotices.size() > size_t(TfrmUserPicture::kMaxFrames))
                m_pendingNotices.pop_front();
        } else {
            ShowUserNotice(ev);
        }
    }
    // Visibility is decided by the controller's IP, for the notice and the details log alike.
    if (visible)
        LogEvent(device, ev);
    // The card callback fires for every known user, whether or not the controller's events are
    // visible.
    if (known && OnCardEvent)
        OnCardEvent(ev);
}
