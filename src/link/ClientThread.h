#pragma once
// The client link: the TCP connection to the server, the queue of requests,
// sending, acknowledgements, time-outs and reconnection. Event-driven: a
// connected link with nothing to send or to time out does no work at all.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include "link/requests/RequestTypes.h"
#include <memory>
#include <vector>

class QTcpSocket;
class TScheduleOutput;
class TWorkstation;
class TWorkstationUser;

enum TSocketState { ssDisconnected = 0, ssConnecting = 1, ssConnected = 2 };

// True for a dotted IPv4 address whose parts are 0..255 without leading zeros.
bool IsIPv4Address(const QString& text);

// The counter after `counter`: it wraps like a signed 32-bit number, and an
// exact 0 becomes 1.
qint32 NextRequestCounter(qint32 counter);

// What the link stamps on every request besides the request itself. The data
// module sets it and keeps it current (sign-in, language switch, settings).
struct TLinkStamp {
    QString version = QStringLiteral("-"); // VER: the program's version
    qint64 operatorId = 0;                  // ADMIN: the signed-in operator
    int language = 0;                       // LANGUAGE: the interface language
    quint16 timeoutMs = 5000;               // how long an answer may take
};

class TClientMessage {
public:
    TClientMessage(quint8 qryType, const QString& uid, const QString& msg, quint32 hndl,
                   quint32 idTag, QObject* obj = nullptr);

    QString Response() const { return fResponse; }
    void setResponse(const QString& r) { fResponse = r; }
    QString UID() const { return fUID; }
    QString Request() const { return fmsg; }
    bool Checked() const { return fChecked; }
    void setChecked(bool v) { fChecked = v; }
    quint8 queryType() const { return fqryType; }
    quint32 hndlReceiver() const { return fhndl; }
    quint32 TimeSent() const { return fTimeSent; }
    void setTimeSent(quint32 t) { fTimeSent = t; }
    bool Responded() const { return fResponded; }
    void setResponded(bool v) { fResponded = v; }
    bool Acknowledged() const { return fAcknowledged; }
    void setAcknowledged(bool v) { fAcknowledged = v; }
    quint32 ID_MOD() const { return fID_MOD; }
    QObject* Obj() const { return fObj; }
    void setObj(QObject* o) { fObj = o; }
    bool TimeOut() const { return fTimeOut; }

private:
    QString fResponse;
    QString fUID;
    QString fmsg;
    bool fChecked = false;
    quint8 fqryType = 0;
    quint32 fhndl = 0;
    quint32 fTimeSent = 0;
    bool fResponded = false;
    bool fAcknowledged = false;
    quint32 fID_MOD = 0;
    QObject* fObj = nullptr;
    bool fTimeOut = false;
};

class TClientThread : public QObject {
    Q_OBJECT
public:
    TClientThread(const QString& srvIP, quint16 srvPort, QObject* parent = nullptr);
    ~TClientThread() override;

    void ChangeParams(const QString& srvIP, quint16 srvPort);
    // Queues one request; see the duplicate rule. suffix is appended to UID.
    void AddSQLRequest(const QString& UID, const QString& qry, quint8 exec_open, quint32 hndl,
                       quint32 ID_Module, const QString& suffix = QString(), bool forced = false);
    void SetAcknowledged(const QString& UID);
    void SetResponded(const QString& UID);
    void StopALL();
    void PingServer() {}

    qint32 LogFunction() const { return FLogFunction; }
    void setLogFunction(qint32 f) { FLogFunction = f; }

    TSocketState socketState() const { return SocketState; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool hostIsNumeric() const { return m_hostNumeric; }
    const std::vector<std::unique_ptr<TClientMessage>>& queue() const { return ServerResponseQueue; }

    // One step of the link: reconnect when due, cut received bytes into frames,
    // time out or send at most one request. Runs by itself whenever there is
    // work; public so tests can step it after moving a fake clock.
    void tmrCheckTimer();

    // Builds the bytes of one wire request (a one-element JSON array) for m.
    static QByteArray BuildWireRequest(const TClientMessage& m, qint32 counter,
                                       const TLinkStamp& stamp, const QString& session);

    const TLinkStamp& stamp() const { return m_stamp; }
    void setStamp(const TLinkStamp& s) { m_stamp = s; }
    // COUNTER of the next request; never 0.
    qint32 requestCounter() const { return m_counter; }
    void setRequestCounter(qint32 c) { m_counter = c == 0 ? 1 : c; }
    // Longest answer frame kept while waiting for its end: the JSON reader
    // takes at most 4 GiB - 2 bytes (32-bit offsets), so a longer answer can
    // never be read; a frame growing past it drops the connection. Tests lower it.
    qint64 maxFrameBytes() const { return m_maxFrameBytes; }
    void setMaxFrameBytes(qint64 n) { m_maxFrameBytes = n; }

Q_SIGNALS:
    // Requests waiting in the queue (sent or not), after every change.
    void queueLengthChanged(int length);

public:

    // True while a step is scheduled or a deadline (reconnect, time-out) is
    // armed; a connected link with nothing to do has neither.
    bool timerArmed() const;

    // ===================================================================
    // Request operations: one per kind of request, implemented in
    // link/requests/Requests*.cpp. Each builds its query and queues it with
    // AddSQLRequest; hndl is the asking window (0 = none). Every operation
    // returns true when it queued its request and false when it sent nothing
    // (an empty list, a missing record, or a value it refuses to send).
    // Operations marked [audit] add the audit code as LOG_FUNC and then put
    // LogFunction back to 0.
    // ===================================================================
public:
    // --- Users, pictures and cards -----------------------------------------
    bool GetUserList(quint32 hndl, int forGroup);
    bool GetSingleUser(quint32 hndl, qint64 ID_);
    bool GetUserCardList(quint32 hndl, qint64 ID_);
    bool userAdd(quint32 hndl, const TReqUser& user);                    // [audit]
    bool userEdit(quint32 hndl, const TReqUser& user, qint64 id_USER_);  // [audit]
    bool userDelete(quint32 hndl, qint64 ID_);                           // [audit]
    // Sent without a window: the answer reaches every window.
    bool CheckUserExists(qint64 id_user_, const QString& minfo_, qint64 card_,
                         const QString& lplate_, const QString& extid_);
    bool BroadcastUser(qint64 ID_USER, int action_);
    // Card operations: one request for the whole list; nothing when it is empty. [audit]
    bool EnrollCard(quint32 hndl_, const QString& UID_Additional,
                    const QList<TReqCardEntry>& CardEnrollList);
    bool UpdateCard(quint32 hndl_, const QString& UID_Additional,
                    const QList<TReqCardEntry>& CardUpdateList);
    bool DeleteCard(quint32 hndl_, const QString& UID_Additional,
                    const QList<TReqCardEntry>& CardDeleteList);
    bool ScanCard(qint64 ID_Controller, int ID_Reader, quint32 hndl_,
                  const QString& UID_Additional);
    bool RFID_Card_Upload(qint64 ID_Controller, quint32 hndl_, quint32 ID_Tag,
                          const QString& ExtendedUID);
    bool ImportFile(const QString& FileName, const QByteArray& Data, int ImportType, quint32 hndl_);

    // --- Departments and job positions -------------------------------------
    bool GetDepartmentStream(quint32 hndl_);
    // The tree as nodes in tree order; departments supplies COST_CENTER and
    // TYPE of the department a node carries (by ID). Nothing is sent for an empty tree. [audit]
    bool DepartmentChange(quint32 hndl_, const QList<TReqDepartmentNode>& treeview,
                          const QList<TReqDepartmentInfo>& departments);
    // str_children: the IDs removed, joined by ",". [audit]
    bool DepartmentDelete(quint32 hndl_, const QList<TReqDepartmentNode>& treeview,
                          const QList<TReqDepartmentInfo>& departments, const QString& str_bin,
                          const QString& str_children, qint64 ID_Department_Deleted);
    bool DepartmentUserMove(quint32 hndl_, qint64 ID_Department, qint64 ID_User,
                            bool AddToDepartment);  // [audit]
    bool AbonamentiForDepartment(qint64 user_, quint32 hndl_);
    bool AbonamentiForJobPosition(qint64 user_, quint32 hndl_);
    bool JobPositionList(quint32 hndl_);
    bool JobPositionAdd(const QString& name, quint32 hndl_);
    bool JobPositionEdit(qint64 ID, const QString& name, int Movement, quint32 hndl_);
    bool JobPositionDelete(qint64 ID, quint32 hndl_);
    bool JobPositionUser(quint32 hndl_, qint64 ID_Job_Position, qint64 ID_User);

    // --- Controllers and devices ---------------------------------------------
    bool GetControllerList(quint32 hndl, int forGroup);
    bool GetControllerSetup(qint64 ID_Controller, const QString& IP, int Port, qint64 PIN,
                            quint32 hndl_);
    bool AddController(const TReqController& c, quint32 hndl_,
                       const QString& UID_Additional);  // [audit]
    bool EditController(qint64 ID_Controller_, const TReqController& c, quint32 hndl_,
                        const QString& UID_Additional);  // [audit]
    bool DeleteController(qint64 ID_Controller_, quint32 hndl_,
                          const QString& UID_Additional);  // [audit]
    bool BroadcastController(qint64 ID_Controller_, int action_, const QString& UID_Helper);
    bool ControllerRelayOpen(qint64 ID_Controller, int Relay, quint32 hndl_);
    bool GetTimeZone(qint64 idController, int idZone, quint32 hndl_);
    // Nothing is sent without a time zone (TimeZoneResult not there).
    bool SetTimeZone(qint64 ID_Controller, quint32 hndl_, const TReqTimeZone* TimeZoneResult);
    bool GetDigitalInputList(quint32 hndl_);
    bool GetControllerCameras(quint32 Hndl_);
    bool SetControllerCameras(quint32 Hndl_,
                              const QList<TReqCamera>& ControllerCameraList);  // [audit]
    bool GetCameraTestSnapShot(quint32 hndl, const QString& ip_, int port_, const QString& user_,
                               const QString& pass_, int cam_num_, int cam_type_);
    bool GetSnapShotList(quint32 hndl, qint64 ID_Controller, int ID_Reader,
                         const QDateTime& D_From, const QDateTime& D_To);
    bool GetSingleSnapShot(quint32 hndl, const QString& filename_, qint64 Offset);
    bool DeleteSnapShot(quint32 hndl, const QString& fileName_);

    // --- Access templates, zones, outputs and workstations -----------------
    bool TemplateAccessList(int cmd, qint64 id, const QString& name, quint32 hndl_);
    bool TemplateAccessController(int cmd, qint64 id_template,
                                  const QList<TReqTemplateController>& TACList, quint32 hndl_);
    // dept_user: department IDs joined by ", ".
    bool TemplateAccessSet(int cmd, qint64 id_template, const QString& dept_user, quint32 hndl_);
    bool GetZonesList(quint32 hndl_);
    bool ZoneAdd(const QString& name, quint32 hndl_);
    bool ZoneEdit(qint64 ID, const QString& name, quint32 hndl_);
    bool ZoneDelete(qint64 ID, quint32 hndl_);
    bool ZoneAssignController(qint64 ID_ZONE, qint64 ID_CONTROLLER, int value, quint32 hndl_);
    bool ScheduleOutputList(quint32 hndl_);
    bool ScheduleOutputAdd(const TReqScheduleOutput& obj, quint32 hndl_);   // [audit]
    bool ScheduleOutputEdit(const TReqScheduleOutput& obj, quint32 hndl_);  // [audit]
    bool ScheduleOutputDelete(qint64 id, quint32 hndl_);                   // [audit]
    // Cmd 0 list, 1 add, 2 edit, 3 delete; any other Cmd is refused. WS may be null.
    bool WorkstationCmd(quint32 hndl_, int Cmd, const TWorkstation* WS);
    bool WorkstationUserCmd(quint32 hndl_, int Cmd, const TWorkstationUser* WS);

    // --- The same requests sent from the process-wide records and lists --------
    // (link/requests/RequestRecords.cpp)
    bool EnrollCard(quint32 hndl_, const QString& UID_Additional);  // CardEnrollList
    bool UpdateCard(quint32 hndl_, const QString& UID_Additional);  // CardUpdateList
    bool DeleteCard(quint32 hndl_, const QString& UID_Additional);  // CardDeleteList
    bool SetTimeZone(qint64 ID_Controller, quint32 hndl_);          // TimeZoneResult
    bool SetControllerCameras(quint32 Hndl_);                       // ControllerCameraList
    bool ScheduleOutputAdd(const TScheduleOutput& obj, quint32 hndl_);
    bool ScheduleOutputEdit(const TScheduleOutput& obj, quint32 hndl_);

    // --- Shifts, department schedules and user schedules ---------------------
    bool GetScheduleList(quint32 hndl_);
    bool AddSchedule(const QString& Name, const QTime& StarTime, const QTime& EndTime,
                     int Interval, quint32 hndl_);         // [audit]
    bool DeleteSchedule(qint64 ID_Schedule, quint32 hndl_);  // [audit]
    // The query is the shift's own JSON text (TSchedule::ToJsonString) with
    // LOG_FUNC added as its last key.
    bool ConfirmSchedule(const QString& Schedule, quint32 hndl_);  // [audit]
    bool GetDepartmentScheduleList(quint32 hndl_);
    bool DepartmentScheduleMove(quint32 hndl_, qint64 ID_Department, qint64 ID_Schedule,
                                bool AddToDepartment);
    bool GetSingleUserSchedule(quint32 hndl, qint64 ID_USER_);
    bool GetUserDaySchedule(quint32 hndl, const QString& ID_USER_, const QDate& D1_,
                            const QDate& D2_, bool WithTemplate);
    bool SetUserDaySchedule(quint32 hndl, const QDate& D1_, const QDate& D2_,
                            const QList<TReqDayScheduleEntry>& DaySchedulesList);  // [audit]
    bool Reschedule(quint32 hndl_, int Days);
    bool WorkTemplateList(quint32 hndl_);
    bool WorkTemplateAdd(const QString& name, quint32 hndl_);
    bool WorkTemplateEdit(qint64 ID, const QString& name, const QString& items, quint32 hndl_);
    bool WorkTemplateDelete(qint64 ID, quint32 hndl_);

    // --- Work-time points, statuses and report parameters --------------------
    bool GetWorktimePoint_RFID(quint32 hndl_, qint64 id_user_);
    // Nothing is sent without a work-time point (WorktimePointResult not there). [audit]
    bool SetWorktimePoint_RFID(quint32 hndl_, const TReqWorktimePoint* WorktimePointResult);
    bool SetUserWorktimeStats(quint32 hndl, qint64 id_user_,
                              const QList<TReqUserStatus>& UserStatusList);  // [audit]
    bool SetWorktimeUnspecified(quint32 hndl, int WORK_LOW_, int WORK_HIGH_, int MINS_SHIFT_END_,
                                int MINS_SHIFT_INDEX_);
    bool WorkTimeAdvanced(const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag);
    // FORM_TYPE_19_76 is 69 when version is not 0, else 76.
    bool Form76Online(const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag, int version);
    bool Form19Online(const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag);

    // --- Holidays, absences and virtual start or end of day --------------------
    bool GetHolidayList(quint32 hndl, int _Year);
    bool AddHoliday(const TReqHoliday& holiday, quint32 hndl);
    bool EditHoliday(const TReqHoliday& holiday, quint32 hndl);
    bool DeleteHoliday(qint64 ID_Holiday, quint32 hndl);
    bool SetEHoliday(double value, quint32 hndl);
    bool GetAbsentList(quint32 hndl_);
    bool GetAbsentList_User(quint32 hndl_, qint64 ID_User, const QDate& D1_, const QDate& D2_);
    bool VirtualDayOver_Add(quint32 hndl_, qint64 ID_User, const QDateTime& TD_, int Dir_);
    bool VirtualDayOver_Add(quint32 hndl_, const QList<TVOverAr>& ArrayOf_ID_User, int Dir_);
    bool VirtualDayOver_Del(quint32 hndl_, qint64 ID_);
    bool VirtualDayOver_List(quint32 hndl_, const QDate& D1_, const QDate& D2_);
    bool VirtualDayOver_Date(quint32 hndl_, const QDate& TD_);

    // --- Sign-in and operators -------------------------------------------------
    bool Login(quint32 hndl, const QString& username, const QString& password);
    // ID_USER 0 asks for every operator (an empty query).
    bool GetAdmins(quint32 hndl, qint64 ID_USER);
    // Sent without a window: the answer reaches every window.
    bool CheckAdminExist(const QString& Username);
    // CoordinatorType: the coordinator kind the operator editor keeps (COORDINATOR_TYPE). [audit]
    bool AddAdmin(quint32 hndl, const QString& Username, const QString& Password,
                  const QString& Access, const QList<TReqControllerRights>& Controllers,
                  const QList<TReqCoordinator>& CoordinatorList, int CoordinatorType);
    // With PasswordOnly neither rights nor coordinators are sent. [audit]
    bool EditAdmin(quint32 hndl, qint64 ID_ADMIN, const QString& Username, const QString& Password,
                   const QString& Access, const QList<TReqControllerRights>& Controllers,
                   const QList<TReqCoordinator>& CoordinatorList, int CoordinatorType,
                   bool PasswordOnly);
    bool DeleteAdmin(quint32 hndl, qint64 ID_EDIT_);  // [audit]
    bool GetSoftwareUserRights(quint32 hndl_, qint64 ID_User);
    bool GetSoftwareUserInCharge(quint32 hndl_, qint64 ID_User);

    // --- Event queries and reports -----------------------------------------------
    // ID_CONTROLLERS: controller IDs joined by "," ("0" for all); anything else is refused.
    bool ReportChronological(qint64 ID_USER, qint64 ID_DEPARTMENT, qint64 ID_JOB_POSITION,
                             const QString& ID_CONTROLLERS, const QDate& D1_, const QDate& D2_,
                             int Order_By, quint32 hndl_, quint32 ID_Tag);
    bool ReportAbonamenti(qint64 ID_USER, qint64 ID_DEPARTMENT, qint64 ID_JOB_POSITION,
                          const QString& ID_CONTROLLERS, const QDate& D1_, const QDate& D2_,
                          int Order_By, quint32 hndl_, quint32 ID_Tag);
    bool ReportLeaveReasons(qint64 ID_USER, qint64 ID_DEPARTMENT, qint64 ID_JOB_POSITION,
                            const QString& ID_CONTROLLERS, const QDateTime& D1_,
                            const QDateTime& D2_, int Order_By, quint32 hndl_);
    bool GetLeaveReasons(quint32 hndl_);
    bool SetLeaveReasons(qint64 ID_LOG, const QString& Reason, quint32 hndl_);
    bool QueryUserAccess(qint64 ID_DEPARTMENT, qint64 ID_JOB_POSITION, qint64 ID_Controller,
                         quint32 hndl_);
    // The period is sent only when both dates are given (valid).
    bool CardTracking(quint32 hndl, qint64 ID_USER, const QDate& D1_, const QDate& D2_);
    bool InvalidAccess(quint32 hndl, const QDate& D1_, const QDate& D2_);
    bool GetCardUseTimes(quint32 hndl, const QDate& D1_, const QDate& D2_);
    bool GetUserHereOrNot(quint32 hndl, const QDate& D1_, qint64 ID_DEPARTMENT,
                          qint64 ID_JOB_POSITION);
    bool GetUserLateEarly(quint32 hndl, qint64 ID_Controller, qint64 ID_DEPARTMENT,
                          qint64 ID_JOB_POSITION, int reader, const QDate& D1_, const QDate& D2_,
                          const QTime& T1, const QTime& T2, bool IsFirst);
    bool ReportRemoteOpenRelay(const QDate& D1_, const QDate& D2_, quint32 hndl_);
    bool ReportZone(quint32 hndl_);
    bool GetInputCount(quint32 hndl, qint64 ID_Controller, int div_, const QDate& D1_,
                       const QDate& D2_);
    bool GetTemperatureList(quint32 hndl_, const QDate& D1_, const QDate& D2_,
                            qint64 ID_Controller);
    // Rights: one flag per audit-function filter box, in order.
    bool QueryLogs(qint64 ID_ADMIN, const QDate& D1_, const QDate& D2_, const QList<bool>& Rights,
                   quint32 hndl_);
    bool GetLogStatus(quint32 hndl_);

    // --- E-mail reports, database, updates and files -----------------------------
    bool emailGetList(quint32 hndl_);
    bool emailSettings_Load(qint64 ID_Email, quint32 hndl_, quint32 ID_Tag);
    // id_department must be department IDs joined by ","; anything else is refused.
    bool emailAddEdit(quint32 hndl, const TReqEmail& e);
    bool emailDelete(quint32 hndl_, qint64 ID_EDIT);
    bool emailTest(const QString& recepients_, quint32 hndl_, quint32 ID_Tag);
    bool DB_GetList(quint32 hndl_);
    bool DB_BackUp(const QString& FileName_, quint32 hndl_);
    // Only a file name of the server's last backup list (BackupFileNames) is sent.
    bool DB_Restore(const QString& FileName_, quint32 hndl_);
    bool CheckForUpdate(quint32 hndl_);
    bool DownloadFile(quint32 hndl, const QString& filename_);
    bool GetCustomClient(quint32 hndl_);
    // ===================================================================


private:
    // Socket events.
    void CSConnecting();
    void CSConnect();
    void CSDisconnect();
    void CSError();
    void CSRead();
    // Moves at most kReadSliceBytes of what the socket holds onto receiveBuf;
    // true when more is left there for the next step.
    bool readSlice();
    static constexpr qint64 kReadSliceBytes = 1 << 20;

    // Sends or retires at most one entry; returns true when it did either.
    bool SendNextRequest();
    // Discards every queued request; windows still waiting get "timeout" (6).
    void ClearQueue();
    void ShowReceiving();
    void HideReceiving();
    void setAddress(const QString& srvIP, quint16 srvPort);
    void connectSocket();
    // Closes an open socket at once; the disconnection is handled before it returns.
    void closeSocket();
    bool socketOpen() const;

    // Event-driven scheduling: a coalesced zero-timer for work that is due
    // now, and one single-shot timer for the nearest deadline.
    void scheduleStep();
    void rearm();
    // Milliseconds until the nearest deadline; -1 when there is none.
    qint64 nextDeadline(bool* workNow) const;

    QTcpSocket* CS = nullptr;
    QByteArray receiveBuf;
    quint32 gtc_offline = 0; // tick of the last disconnection or failed connect
    std::vector<std::unique_ptr<TClientMessage>> ServerResponseQueue;
    QByteArray buf_snd;
    TSocketState SocketState = ssDisconnected;
    QTimer m_stepTimer;
    QTimer m_deadlineTimer;
    bool m_stopped = false;
    bool m_sendBlocked = false; // the socket refused a write; wait for its events
    QString m_host;
    quint16 m_port = 0;
    bool m_hostNumeric = false;
    qint32 FLogFunction = 0;
    TLinkStamp m_stamp;
    qint32 m_counter = 1;
    qint64 m_maxFrameBytes = qint64(0xFFFFFFFFu) - 1;
    int m_shownQueueLength = 0;
    void reportQueueLength();
};

// The one client link of the process (null before start-up and during shutdown).
inline TClientThread* ClientThread = nullptr;
