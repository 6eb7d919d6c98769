#pragma once
// Plain values the request operations send. Windows fill them from their
// controls or from the records they hold; each carries exactly what its
// request puts on the wire, so the request operations do not depend on the
// record classes.
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <array>

// Subscription settings of a user (AB_ keys of userAdd and userEdit).
struct TAbonamentData {
    quint8 Enabled = 0;
    quint32 ValidityCount = 0;
    quint8 ValidityType = 0;
    QDateTime Start;        // sent as "yyyy-MM-dd HH:mm:ss"
    quint32 Count = 0;
    quint8 Repeat_ = 0;
    quint8 DOW = 0;         // bit 0 Monday ... bit 6 Sunday
};

// Everything userAdd and userEdit send besides ID_EDIT and LOG_FUNC.
struct TReqUser {
    int forGroup = 0;
    QString first_name_;
    QString sur_name_;
    QString last_name_;
    QString egn_;
    QString lk_num_;        // PERSONAL_CARD_ID
    QString lk_date_;       // PERSONAL_CARD_ID_DATE, sent as given
    QString mandatory_info_;
    QString additional_info_;
    QString email_;
    quint32 card_ = 0;
    QImage pic_;            // null: no picture, PICTURE sent empty
    QString ext;            // IMG_EXT
    QString ts;             // IMG_TS
    QString license_plate_;
    qint64 id_dept = 0;
    qint64 id_jobpos = 0;
    bool Retired = false;
    double Koef = 0;
    QString ext_id;         // EXT_ID: sent as a number, 0 when not one
    QString Tab;            // TAB: likewise
    QString Phone;
    QString Location;
    QString NDog;           // NDOG: likewise
    QString DDog;
    QString TDog;
    QString DRetired;
    TAbonamentData Abonament;
    qint64 access_template = 0;
    int lpr = 0;
};

// One card operation for one controller (an entry of the enrol, update or
// delete list the user editor builds).
struct TReqCardEntry {
    quint32 ID_Controller = 0;
    qint32 ID_UserEdit = 0;
    quint32 rfid_Card_Old = 0;
    quint32 rfid_Card_New = 0;
    quint8 TimeZone = 0;
    bool RFID_1 = false;
    bool RFID_2 = false;
    bool Abonament1 = false;
    bool Abonament2 = false;
};

// One node of the department tree, in the tree's own (pre-)order.
struct TReqDepartmentNode {
    QString Name;              // the node's caption
    qint64 ID_Department = 0;  // the department the node carries
    int ParentIndex = -1;      // index of the parent node in the same list; -1 for the top node
};

// What the department tree text takes from the known department a node
// carries (matched by department ID: names need not be unique).
struct TReqDepartmentInfo {
    qint64 ID_Department = 0;
    QString Dept_name;
    qint64 Cost_Center = 0;
    QString _Type;
};

// Everything AddController and EditController send besides ID_CONTROLLER and LOG_FUNC.
struct TReqController {
    QByteArray ROM_Setup;      // the 256-byte setup memory (shorter is padded with 0)
    QString description_controller;
    QString description_rfid_1;
    QString description_rfid_2;
    std::array<QString, 4> description_output;  // relays 1 to 4
    std::array<QString, 4> description_input;   // inputs 1 to 4
    bool worktime_rfid_1 = false;
    bool worktime_rfid_2 = false;
    int role_rfid_1 = 0;       // 1 entrance, 0 exit
    int role_rfid_2 = 0;
    quint32 Temperature_Scan_Interval = 0;
    std::array<qint32, 4> cam = {0, 0, 0, 0};
};

// One interval of a time zone's day table.
struct TReqZoneInterval {
    bool Active = false;
    QTime StartTimes = QTime(0, 0);
    QTime EndTimes = QTime(0, 0);
};

// A time zone with its 7 x 8 day table (days Monday to Sunday, intervals 1 to 8).
struct TReqTimeZone {
    int Num = 0;
    bool Active = false;
    int OpenRelay = 16;
    QDate StartDate;
    QTime StartTime;
    QDate StopDate;
    QTime StopTime;
    std::array<std::array<TReqZoneInterval, 8>, 7> Days{};
};

// One camera bound to a controller's reader.
struct TReqCamera {
    quint32 ID_Controller = 0;
    quint8 ID_Reader = 0;
    quint8 CameraType = 0;
    quint16 CameraNum = 0;
    quint16 Port = 0;
    QString User;
    QString Pass;
    QString IP;
    quint8 SecondaryEnabled = 0;
    quint16 SecondaryInterval = 900;
    quint8 SecondaryCount = 1;
};

// One controller of an access template.
struct TReqTemplateController {
    qint64 ID_Controller = 0;
    bool RFID1 = false;
    bool RFID2 = false;
    bool WT1 = false;          // reader 1 counts for work time
    bool WT2 = false;          // reader 2 counts for work time
    qint32 TimeZone = 1;
};

// A weekly schedule that drives a controller's relays.
struct TReqScheduleOutput {
    qint32 ID = -1;
    qint32 ID_Controller = -1;
    QString Description;
    std::array<qint32, 4> Relay = {0, 0, 0, 0};
    std::array<qint32, 7> Day = {0, 0, 0, 0, 0, 0, 0};  // Monday to Sunday
    QTime StartTime;
    QTime EndTime;
};

// One planned day of a user (USER_DAY_SCHEDULE).
struct TReqDayScheduleEntry {
    quint32 ID_User = 0;
    QDate Date_;
    qint32 ID_Schedule = 0;
};

// Work-time readers of one user (WORKTIME_POINT).
struct TReqWorktimeReader {
    quint32 ID_Controller = 0;
    quint8 RFID_1 = 0;
    quint8 RFID_2 = 0;
};
struct TReqWorktimePoint {
    quint32 ID_User = 0;
    quint32 ID_Department = 0;
    QList<TReqWorktimeReader> WorktimeRFID;
};

// One day status of a user (SCHEDULE_USER_STATUS).
struct TReqUserStatus {
    quint32 ID_User = 0;
    QDate Date_;
    quint8 ID_Status = 0;
};

// One element of the bulk virtual day start or end.
struct TVOverAr {
    QDateTime TD;
    quint32 UID = 0;
};

struct TReqHoliday {
    quint32 ID_Holiday = 0;
    QDateTime WorkDate;        // sent as a date
    double E_Holiday = 0;
    qint32 IsChecked = 0;
    QString Description;
    quint32 DateMonth = 0;
    quint32 DateDay = 0;
    quint32 DateYear = 0;
};

// Parameters shared by the advanced work-time report and forms 76, 69 and 19.
struct TReqWorkTimeReport {
    QDate dateFrom;
    QDate dateTo;
    QString usrList;           // user IDs joined by ","
    quint16 shiftFinish = 0;   // minutes
    quint8 shiftStart = 0;
    quint8 shiftEnd = 0;
    bool minus_to_zero = false;
    bool is_dept = false;      // forms only
    QString dept_name;
    QString JPos;              // advanced report only
    bool VisualAttribsOnly = false;  // advanced report only
    qint32 OutOfShift = 0;     // advanced report only
    qint32 p1 = 100;           // PERCENTOT, advanced report only
    qint32 p2 = 100;           // PERCENTDO, advanced report only
};

// Remote-opening rights of an operator for one controller (CONTROLLERS).
struct TReqControllerRights {
    qint64 ID = 0;
    std::array<bool, 4> ALLOW_OPEN_RELAY = {false, false, false, false};
};

// One entry of an operator's coordination set (COORDINATOR).
struct TReqCoordinator {
    qint64 ID = 0;
    bool IsCoord = false;
};

// One e-mailed report schedule (emailAddEdit).
struct TReqEmail {
    QString smtp_server_;
    qint32 smtp_port = 0;
    qint32 smtp_ssl = 0;
    QString sender_address;
    QString user;
    QString pass;
    QString subject;
    qint64 ID_EDIT_ = 0;           // 0 for a new entry
    QString startdatetime;         // sent as given
    qint32 reoccurance = 0;
    quint32 report_num = 0;
    qint32 period_num = 0;
    QString id_department;         // department IDs joined by ",", "0" for none
    QString recepients;
    std::array<qint32, 7> day = {0, 0, 0, 0, 0, 0, 0};  // Monday to Sunday
    qint32 lang = 0;
};
