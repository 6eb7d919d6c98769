#pragma once
// The main window: lives for the whole session, asks the server for its
// start-up data, consumes everything the server pushes (MessageQueueList),
// keeps the event log, the status bar and the caption, and handles the
// result notices no other window asked for.
#include "app/Session.h"
#include "ui/common/ResultWindow.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmMain;
}
class TController;
class TDetailsLogModel;
class QAction;
class TEventApplier;
class TLogPageModel;
class TMessageQueue;
class TUser;
class TUsersArea;
class TControllerPanel;
class TBollardView;
class TOpenWindows;
class TCardUploadRun;
class TDocumentReading;
class TOtherVendor;
struct TCommandInfo;
class TfrmUserPicture;
class QLabel;
class QMenu;
class QPoint;
class QTableView;

// The feature set of the customer variant (see ClientVariantFlagsOf); read by
// the windows whose behaviour depends on it. 0 until the server told the variant.
inline quint16 ClientVariantFlags = 0;

class TfrmMain : public TResultWindow<QMainWindow> {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- Event log ---
    // Appends one line: page 0 always, pages 1 to 4 for levels 1 to 4.
    void Log(const QString& What, int ID);
    TLogPageModel* logPage(int page) const { return m_pages.at(size_t(page)); }
    TDetailsLogModel* detailsLog() const { return m_details; }
    // Inserts one row at the top of the details list (customer variant 11 only).
    void LogEvent(const QString& ctrl, const TUser& user);
    // The card pop-up for a read of a known user's card.
    void ShowUserNotice(const TUser& event);
    TfrmUserPicture* userPicture() const;
    // Number of lines each page keeps ([Log] MaxLines of the configuration).
    void setMaxLogLines(int n);

    // --- Link state (connected to the link's signals) ---
    void RepaintStatus();
    void onConnectionChanged(bool connected);
    void onSessionConfirmedChanged(bool confirmed);
    void SetServerVersionText(const QString& text);
    void OnInvalidCredential();
    void OnSessionExpired();

    // --- Result notices ---
    void onResult(const QString& name, int code) override;

    // --- State shown by the window ---
    void ShowNewVersionAvailable(bool shown, const QString& version);
    // Writes the new state into the controller grid; true when the row changed.
    bool UpdateControllerOnline(quint32 id, quint8 value);
    // The texts set in code, in the current language.
    void retranslateTexts();
    // Recomputes the caption from OriginalCaption and the percentages file.
    void ApplyPercentagesCaption();
    void ApplyClientVariant(qint32 variant);
    // Texts of status-bar panel i (0..5), and its hint.
    QString statusText(int panel) const;
    QString statusHint(int panel) const;
    // The pushed-event consumer has started (the first user list arrived).
    bool queueCheckRunning() const;

    // The receive indicator: lit while reading and until kReceiveHoldMs after
    // a read ended, changed at most every kViewRefreshMs (the last state
    // wins). From the time since the last read ended (negative: none yet) and
    // since the indicator last changed (negative: never), the state to show
    // and when to look again (negative: not needed).
    struct ReceiveLed {
        int led;
        qint64 recheckMs;
    };
    static ReceiveLed receiveLed(bool receiving, qint64 sinceReadMs, qint64 sinceShownMs, int shownLed);
    static constexpr int kViewRefreshMs = 100;
    static constexpr int kReceiveHoldMs = 250;

    // --- Commands ---
    // Runs a command as the operator chose it: right check first, then its
    // effect or its window.
    void runCommand(const TCommandInfo& command);
    // The commands whose window is not offered yet are disabled with a hint.
    void updateCommandStates();
    TOpenWindows* openWindows() const { return m_openWindows; }
    TUsersArea* usersArea() const { return m_usersArea; }
    TControllerPanel* controllerPanel() const { return m_controllers; }
    TBollardView* bollardView() const { return m_bollards; }
    TCardUploadRun* cardUploadRun() const { return m_cardUpload; }
    // The pop-up menus of the users list and the controller grid.
    QMenu* usersMenu() const { return m_usersMenu; }
    QMenu* controllersMenu() const { return m_controllersMenu; }

    void tmrPingServerTimer();
    void tmrNewVersionTimer();
    void ClockTimer();

    // Requests of the window (each also logs what it asks for).
    void RequestUsers();
    void RequestControllers();

    // Opens the online update window; the update window installs it. Empty:
    // the announcement only shows.
    static inline std::function<void()> OpenUpdateWindow;
    // Runs for every card event that reached the log (the chronological
    // report's real-time mode hooks in here).
    static inline std::function<void(const TUser&)> OnCardEvent;

    QTimer tmrPingServer;
    QTimer tmrNewVersion;
    QTimer tmrClock;
    QString OriginalCaption;
    qint32 SearchIndex = 0;
    bool fIsRestarting = false;
    qint32 LastExpand = 0;
    // Set by the card-upload answer; the mass card load waits for it.
    bool UploadFinished = false;

    // The main window's caption: the product (or the reseller's) name and
    // the version, which some resellers leave out.
    static QString ProductCaption(const TOtherVendor* vendor, const QString& version);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyBranding();
    void FormCreate();
    void onCardRead(const TController& controller, const TUser& event, const QString& device, bool known);
    bool IsEventVisible(const QString& address) const;
    void RefreshUsersView();
    void finishStep();
    void requestScroll();
    void updateLogViews();
    const QString& stampNow();
    QTableView* logView(int page) const;
    void showUserNotice(const TUser& event, bool present);
    void playSound(const QString& alias);
    void handleImportResult(qint32 status);
    void btnClearClick();
    void btnSaveClick();
    void cbDetailsClick(bool checked);
    void btnCloseDetailsClick();
    void acAdminLogoutExecute();
    void acRefreshExecute();
    void acWorktimePercentsExecute();
    void setPanel(int panel, const QString& text);
    static QPixmap ledImage(int index);
    // Commands (frmMainCommands.cpp).
    void setupCommands();
    void openCommandWindow(const TCommandInfo& command);
    QWidget* createCommandWindow(const TCommandInfo& command, const QString& windowClass);
    void acUserAddExecute(const TCommandInfo& command);
    void acUserEditExecute(const TCommandInfo& command);
    void acUserDeleteExecute();
    void acControllerEditExecute(const TCommandInfo& command);
    void acControllerDeleteExecute();
    void acUploadCardsExecute();
    void acTimeZoneExecute(const TCommandInfo& command);
    void acScheduleManageExecute(const TCommandInfo& command);
    void acRightsCopyExecute(bool department);
    void acPrintUserListExecute();
    void acHelpExecute();
    void acManualExecute();
    void acControllerListHideShowExecute();
    void importFile(int type);
    void showLeftMenu(bool shown);
    bool controllersTabActive() const;
    // The answers the commands wait for; true when the notice was one.
    bool onCommandAnswer(const QString& name, int code);
    void showUsersMenu(const QPoint& globalPos);
    void showControllersMenu(const QPoint& globalPos);

    std::unique_ptr<Ui::TfrmMain> ui;
    std::array<TLogPageModel*, 5> m_pages{};
    TDetailsLogModel* m_details = nullptr;
    TUsersArea* m_usersArea = nullptr;       // the users tabs (list, filter, search)
    TControllerPanel* m_controllers = nullptr; // the controller grid and its side panels
    TBollardView* m_bollards = nullptr;        // the bollards with their cameras
    TOpenWindows* m_openWindows = nullptr;
    // The identity-document reader (only with [SoftwareOptions] Regula7017).
    std::unique_ptr<TDocumentReading> m_documentReading;
    QUrl m_logoSite; // the reseller's site the logo opens
    TCardUploadRun* m_cardUpload = nullptr;
    QMenu* m_usersMenu = nullptr;
    QMenu* m_controllersMenu = nullptr;
    bool m_fromUsersMenu = false; // a command runs from the users list's pop-up menu
    // A delete sent and not yet confirmed by the server: what follows it.
    struct TPendingUserDelete {
        qint64 id;
        quint32 card;
    };
    std::optional<TPendingUserDelete> m_pendingUserDelete;
    qint64 m_pendingControllerDelete = -1;
    std::array<QLabel*, 6> m_panels{};
    QPointer<TfrmUserPicture> m_userPicture;
    TSessionEnd m_session;

    TEventApplier* m_applier = nullptr;
    QAction* m_acRefresh = nullptr;
    QElapsedTimer m_linkDown; // since the link went down (invalid while it is up)
    std::deque<std::unique_ptr<TUser>> m_pendingNotices; // card pop-ups of the current step
    bool m_soundPending = false;
    QTimer m_scrollTimer;
    // The log pages and the receive indicator refresh at most every
    // kViewRefreshMs: lines wait in the pages' batches (in order) until then.
    // The receive indicator stays lit kReceiveHoldMs after the last read, so
    // steady traffic shows as a steady light rather than a blinking one.
    QElapsedTimer m_lastReceive; // since the last read ended
    bool m_wasReceiving = false;
    void flushLogBatches();
    QTimer m_logFlushTimer;
    QElapsedTimer m_logFlushed;
    QTimer m_statusTimer;
    QElapsedTimer m_statusShown;
    int m_shownConnectionLed = -1;
    int m_shownReceiveLed = -1;
    qint32 m_variant = 0;
    bool m_blinkRed = false;
    qint64 m_stampSecond = -1;
    QString m_stamp;
};
