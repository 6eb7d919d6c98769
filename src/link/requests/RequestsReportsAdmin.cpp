// Requests for sign-in, operators and their rights, event queries and
// reports, e-mail reports, database backup and restore, updates and files.
#include "link/requests/RequestCommon.h"
#include "wire/BackupName.h"
#include "wire/Uids.h"

#include "model/Holders.h"

using namespace Requests;
namespace F = RequestFormat;

namespace {

// Used as TABLE_NAME by ReportChronological and ReportLeaveReasons. ReportAbonamenti writes the
// same chronological keys but has no TABLE_NAME key.
constexpr const char* kChronologicalTable = "tblreportchronological";

// Writes a CONTROLLERS array with one object per entry: its ID, then ALLOW_OPEN_RELAY_1 to _4,
// each flag cast to int. An empty list still writes an empty array, so the key is present whenever
// rights are written.
void writeRights(TJsonWriter& w, const QList<TReqControllerRights>& controllers)
{
    static const char* const relays[4] = {"ALLOW_OPEN_RELAY_1", "ALLOW_OPEN_RELAY_2",
                                          "ALLOW_OPEN_RELAY_3", "ALLOW_OPEN_RELAY_4"};
    w.key("CONTROLLERS").beginArray();
    for (const TReqControllerRights& c : controllers) {
        w.beginObject();
        w.field("ID", c.ID);
        // The key names and the ALLOW_OPEN_RELAY array are indexed together, so flag i goes under
        // relays[i]. Both are taken to hold four items.
        for (int i = 0; i < 4; ++i)
            w.field(relays[i], int(c.ALLOW_OPEN_RELAY[size_t(i)]));
        w.endObject();
    }
    w.endArray();
}

// Writes the COORDINATOR array and then COORDINATOR_TYPE. The type is written even when no entry
// qualifies and the array is empty.
void writeCoordinators(TJsonWriter& w, const QList<TReqCoordinator>& list, int type)
{
    w.key("COORDINATOR").beginArray();
    for (const TReqCoordinator& c : list) {
        // Only entries with IsCoord set are sent, each as an object holding just its ID. For three
        // entries of which one is marked, the array holds one object.
        if (!c.IsCoord)
            continue;
        w.beginObject();
        w.field("ID", c.ID);
        w.endObject();
    }
    w.endArray();
    w.field("COORDINATOR_TYPE", type);
}

// The keys of the chronological family after TABLE_NAME.
void writeChronological(TJsonWriter& w, qint64 idUser, qint64 idDepartment, qint64 idJobPosition,
                        const QString& idControllers, const QString& from, const QString& to,
                        int orderBy)
{
    // ID_DEPARTMENT is the only id written as text, through QString::number; ID_USER and
    // ID_JOB_POSITION go as numbers. The dates arrive already formatted, so the caller chooses
    // between date and date-time text.
    w.field("ID_USER", idUser);
    w.field("ID_DEPARTMENT", QString::number(idDepartment));
    w.field("ID_JOB_POSITION", idJobPosition);
    // idControllers is passed on as the caller's string. Each caller has run CheckIdList on it
    // before reaching here.
    w.field("ID_CONTROLLER", idControllers);
    w.field("DATE_FROM", from);
    w.field("DATE_TO", to);
    w.field("ORDER_BY", orderBy);
}

// Starts a query and writes DATE_FROM and DATE_TO in date format. The writer is returned so
// callers may append further keys, as GetTemperatureList adds ID_CONTROLLER after the period.
TJsonWriter periodQuery(const QDate& d1, const QDate& d2)
{
    TJsonWriter w = Query();
    w.field("DATE_FROM", F::Date(d1));
    w.field("DATE_TO", F::Date(d2));
    return w;
}

} // namespace

// --- Sign-in and operators ------------------------------------------------------------

bool TClientThread::Login(quint32 hndl, const QString& username, const QString& password)
{
    // Username and password are written as given, with no check before Send, whose result the
    // method returns.
    TJsonWriter w = Query();
    w.field("USERNAME", username);
    w.field("PASSWORD", password);
    return Send(*this, Uid::l0g1n, w, 252, hndl);
}

bool TClientThread::GetAdmins(quint32 hndl, qint64 ID_USER)
{
    TJsonWriter w = Query();
    // A zero ID_USER leaves the key out entirely, so the request then holds no user key at all
    // rather than ID_USER 0.
    if (ID_USER != 0)
        w.field("ID_USER", ID_USER);
    return Send(*this, Uid::login, w, 80, hndl);
}

bool TClientThread::CheckAdminExist(const QString& Username)
{
    TJsonWriter w = Query();
    w.field("USERNAME", Username);
    // Send gets handle 0 here rather than a caller's handle, as CheckUserExists and the broadcast
    // requests also do.
    return Send(*this, Uid::check_admin_exist, w, 115, 0);
}

bool TClientThread::AddAdmin(quint32 hndl, const QString& Username, const QString& Password,
                             const QString& Access, const QList<TReqControllerRights>& Controllers,
                             const QList<TReqCoordinator>& CoordinatorList, int CoordinatorType)
{
    TJsonWriter w = Query();
    w.field("USERNAME", Username);
    w.field("PASSWORD", Password);
    w.field("ACCESS_LEVEL", Access);
    // Rights are written before the coordinators, so CONTROLLERS precedes COORDINATOR and
    // COORDINATOR_TYPE in the request.
    writeRights(w, Controllers);
    writeCoordinators(w, CoordinatorList, CoordinatorType);
    return Send(*this, Uid::add_admin, w, 94, hndl, {.logFunc = true});
}

bool TClientThread::EditAdmin(quint32 hndl, qint64 ID_ADMIN, const QString& Username,
                              const QString& Password, const QString& Access,
                              const QList<TReqControllerRights>& Controllers,
                              const QList<TReqCoordinator>& CoordinatorList, int CoordinatorType,
                              bool PasswordOnly)
{
    TJsonWriter w = Query();
    w.field("ID_ADMIN", ID_ADMIN);
    w.field("USERNAME", Username);
    w.field("PASSWORD", Password);
    w.field("ACCESS_LEVEL", Access);
    // In password-only mode PASSWORD_ONLY is written with an empty string value, and neither
    // CONTROLLERS nor COORDINATOR is written. ID_ADMIN, USERNAME, PASSWORD and ACCESS_LEVEL still
    // go with every edit.
    if (PasswordOnly) {
        w.field("PASSWORD_ONLY", "");
    } else {
        writeRights(w, Controllers);
        writeCoordinators(w, CoordinatorList, CoordinatorType);
    }
    return Send(*this, Uid::edit_admin, w, 95, hndl, {.logFunc = true});
}

bool TClientThread::DeleteAdmin(quint32 hndl, qint64 ID_EDIT_)
{
    TJsonWriter w = Query();
    // The operator to delete travels under the key ID_EDIT, not ID_ADMIN as in EditAdmin.
    w.field("ID_EDIT", ID_EDIT_);
    return Send(*this, Uid::delete_admin, w, 82, hndl, {.logFunc = true});
}

bool TClientThread::GetSoftwareUserRights(quint32 hndl_, qint64 ID_User)
{
    TJsonWriter w = Query();
    w.field("ID_USER", ID_User);
    return Send(*this, Uid::software_user_rights, w, 114, hndl_);
}

bool TClientThread::GetSoftwareUserInCharge(quint32 hndl_, qint64 ID_User)
{
    TJsonWriter w = Query();
    w.field("ID_USER", ID_User);
    return Send(*this, Uid::software_user_incharge, w, 126, hndl_);
}

// --- Event queries and reports ------------------------------------------------------------

bool TClientThread::ReportChronological(qint64 ID_USER, qint64 ID_DEPARTMENT,
                                        qint64 ID_JOB_POSITION, const QString& ID_CONTROLLERS,
                                        const QDate& D1_, const QDate& D2_, int Order_By,
                                        quint32 hndl_, quint32 ID_Tag)
{
    Q_UNUSED(ID_Tag); // the request carries MOD 0
    // The controller list is checked before any query is built. On failure the method returns
    // false and nothing is sent.
    if (!CheckIdList(Uid::report_chronological, hndl_, "ID_CONTROLLER", ID_CONTROLLERS))
        return false;
    TJsonWriter w = Query();
    // TABLE_NAME comes first, then the keys from writeChronological, with both dates in plain date
    // format.
    w.field("TABLE_NAME", kChronologicalTable);
    writeChronological(w, ID_USER, ID_DEPARTMENT, ID_JOB_POSITION, ID_CONTROLLERS, F::Date(D1_),
                       F::Date(D2_), Order_By);
    return Send(*this, Uid::report_chronological, w, 32, hndl_);
}

bool TClientThread::ReportAbonamenti(qint64 ID_USER, qint64 ID_DEPARTMENT, qint64 ID_JOB_POSITION,
                                     const QString& ID_CONTROLLERS, const QDate& D1_,
                                     const QDate& D2_, int Order_By, quint32 hndl_,
                                     quint32 ID_Tag)
{
    Q_UNUSED(ID_Tag); // the request carries MOD 0
    if (!CheckIdList(Uid::report_abonamenti, hndl_, "ID_CONTROLLER", ID_CONTROLLERS))
        return false;
    // Writes the same keys as ReportChronological without TABLE_NAME, and sends them under its own
    // uid.
    TJsonWriter w = Query();
    writeChronological(w, ID_USER, ID_DEPARTMENT, ID_JOB_POSITION, ID_CONTROLLERS, F::Date(D1_),
                       F::Date(D2_), Order_By);
    return Send(*this, Uid::report_abonamenti, w, 75, hndl_);
}

bool TClientThread::ReportLeaveReasons(qint64 ID_USER, qint64 ID_DEPARTMENT,
                                       qint64 ID_JOB_POSITION, const QString& ID_CONTROLLERS,
                                       const QDateTime& D1_, const QDateTime& D2_, int Order_By,
                                       quint32 hndl_)
{
    if (!CheckIdList(Uid::report_leave_reasons, hndl_, "ID_CONTROLLER", ID_CONTROLLERS))
        return false;
    TJsonWriter w = Query();
    w.field("TABLE_NAME", kChronologicalTable);
    // Unlike the two reports above, the period is written in date-time format. TYPE 2 is appended
    // after ORDER_BY.
    writeChronological(w, ID_USER, ID_DEPARTMENT, ID_JOB_POSITION, ID_CONTROLLERS,
                       F::DateTime(D1_), F::DateTime(D2_), Order_By);
    w.field("TYPE", 2);
    return Send(*this, Uid::report_leave_reasons, w, 76, hndl_);
}

bool TClientThread::GetLeaveReasons(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::get_leave_reasons, w, 77, hndl_);
}

bool TClientThread::SetLeaveReasons(qint64 ID_LOG, const QString& Reason, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_LOG", ID_LOG);
    w.field("REASON", Reason);
    return Send(*this, Uid::set_leave_reasons, w, 78, hndl_);
}

bool TClientThread::QueryUserAccess(qint64 ID_DEPARTMENT, qint64 ID_JOB_POSITION,
                                    qint64 ID_Controller, quint32 hndl_)
{
    TJsonWriter w = Query();
    // Here ID_CONTROLLER is a single number, not the checked id list that the reports take.
    w.field("ID_DEPARTMENT", ID_DEPARTMENT);
    w.field("ID_JOB_POSITION", ID_JOB_POSITION);
    w.field("ID_CONTROLLER", ID_Controller);
    return Send(*this, Uid::report_user_access, w, 116, hndl_);
}

bool TClientThread::CardTracking(quint32 hndl, qint64 ID_USER, const QDate& D1_, const QDate& D2_)
{
    TJsonWriter w = Query();
    // The period only when neither date is 0.
    if (!F::IsZeroDate(D1_) && !F::IsZeroDate(D2_)) {
        w.field("DATE_FROM", F::Date(D1_));
        w.field("DATE_TO", F::Date(D2_));
    }
    // ID_USER is written after the optional period. So with D1 set and D2 zero, the request holds
    // only ID_USER.
    w.field("ID_USER", ID_USER);
    return Send(*this, Uid::card_tracking, w, 51, hndl);
}

bool TClientThread::InvalidAccess(quint32 hndl, const QDate& D1_, const QDate& D2_)
{
    // InvalidAccess, GetCardUseTimes and ReportRemoteOpenRelay send nothing but the period built
    // by periodQuery.
    TJsonWriter w = periodQuery(D1_, D2_);
    return Send(*this, Uid::invalid_access, w, 57, hndl);
}

bool TClientThread::GetCardUseTimes(quint32 hndl, const QDate& D1_, const QDate& D2_)
{
    TJsonWriter w = periodQuery(D1_, D2_);
    return Send(*this, Uid::card_use_times, w, 49, hndl);
}

bool TClientThread::GetUserHereOrNot(quint32 hndl, const QDate& D1_, qint64 ID_DEPARTMENT,
                                     qint64 ID_JOB_POSITION)
{
    TJsonWriter w = Query();
    // Only one date is sent, as DATE_FROM. There is no DATE_TO key in this request.
    w.field("DATE_FROM", F::Date(D1_));
    w.field("ID_DEPARTMENT", ID_DEPARTMENT);
    w.field("ID_JOB_POSITION", ID_JOB_POSITION);
    return Send(*this, Uid::user_here_or_not, w, 50, hndl);
}

bool TClientThread::GetUserLateEarly(quint32 hndl, qint64 ID_Controller, qint64 ID_DEPARTMENT,
                                     qint64 ID_JOB_POSITION, int reader, const QDate& D1_,
                                     const QDate& D2_, const QTime& T1, const QTime& T2,
                                     bool IsFirst)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    w.field("ID_DEPARTMENT", ID_DEPARTMENT);
    w.field("ID_JOB_POSITION", ID_JOB_POSITION);
    w.field("READER", reader);
    w.field("DATE_FROM", F::Date(D1_));
    w.field("DATE_TO", F::Date(D2_));
    // The times go through F::Time and the dates through F::Date, each pair as two separate keys.
    w.field("TIME_FROM", F::Time(T1));
    w.field("TIME_TO", F::Time(T2));
    // DIRECTION is 1 when IsFirst is true and 0 otherwise.
    w.field("DIRECTION", int(IsFirst));
    return Send(*this, Uid::report_user_late_early, w, 48, hndl);
}

bool TClientThread::ReportRemoteOpenRelay(const QDate& D1_, const QDate& D2_, quint32 hndl_)
{
    TJsonWriter w = periodQuery(D1_, D2_);
    return Send(*this, Uid::remote_relay_open, w, 35, hndl_);
}

bool TClientThread::ReportZone(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::report_zone, w, 113, hndl_);
}

bool TClientThread::GetInputCount(quint32 hndl, qint64 ID_Controller, int div_, const QDate& D1_,
                                  const QDate& D2_)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    w.field("DATE_FROM", F::Date(D1_));
    w.field("DATE_TO", F::Date(D2_));
    // DIVIDE_BY is written as given, with no range check before sending.
    w.field("DIVIDE_BY", div_);
    return Send(*this, Uid::getinputcount, w, 41, hndl);
}

bool TClientThread::GetTemperatureList(quint32 hndl_, const QDate& D1_, const QDate& D2_,
                                       qint64 ID_Controller)
{
    TJsonWriter w = periodQuery(D1_, D2_);
    w.field("ID_CONTROLLER", ID_Controller);
    return Send(*this, Uid::temperature_list, w, 70, hndl_);
}

bool TClientThread::QueryLogs(qint64 ID_ADMIN, const QDate& D1_, const QDate& D2_,
                              const QList<bool>& Rights, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_ADMIN", ID_ADMIN);
    w.field("DATE_FROM", F::Date(D1_));
    w.field("DATE_TO", F::Date(D2_));
    // RIGHTS is an array of one-key objects keyed by the index as text. Rights {true, false} gives
    // [{"0":1},{"1":0}], and an empty list writes an empty array.
    w.key("RIGHTS").beginArray();
    for (qsizetype i = 0; i < Rights.size(); ++i) {
        w.beginObject();
        // QByteArray::number turns the index into key text. Its constData pointer stays valid
        // through the call because the temporary lives until the end of the full expression.
        w.field(QByteArray::number(i).constData(), int(Rights[i]));
        w.endObject();
    }
    w.endArray();
    return Send(*this, Uid::query_logs, w, 123, hndl_);
}

bool TClientThread::GetLogStatus(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::getlogstatus, w, 122, hndl_);
}

// --- E-mail reports, database, updates and files ------------------------------------------------

bool TClientThread::emailGetList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::email_schedule_list, w, 58, hndl_);
}

bool TClientThread::emailSettings_Load(qint64 ID_Email, quint32 hndl_, quint32 ID_Tag)
{
    TJsonWriter w = Query();
    w.field("ID_EMAIL", ID_Email);
    // ID_Tag is passed to Send as mod, unlike the chronological reports, which ignore their tag.
    return Send(*this, Uid::email_settings_load, w, 46, hndl_, {.mod = ID_Tag});
}

bool TClientThread::emailAddEdit(quint32 hndl, const TReqEmail& e)
{
    // The department list is checked under Uid::dummyexecsql, the same uid the request is later
    // sent with. A failed check returns false before anything is written.
    if (!CheckIdList(Uid::dummyexecsql, hndl, "ID_DEPARTMENT", e.id_department))
        return false;
    static const char* const days[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                        "FRIDAY", "SATURDAY", "SUNDAY"};
    TJsonWriter w = Query();
    w.field("SMTP_SERVER", e.smtp_server_);
    w.field("SMTP_PORT", e.smtp_port);
    w.field("SMTP_SSL", e.smtp_ssl);
    w.field("SENDER_ADDRESS", e.sender_address);
    w.field("USER", e.user);
    w.field("PASS", e.pass);
    w.field("SUBJECT", e.subject);
    w.field("START_DATETIME", e.startdatetime);
    w.field("REOCCURANCE", e.reoccurance);
    w.field("REPORT_NUM", e.report_num);
    w.field("PERIOD_NUM", e.period_num);
    w.field("ID_DEPARTMENT", e.id_department);
    w.field("RECEPIENTS", e.recepients);
    w.field("ID_EDIT", e.ID_EDIT_);
    // The seven day flags are read from e.day in the order of the names: index 0 is MONDAY and
    // index 6 is SUNDAY.
    for (int i = 0; i < 7; ++i)
        w.field(days[i], e.day[size_t(i)]);
    w.field("LANGUAGE", e.lang);
    return Send(*this, Uid::dummyexecsql, w, 42, hndl);
}

bool TClientThread::emailDelete(quint32 hndl_, qint64 ID_EDIT)
{
    TJsonWriter w = Query();
    w.field("ID_EDIT", ID_EDIT);
    // Sent under the same uid as emailAddEdit and told apart only by the code passed to Send.
    return Send(*this, Uid::dummyexecsql, w, 43, hndl_);
}

bool TClientThread::emailTest(const QString& recepients_, quint32 hndl_, quint32 ID_Tag)
{
    TJsonWriter w = Query();
    w.field("RECEPIENTS", recepients_);
    // As in emailSettings_Load, ID_Tag goes to Send as mod.
    return Send(*this, Uid::email_settings_test, w, 44, hndl_, {.mod = ID_Tag});
}

bool TClientThread::DB_GetList(quint32 hndl_)
{
    TJsonWriter w = Query();
    // FILENAME carries the literal text "FILENAME" rather than any name from the caller.
    w.field("FILENAME", "FILENAME");
    return Send(*this, Uid::db_getlist, w, 241, hndl_);
}

bool TClientThread::DB_BackUp(const QString& FileName_, quint32 hndl_)
{
    // The server names the copy after the description.
    if (!BackupName::IsSafeDescription(FileName_))
        return Refuse(Uid::db_backup, hndl_,
                      QStringLiteral("the description may hold only letters, digits, blanks, \"-\", \"_\" and "
                                     "\".\", not first a dot, not \"%1\"").arg(FileName_));
    // Reached only after the description passed BackupName::IsSafeDescription. A failed check
    // returns Refuse's result instead of sending.
    TJsonWriter w = Query();
    w.field("FILENAME", FileName_);
    return Send(*this, Uid::db_backup, w, 240, hndl_);
}

bool TClientThread::DB_Restore(const QString& FileName_, quint32 hndl_)
{
    // The server restores from a file by this name: only a copy it listed itself.
    if (FileName_.isEmpty() || !BackupFileNames.contains(FileName_))
        return Refuse(Uid::db_restore, hndl_,
                      QStringLiteral("the file is not one of the server's backup copies"));
    // BackupFileNames is this thread's own list, so while it is empty every restore is refused.
    // The empty-name test runs before the lookup.
    TJsonWriter w = Query();
    w.field("FILENAME", FileName_);
    return Send(*this, Uid::db_restore, w, 242, hndl_);
}

bool TClientThread::CheckForUpdate(quint32 hndl_)
{
    TJsonWriter w = Query();
    // The version sent comes from m_stamp, not from the caller.
    w.field("VERSION", m_stamp.version);
    return Send(*this, Uid::check_for_update, w, 96, hndl_);
}

bool TClientThread::DownloadFile(quint32 hndl, const QString& filename_)
{
    // The update files sit in the server's own folder "Client\"; only the
    // name after it comes from the caller.
    static const QString kUpdateFolder = QStringLiteral("Client\\");
    // Only a leading "Client\" is stripped, and only for the check. QString::startsWith is
    // case-sensitive by default, so "client\x" is checked whole, while "Client\setup.exe" is
    // checked as "setup.exe".
    const QString name = filename_.startsWith(kUpdateFolder) ? filename_.mid(kUpdateFolder.size()) : filename_;
    if (!CheckFileName(Uid::download_file, hndl, name))
        return false;
    TJsonWriter w = Query();
    // The request still carries filename_ as given, prefix included, so "Client\setup.exe" is sent
    // unchanged.
    w.field("FILENAME", filename_);
    return Send(*this, Uid::download_file, w, 197, hndl);
}

bool TClientThread::GetCustomClient(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::getcustomclient, w, 4, hndl_);
}
