#pragma once
// The server's storage: one SQLite file in the data folder. Every statement
// binds its values; column names come only from the fixed tables in
// Database.cpp, never from a request.
//
// Records leave the database as the JSON objects the client reads (keys as on
// the wire), so handlers put them into frames as they stand.
#include "model/Controller.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

class JsonValue;

// The memory a controller at this address has when new: readers 1 (entrance)
// and 2 (exit) on relay 1, 3 s on output 1 and 2 s on the others, input 1 a
// door sensor and input 2 a button, time zones on.
TMemoryBytes FactorySetupMemory(const QString& ip, quint16 port, quint32 pin, qint64 id, bool thermometers);

struct TOperatorRow {
    qint64 id = 0;
    QString name;
    QString accessLevel; // one "1"/"0" per right, 35 of them
    QByteArray passwordHash;
};

// What a row of the history table records.
enum class THistoryKind {
    CardRead = 1,     // a card at a reader (or a pass entered by hand, `hand` 1)
    LinkChange = 2,   // a controller lost (value 0) or regained (value 2) its link
    Temperature = 3,  // a thermometer reading: reader = thermometer 1 or 2, value = hundredths of a degree
    DigitalInput = 4, // inputs changed: reader = the input that changed (1-4), value = all four as bits
    Audit = 5,        // an operator's change: admin = the operator, value = the audit code (LOG_FUNC)
};

// One event as written to the history table (card reads unless kind says otherwise).
struct TEventRow {
    QString time; // "dd.MM.yyyy HH:mm:ss"
    qint64 controller = 0;
    qint64 user = 0; // 0: unknown card
    qint64 card = 0;
    int reader = 0;
    int cardState = 0;
    int direction = 0;
    THistoryKind kind = THistoryKind::CardRead;
    int hand = 0;     // 1: entered by hand (official start or end of the day)
    qint64 value = 0; // see THistoryKind
    qint64 admin = 0;
};

class TServerDatabase {
public:
    // The database file inside folder; the folder is created when missing.
    explicit TServerDatabase(const QString& folder);
    ~TServerDatabase();
    TServerDatabase(const TServerDatabase&) = delete;
    TServerDatabase& operator=(const TServerDatabase&) = delete;

    // Opens the file and creates the tables of a new database. False with a
    // reason on failure.
    bool open(QString* error);
    // True when open() found no tables (a first start).
    bool isNew() const { return m_new; }
    QString filePath() const { return m_path; }
    QSqlDatabase& db() { return m_db; }
    // Runs fn inside one transaction; rolled back when fn returns false.
    bool transaction(const std::function<bool()>& fn);

    // --- Operators ----------------------------------------------------------
    QList<TOperatorRow> operators();
    std::optional<TOperatorRow> operatorByName(const QString& name);
    std::optional<TOperatorRow> operatorById(qint64 id);
    qint64 addOperator(const QString& name, const QByteArray& hash, const QString& access);
    bool setOperatorHash(qint64 id, const QByteArray& hash);

    // --- Sessions (by the hash of their token) ----------------------------------
    struct TStoredSession {
        qint64 operatorId;
        qint64 lastActivity; // server time in ms
    };
    bool storeSession(const QByteArray& tokenHash, qint64 operatorId, qint64 lastActivity);
    std::optional<TStoredSession> sessionByHash(const QByteArray& tokenHash);
    bool touchSession(const QByteArray& tokenHash, qint64 lastActivity);
    bool removeSession(const QByteArray& tokenHash);
    int removeSessionsIdleSince(qint64 before);
    int sessionCount();

    // --- Card holders ---------------------------------------------------------
    // Every user without pictures, by ID.
    QList<QByteArray> userList();
    // One user, with the picture when asked; empty when there is none.
    QByteArray userJson(qint64 id, bool withPicture);
    // The picture's bytes (JPEG or BMP); empty when none.
    QByteArray userPicture(qint64 id);
    // Adds or edits a user from the keys of an add/edit query. Returns the ID,
    // or 0 when the user to edit does not exist or the write failed.
    qint64 saveUser(const JsonValue& qry, qint64 editId);
    bool deleteUser(qint64 id);
    // The duplicate check: 1 free, 2 screen name taken, 3 card taken, 4
    // licence plate taken, 6 external code taken (by another user than id).
    int checkUserExists(qint64 id, const QString& screenName, qint64 card,
                        const QString& plate, qint64 extId);
    bool setUserCard(qint64 id, qint64 card);
    // One card's access on one controller, as a card operation leaves it.
    struct TCardAccess {
        qint64 user = 0;
        qint64 controller = 0;
        qint64 card = 0;
        int timeZone = 1;
        bool reader1 = false;
        bool reader2 = false;
        bool abonament1 = false;
        bool abonament2 = false;
    };
    // Enrolment and update: stores the row (replacing the holder's row for that controller).
    bool setCardAccess(const TCardAccess& a);
    // Deletion: the holder's row for the controller; for holder 0 (a holder
    // deleted) every row of that card on the controller.
    bool removeCardAccess(qint64 user, qint64 controller, qint64 card);
    // The same card on every controller: one TCard object per controller.
    QList<QByteArray> cardList(qint64 userId);
    // Light rows for the simulator: ID, names, card, department.
    struct TUserBrief {
        qint64 id;
        QString first, middle, last, screen, dept, plate;
        qint64 card;
        bool hasPicture;
    };
    QList<TUserBrief> userBriefs();
    int userCount();

    // --- Controllers ------------------------------------------------------------
    // online: the current state per controller ID (absent: on-line).
    QList<QByteArray> controllerList(const QHash<qint64, int>& online);
    QByteArray controllerJson(qint64 id, int online);
    qint64 saveController(const JsonValue& qry, qint64 editId);
    bool deleteController(qint64 id);
    // The setup memory the simulated controller reports: the one stored, or,
    // while none valid is stored, its factory memory (stored from then on).
    TMemoryBytes controllerSetup(qint64 id);
    // A valid memory written to a controller moves its IP, port and PIN columns.
    void setControllerAddress(qint64 id, const TMemoryBytes& memory);
    struct TControllerBrief {
        qint64 id;
        QString ip, description;
        int port;
        bool thermometers, digitalInputs;
        QStringList inputs; // descriptions of inputs 1 to 4
        // Readers 1 and 2 as the controller's setup memory has them: 1 an
        // entrance, 0 an exit, -1 not used.
        std::array<int, 2> readers{1, 0};
    };
    QList<TControllerBrief> controllerBriefs();

    // --- Lists ----------------------------------------------------------------
    // The department tree as the text of a JSON array, in tree order.
    QByteArray departmentStream();
    QList<QByteArray> jobPositionList();
    QList<QByteArray> scheduleList();
    QList<QByteArray> workstationList();
    // A holder's accounts on workstations (USER_ID 0: every account). The
    // password is kept only as its hash and never answered.
    QList<QByteArray> workstationUsers(qint64 userId);
    qint64 addWorkstationUser(qint64 userId, qint64 pcId, const QString& name, const QByteArray& hash);
    // An empty hash keeps the password the account had.
    bool editWorkstationUser(qint64 id, qint64 pcId, const QString& name, const QByteArray& hash);
    bool deleteWorkstationUser(qint64 id);

    // --- Departments, job positions (DatabaseDepartments.cpp) ----------------------
    // Replaces the department tree by a tree text as the client sends it
    // (DEPARTMENTS_CHR: nodes in tree order, the first the top with PARENT_ID
    // -1, every other naming an earlier node's department). A node without
    // COST_CENTER and TYPE keeps those its department had. Card holders of
    // departments no longer in the tree move to department 0; their IDs are
    // added to moved. False with a reason, changing nothing, when the text is
    // not such a tree.
    bool saveDepartmentTree(const QString& treeText, QList<qint64>* moved, QString* why);
    bool departmentExists(qint64 id);
    // Moves the user into (add) or out of (to 0) the department; false when
    // the user or the department is unknown, or the user is not in it.
    bool moveUserDepartment(qint64 user, qint64 department, bool add);
    bool setUserJobPosition(qint64 user, qint64 position);
    // {"ID_DEPARTMENT","ID_SCHEDULE"} of every shift allowed per department.
    QList<QByteArray> departmentScheduleList();
    bool moveDepartmentSchedule(qint64 department, qint64 schedule, bool add);
    // The access template of each listed department.
    bool setDepartmentTemplate(const QList<qint64>& departments, qint64 templateId);
    qint64 departmentTemplate(qint64 department);
    qint64 addJobPosition(const QString& name);
    bool renameJobPosition(qint64 id, const QString& name);
    // Moves the position to place order (from 0) of the list; the others keep their order.
    bool moveJobPosition(qint64 id, qint64 order);
    // Deletes the position; its holders (IDs added to moved) get position 0.
    bool deleteJobPosition(qint64 id, QList<qint64>* moved);

    // --- Scheduled outputs, remote openings, workstations -------------------------
    // A weekly schedule that keeps relays of a controller on (times "hh:mm:ss").
    struct TScheduleOutputRow {
        qint64 id = 0;
        qint64 controller = 0;
        QString description;
        std::array<int, 4> relays{};
        std::array<int, 7> days{}; // Monday first
        QString start, end;
    };
    QList<QByteArray> scheduleOutputList();
    // Adds (id 0) or edits a schedule; its ID, or 0 when the schedule to edit
    // does not exist or the write failed.
    qint64 saveScheduleOutput(const TScheduleOutputRow& row);
    bool deleteScheduleOutput(qint64 id);
    // Adds (id 0) or edits a workstation; its ID, or 0 as above.
    qint64 saveWorkstation(qint64 id, const QString& description, const QString& name, const QString& ip);
    bool deleteWorkstation(qint64 id);
    // A relay opened from a client, for the remote-opening report.
    bool addRemoteOpening(const QString& time, qint64 operatorId, qint64 controller, int relay);
    qint64 remoteOpeningCount();

    // --- Time zones, access templates and zones -----------------------------------
    // One time zone of a controller as the client reads it: the zone object
    // and the object holding DAYS; both empty while none was stored.
    std::pair<QByteArray, QByteArray> timeZone(qint64 controller, int zone);
    bool setTimeZone(qint64 controller, int zone, const QByteArray& header, const QByteArray& days);
    bool controllerExists(qint64 id);
    // Templates: {"ID","NAME"} by name.
    QList<QByteArray> templateList();
    qint64 addTemplate(const QString& name);
    bool renameTemplate(qint64 id, const QString& name);
    bool deleteTemplate(qint64 id);
    bool templateExists(qint64 id);
    struct TTemplateControllerRow {
        qint64 controller = 0;
        int rfid1 = 0, rfid2 = 0, readerCheck = 0, timeZone = 1;
    };
    // The template's controllers with their address, description and reader names.
    QList<QByteArray> templateControllers(qint64 templateId);
    // Replaces every entry of the template.
    bool setTemplateControllers(qint64 templateId, const QList<TTemplateControllerRow>& rows);
    // Zones with their controllers (CONTROLLERS) and an empty USERS list.
    QList<QByteArray> zoneList();
    qint64 addZone(const QString& name);
    bool renameZone(qint64 id, const QString& name);
    bool deleteZone(qint64 id);
    bool assignZoneController(qint64 zone, qint64 controller, bool member);

    // --- Events -----------------------------------------------------------------
    // The history table HISTORY keeps every kind of event (THistoryKind) with
    // its time as "yyyy-MM-dd HH:mm:ss" (sortable), indexed by kind and time
    // and by user and time; LEAVE_REASONS keeps the reason typed for an
    // absence, by the history ID of the exit that started it.
    bool addEvents(const QList<TEventRow>& rows);
    // Card reads stored.
    qint64 eventCount();
    // Rows of the history of every kind.
    qint64 historyCount();
    // Deletes all but the newest keep events (load tests would fill the disk).
    void pruneEvents(qint64 keep);
    // Makes the history tables (also in older databases, whose card reads move over).
    bool historyTables();

    // --- Demo data helpers --------------------------------------------------------
    // Plain inserts by column name (names from the caller's fixed code).
    qint64 insertRow(const char* table, const QList<std::pair<const char*, QVariant>>& values);

private:
    bool exec(const QString& sql, QString* error = nullptr);
    // Makes the tables of schedules and remote openings in older databases too.
    bool outputTables();
    bool m_outputTables = false;
    // Makes the tables of time zones, templates and zones in older databases too.
    bool accessTables();
    bool m_accessTables = false;
    // Makes the table of card access per controller in older databases too.
    bool cardTables();
    bool m_cardTables = false;
    // Makes the tables of department shifts and templates in older databases too.
    bool departmentTables();
    bool m_departmentTables = false;
    bool m_historyTables = false;
    // Makes the table of workstation accounts in older databases too.
    bool workstationUserTables();
    bool m_workstationUserTables = false;
    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_new = false;
};
