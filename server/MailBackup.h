#pragma once
// E-mailed report schedules and copies of the database.
//
// Schedules: stored in EMAIL_SCHEDULES with every value checked (ranges, dates,
// no line breaks in anything that becomes a mail header). The mail account's
// password is kept sealed with a key of the data folder (mail.key, readable by
// the server's user only), never in the clear. This server sends no mail: the
// test send checks the recipients and says in its answer that nothing was sent.
//
// Copies: "VACUUM INTO" writes a consistent copy of the live database into
// the folder "backups" of the data folder, named description_yyyyMMddHHmmss.db
// (the description checked by BackupName::IsSafeDescription). A restore takes
// only a name of that folder's own listing, checks the copy and, in one
// transaction, replaces the rows of every table with the copy's (the schema,
// the connection and every prepared statement stay as they are; sign-in
// sessions are never restored). Afterwards every session ends: each client is
// told its session expired and signs in again against the restored data.
#include <QByteArray>
#include <QList>
#include <QString>

class JsonValue;
class TServerDatabase;
class TServerSession;
class TStandInServer;
struct TWireRequest;

namespace MailBackup {

// Makes the schedule table (also in older databases). False with a reason.
bool CreateTables(TServerDatabase& db, QString* error);

// One request as the handlers hand it over; the functions answer it themselves.
struct TCall {
    TStandInServer& server;
    TServerSession& session;
    const TWireRequest& req;
    const JsonValue& qry;
};

// "email_schedule_list" (58): every schedule by ID.
void ScheduleList(const TCall& c);
// "email_settings_load" (46): the schedule ID_EMAIL in full; an empty answer
// for ID 0 or an unknown ID.
void ScheduleLoad(const TCall& c);
// "dummyexecsql" (42): adds (ID_EDIT 0) or edits a schedule; answers its ID.
void ScheduleSave(const TCall& c);
// "dummyexecsql" (43): deletes schedule ID_EDIT.
void ScheduleDelete(const TCall& c);
// "email_settings_test" (44): checks RECEPIENTS; sends nothing and says so.
void ScheduleTest(const TCall& c);

// "db_getlist" (241): the copies, newest first, as {"NAME": file name}.
void BackupList(const TCall& c);
// "db_backup" (240): a copy under the description FILENAME.
void Backup(const TCall& c);
// "db_restore" (242): restores the copy FILENAME.
void Restore(const TCall& c);

// The demo installation's schedules and its first copy. False on failure.
bool MakeDemo(TServerDatabase& db);

// --- For tests and the handlers -------------------------------------------------
// The folder of the copies.
QString BackupFolder(const TServerDatabase& db);
// The copies' file names, newest first.
QList<QString> BackupFiles(const TServerDatabase& db);
// Writes a copy; its file name, or empty with a reason.
QString MakeCopy(TServerDatabase& db, const QString& description, QString* why);
// Replaces the data with the copy's; false with a reason, changing nothing.
bool RestoreCopy(TServerDatabase& db, const QString& fileName, QString* why);

} // namespace MailBackup
