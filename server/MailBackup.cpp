/*
 * Serves the e-mail schedule requests and the database copy requests, and keeps the copies on
 * disk. Schedule requests read and write the EMAIL_SCHEDULES table that CreateTables makes. Add
 * and edit go through readSchedule's checks first, and the mail password is stored sealed with a
 * libsodium secretbox key kept in "mail.key" beside the database file; ScheduleLoad unseals it
 * when it reads. Copies are ".db" files in a "backups" folder beside the database: MakeCopy writes
 * one with VACUUM INTO, and RestoreCopy attaches a listed copy, checks it and replaces the live
 * tables' rows in one transaction. Every handler replies through answer, or through refuse, which
 * logs and sends error 5; Restore also ends every signed-in session.
 */
#include "MailBackup.h"

#include "Database.h"
#include "Server.h"
#include "ServerWire.h"
#include "Session.h"
#include "wire/BackupName.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <sodium.h>

Q_LOGGING_CATEGORY(lcServerMail, "quorvel.server.mailbackup")

namespace {

// Sent by refuse for every refused request, whatever the reason; the reason itself goes only to
// the log.
constexpr int kErrorInvalidOperation = 5;
// Sent by Restore to each signed-in session once the restore has ended it.
constexpr int kErrorSessionExpired = 10;

// The weekday columns in table order; the loops below use the index as an offset, so value 4 + i
// or 14 + i must be this day's column.
const char* const kDays[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
// readSchedule parses START_DATETIME with this format and writes it back with it, so a stored
// start always has this shape.
const QString kWireDateTime = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// PASSWORD_BOX holds seal's Base64 text, never the password itself; IF NOT EXISTS lets
// CreateTables run on a database that already has the table.
const char* const kScheduleTable =
    "CREATE TABLE IF NOT EXISTS EMAIL_SCHEDULES ("
    " ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " SMTP_SERVER TEXT NOT NULL DEFAULT '', SMTP_PORT INTEGER NOT NULL DEFAULT 25,"
    " SMTP_SSL INTEGER NOT NULL DEFAULT 0, SENDER_ADDRESS TEXT NOT NULL DEFAULT '',"
    " USERNAME TEXT NOT NULL DEFAULT '', PASSWORD_BOX TEXT NOT NULL DEFAULT '',"
    " SUBJECT TEXT NOT NULL DEFAULT '', START_DATETIME TEXT NOT NULL,"
    " REOCCURANCE INTEGER NOT NULL DEFAULT 0, REPORT_NUM INTEGER NOT NULL DEFAULT 0,"
    " PERIOD_NUM INTEGER NOT NULL DEFAULT 0, ID_DEPARTMENT TEXT NOT NULL DEFAULT '0',"
    " RECEPIENTS TEXT NOT NULL DEFAULT '',"
    " MONDAY INTEGER NOT NULL DEFAULT 0, TUESDAY INTEGER NOT NULL DEFAULT 0,"
    " WEDNESDAY INTEGER NOT NULL DEFAULT 0, THURSDAY INTEGER NOT NULL DEFAULT 0,"
    " FRIDAY INTEGER NOT NULL DEFAULT 0, SATURDAY INTEGER NOT NULL DEFAULT 0,"
    " SUNDAY INTEGER NOT NULL DEFAULT 0, LANGUAGE INTEGER NOT NULL DEFAULT 0)";

// Tables a restore leaves alone: sign-in sessions belong to this moment, not
// to the copy (a copy's sessions may have been signed out since).
const QSet<QString> kNotRestored = {QStringLiteral("SESSIONS")};

// Wraps what fill writes in one JSON object and returns its bytes; each answer record below is
// built this way.
QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// count is passed on to AnswerFrame only when given; ScheduleLoad gives 0 when no row matches.
void answer(const MailBackup::TCall& c, const QList<QByteArray>& body, std::optional<qint64> count = std::nullopt)
{
    c.session.send(AnswerFrame(c.req, body, count));
}

// why reaches only the log, together with the request uid and the operator name; the client gets
// error 5 and the request's uid and handle.
void refuse(const MailBackup::TCall& c, const QString& why)
{
    qCWarning(lcServerMail).noquote() << c.req.uid << "from" << c.session.operatorName() << "refused:" << why;
    c.session.send(ErrorFrame(c.req.uid, c.req.hndl, kErrorInvalidOperation));
}

// --- The mail account's password, sealed with the data folder's key ---------------

QString keyPath(const TServerDatabase& db)
{
    // The key file sits in the same folder as the database file, so the key and the sealed
    // passwords live side by side.
    return QFileInfo(db.filePath()).dir().absoluteFilePath(QStringLiteral("mail.key"));
}

// The key, made at first use; empty when it cannot be read or made.
QByteArray mailKey(const TServerDatabase& db)
{
    // An existing key file is read, never replaced; a new key is made only when the file is
    // absent.
    QFile f(keyPath(db));
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Reading one byte more than a key lets a longer file fail the size check: 33 bytes read
        // against a 32-byte key gives an empty result.
        const QByteArray key = f.read(crypto_secretbox_KEYBYTES + 1);
        return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
    }
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    // The new key is random; it is written once, and every later seal and unseal reads it back
    // from the file.
    randombytes_buf(key.data(), size_t(key.size()));
    // NewOnly fails if the file appeared after the exists check, so a key written meanwhile is not
    // overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    // Only the owner may read or write the key file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(key) != key.size() || !f.flush())
        return {};
    return key;
}

// Base64 of nonce and sealed text; an empty password stays empty.
std::optional<QString> seal(const TServerDatabase& db, const QString& password)
{
    // An empty password needs no key, so it is stored empty even when the key cannot be made.
    if (password.isEmpty())
        return QString();
    const QByteArray key = mailKey(db);
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray plain = password.toUtf8();
    // Layout: nonce, then the MAC and the cipher text; an 8-byte password gives 24 + 16 + 8 = 48
    // bytes, which is 64 Base64 characters.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce each time, so sealing the same password twice gives different boxes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString unseal(const TServerDatabase& db, const QString& box)
{
    // An empty box is what seal stores for an empty password, so it reads back as an empty
    // password.
    if (box.isEmpty())
        return {};
    const QByteArray key = mailKey(db);
    const QByteArray in = QByteArray::fromBase64(box.toLatin1());
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Shorter than nonce plus MAC cannot be a box; it and a missing key are logged and read as an
    // empty password rather than failing the request.
    if (key.isEmpty() || in.size() < overhead) {
        qCWarning(lcServerMail) << "a stored mail password cannot be read";
        return {};
    }
    QByteArray plain(in.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(in.constData());
    // The sealed part starts after the nonce and is the input minus the nonce; a wrong key or a
    // changed box fails the MAC check and gives an empty password.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(in.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        qCWarning(lcServerMail) << "a stored mail password cannot be read";
        return {};
    }
    return QString::fromUtf8(plain);
}

// --- Checks of a schedule ---------------------------------------------------------

// No control characters (a line break in a header would add headers to the mail).
bool plainText(const QString& text, int maxLength)
{
    // The length counts UTF-16 units; besides that, characters below 0x20 and DEL are refused, so
    // "a\r\nBcc: b" fails.
    if (text.size() > maxLength)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7F; });
}

bool mailAddress(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s,;<>\"]+@[^@\\s,;<>\"]+$"));
    return re.match(text).hasMatch();
}

// The recipients: addresses separated by commas (blanks around them allowed).
bool recipients(const QString& text)
{
    // The whole text is checked for control characters before it is split, so a line break
    // anywhere refuses the list.
    if (text.trimmed().isEmpty() || !plainText(text, 1000))
        return false;
    for (const QString& part : text.split(QLatin1Char(',')))
        if (!mailAddress(part.trimmed()))
            return false;
    return true;
}

bool idList(const QString& text)
{
    // One or more numbers of 1 to 18 digits joined by single commas: "0" and "2,5" pass, "2,,5"
    // and ",2" fail; readSchedule strips spaces before this check.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,18}(,[0-9]{1,18})*$"));
    return text.size() <= 4000 && re.match(text).hasMatch();
}

// The checked values of one schedule, in the form they are bound into EMAIL_SCHEDULES; days
// follows kDays' order.
struct TSchedule {
    QString server, sender, user, password, subject, start, departments, recipients;
    qint64 port = 25, ssl = 0, repeat = 0, reports = 0, period = 0, language = 0;
    std::array<qint64, 7> days{};
};

// The schedule of an add/edit query; nullopt with a reason when a value is out of range.
std::optional<TSchedule> readSchedule(const JsonValue& q, QString* why)
{
    // -1 lies outside every range checked below, so a number that falls back to it is refused.
    auto num = [&](const char* key) { return q[key].toInt64(-1, -1); };
    TSchedule s;
    s.server = q["SMTP_SERVER"].text().trimmed();
    s.sender = q["SENDER_ADDRESS"].text().trimmed();
    s.user = q["USER"].text();
    s.password = q["PASS"].text();
    s.subject = q["SUBJECT"].text();
    // Spaces are removed so "2, 5" is stored as "2,5" and passes idList.
    s.departments = q["ID_DEPARTMENT"].text().remove(QLatin1Char(' '));
    s.recipients = q["RECEPIENTS"].text().trimmed();
    s.port = num("SMTP_PORT");
    s.ssl = num("SMTP_SSL");
    s.repeat = num("REOCCURANCE");
    s.reports = num("REPORT_NUM");
    s.period = num("PERIOD_NUM");
    s.language = num("LANGUAGE");
    // The start is re-formatted after parsing, so a start that does not parse leaves an empty
    // string, which is refused below.
    const QDateTime start = QDateTime::fromString(q["START_DATETIME"].text(), kWireDateTime);
    s.start = start.isValid() ? start.toString(kWireDateTime) : QString();
    for (int i = 0; i < 7; ++i)
        s.days[size_t(i)] = num(kDays[i]);
    // Stores the failing field's name for the caller's refusal message and returns the empty
    // result.
    auto fail = [&](const QString& text) {
        *why = text;
        return std::nullopt;
    };
    // Checks run in this order and stop at the first failure, so only one field is named even when
    // several are wrong.
    if (s.server.isEmpty() || !plainText(s.server, 255))
        return fail(QStringLiteral("SMTP_SERVER"));
    if (s.port < 1 || s.port > 65535)
        return fail(QStringLiteral("SMTP_PORT"));
    if (s.ssl != 0 && s.ssl != 1)
        return fail(QStringLiteral("SMTP_SSL"));
    if (!mailAddress(s.sender) || !plainText(s.sender, 255))
        return fail(QStringLiteral("SENDER_ADDRESS"));
    if (!plainText(s.user, 255) || !plainText(s.password, 255))
        return fail(QStringLiteral("USER or PASS"));
    if (!plainText(s.subject, 50))
        return fail(QStringLiteral("SUBJECT"));
    if (s.start.isEmpty())
        return fail(QStringLiteral("START_DATETIME"));
    if (s.repeat < 0 || s.repeat > 3)
        return fail(QStringLiteral("REOCCURANCE"));
    if (s.reports < 0 || s.reports > 127)
        return fail(QStringLiteral("REPORT_NUM"));
    if (s.period < 0 || s.period > 5)
        return fail(QStringLiteral("PERIOD_NUM"));
    if (!idList(s.departments))
        return fail(QStringLiteral("ID_DEPARTMENT"));
    if (!recipients(s.recipients))
        return fail(QStringLiteral("RECEPIENTS"));
    // Each weekday is a 0 or 1 flag.
    for (qint64 d : s.days)
        if (d != 0 && d != 1)
            return fail(QStringLiteral("a weekday"));
    if (s.language < 0 || s.language > 15)
        return fail(QStringLiteral("LANGUAGE"));
    return s;
}

bool scheduleExists(TServerDatabase& db, qint64 id)
{
    // True only when a row with this ID exists; a failed query counts as no row.
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM EMAIL_SCHEDULES WHERE ID = ?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// --- Copies -----------------------------------------------------------------------

QString quoted(const QString& identifier)
{
    // Doubles every inner quote and wraps the name in quotes, so my"t becomes "my""t" and any
    // table or column name can be placed in SQL.
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QStringList tables(QSqlDatabase& db, const QString& schema)
{
    QStringList out;
    QSqlQuery q(db);
    // schema is put into the text, not bound; the callers pass only "main" and "restored". Names
    // come sorted, and an empty list means none or a failed query.
    if (!q.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' ORDER BY name").arg(schema)))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList columns(QSqlDatabase& db, const QString& schema, const QString& table)
{
    QStringList out;
    QSqlQuery q(db);
    // table_info gives one row per column with the name in field 1.
    if (!q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table))))
        return out;
    while (q.next())
        out << q.value(1).toString();
    return out;
}

// why is written only on failure.
bool run(QSqlDatabase& db, const QString& sql, QString* why)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *why = q.lastError().text();
    return false;
}

} // namespace

namespace MailBackup {

bool CreateTables(TServerDatabase& db, QString* error)
{
    QSqlQuery q(db.db());
    // error may be null; it is filled only when given and the statement fails.
    if (q.exec(QLatin1String(kScheduleTable)))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// --- E-mail schedules ---------------------------------------------------------------

void ScheduleList(const TCall& c)
{
    // Only the summary columns the list shows; the mail account fields are read by ScheduleLoad.
    QSqlQuery q(c.server.database().db());
    if (!q.exec(QStringLiteral("SELECT ID, SUBJECT, START_DATETIME, REOCCURANCE, MONDAY, TUESDAY, WEDNESDAY,"
                               " THURSDAY, FRIDAY, SATURDAY, SUNDAY, LANGUAGE FROM EMAIL_SCHEDULES ORDER BY ID"))) {
        refuse(c, q.lastError().text());
        return;
    }
    QList<QByteArray> body;
    while (q.next()) {
        // The stored start is in kWireDateTime form, so it parses back here to give the separate
        // time field.
        const QDateTime start = QDateTime::fromString(q.value(2).toString(), kWireDateTime);
        body << object([&](TJsonWriter& w) {
            w.field("ID", q.value(0).toLongLong());
            w.field("SUBJECT_", q.value(1).toString());
            w.field("START_DATE_", start.toString(kWireDateTime));
            w.field("START_TIME_", start.time().toString(QStringLiteral("HH:mm:ss")));
            for (int i = 0; i < 7; ++i)
                w.field(kDays[i], q.value(4 + i).toLongLong());
            w.field("LANGUAGE", q.value(11).toLongLong());
            w.field("REOCCURANCE", q.value(3).toLongLong());
        });
    }
    answer(c, body);
}

void ScheduleLoad(const TCall& c)
{
    // ID 0 is used when ID_EMAIL cannot be read; no row has ID 0, so such a request gets the empty
    // answer below.
    const qint64 id = c.qry["ID_EMAIL"].toInt64(0, 0);
    QSqlQuery q(c.server.database().db());
    q.prepare(QStringLiteral("SELECT ID, SMTP_SERVER, SMTP_PORT, SMTP_SSL, SENDER_ADDRESS, USERNAME, PASSWORD_BOX,"
                             " SUBJECT, START_DATETIME, REOCCURANCE, REPORT_NUM, PERIOD_NUM, ID_DEPARTMENT,"
                             " RECEPIENTS, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY, LANGUAGE"
                             " FROM EMAIL_SCHEDULES WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        refuse(c, q.lastError().text());
        return;
    }
    // A missing schedule is an empty answer with count 0, not an error.
    if (!q.next()) {
        answer(c, {}, 0);
        return;
    }
    answer(c, {object([&](TJsonWriter& w) {
               w.field("ID", q.value(0).toLongLong());
               w.field("SMTP_SERVER", q.value(1).toString());
               w.field("SMTP_PORT", q.value(2).toLongLong());
               w.field("SMTP_SSL", q.value(3).toLongLong());
               w.field("SENDER_ADDRESS", q.value(4).toString());
               w.field("USERNAME_", q.value(5).toString());
               // The sealed box is opened here; a box that cannot be opened is sent as an empty
               // password.
               w.field("PASSWORD_", unseal(c.server.database(), q.value(6).toString()));
               w.field("SUBJECT", q.value(7).toString());
               w.field("START_DATE_TIME_", q.value(8).toString());
               w.field("REOCCURANCE", q.value(9).toLongLong());
               w.field("REPORT_NUM", q.value(10).toLongLong());
               w.field("PERIOD_NUM", q.value(11).toLongLong());
               w.field("ID_DEPARTMENT", q.value(12).toString());
               w.field("RECEPIENTS", q.value(13).toString());
               for (int i = 0; i < 7; ++i)
                   w.field(kDays[i], q.value(14 + i).toLongLong());
               w.field("LANGUAGE", q.value(21).toLongLong());
           })});
}

void ScheduleSave(const TCall& c)
{
    TServerDatabase& db = c.server.database();
    QString why;
    const auto s = readSchedule(c.qry, &why);
    if (!s) {
        refuse(c, QStringLiteral("%1 out of range").arg(why));
        return;
    }
    // -1 refuses a missing or unreadable ID_EDIT, 0 adds a new schedule, and a positive ID edits
    // that schedule only if it exists.
    const qint64 editId = c.qry["ID_EDIT"].toInt64(-1, -1);
    if (editId < 0 || (editId > 0 && !scheduleExists(db, editId))) {
        refuse(c, QStringLiteral("no schedule %1").arg(editId));
        return;
    }
    // Sealed only after every check has passed, so a refused request never creates the key file.
    const auto box = seal(db, s->password);
    if (!box) {
        refuse(c, QStringLiteral("the mail password key cannot be read or made"));
        return;
    }
    QSqlQuery q(db.db());
    const QString columns = QStringLiteral(
        "SMTP_SERVER, SMTP_PORT, SMTP_SSL, SENDER_ADDRESS, USERNAME, PASSWORD_BOX, SUBJECT, START_DATETIME,"
        " REOCCURANCE, REPORT_NUM, PERIOD_NUM, ID_DEPARTMENT, RECEPIENTS, MONDAY, TUESDAY, WEDNESDAY, THURSDAY,"
        " FRIDAY, SATURDAY, SUNDAY, LANGUAGE");
    // Both statements take the same column list and the same 21 values in the same order; the
    // UPDATE uses SQLite's row-value form and adds the ID as a 22nd value.
    if (editId == 0)
        q.prepare(QStringLiteral("INSERT INTO EMAIL_SCHEDULES (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                 " ?, ?, ?, ?, ?, ?)")
                      .arg(columns));
    else
        q.prepare(QStringLiteral("UPDATE EMAIL_SCHEDULES SET (%1) = (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                 " ?, ?, ?, ?) WHERE ID = ?")
                      .arg(columns));
    // The bind order must follow the column list: these 13 values, then the seven weekdays, then
    // LANGUAGE.
    for (const QVariant& v : {QVariant(s->server), QVariant(s->port), QVariant(s->ssl), QVariant(s->sender),
                              QVariant(s->user), QVariant(*box), QVariant(s->subject), QVariant(s->start),
                              QVariant(s->repeat), QVariant(s->reports), QVariant(s->period), QVariant(s->departments),
                              QVariant(s->recipients)})
        q.addBindValue(v);
    for (qint64 d : s->days)
        q.addBindValue(d);
    q.addBindValue(s->language);
    // Binds the WHERE ID value, which only the UPDATE has.
    if (editId > 0)
        q.addBindValue(editId);
    if (!q.exec()) {
        refuse(c, q.lastError().text());
        return;
    }
    // For an add the new ID comes from the insert; it is returned so the client can load the
    // schedule.
    const qint64 id = editId > 0 ? editId : q.lastInsertId().toLongLong();
    qCInfo(lcServerMail).noquote() << c.session.operatorName() << (editId > 0 ? "edited" : "added")
                                   << "e-mail schedule" << id;
    answer(c, {object([&](TJsonWriter& w) { w.field("ID", id); })});
}

void ScheduleDelete(const TCall& c)
{
    // An unreadable ID_EDIT becomes 0, which matches no row.
    const qint64 id = c.qry["ID_EDIT"].toInt64(0, 0);
    QSqlQuery q(c.server.database().db());
    q.prepare(QStringLiteral("DELETE FROM EMAIL_SCHEDULES WHERE ID = ?"));
    q.addBindValue(id);
    // Anything but exactly one deleted row is refused, so a missing ID gets error 5 rather than an
    // empty answer.
    if (!q.exec() || q.numRowsAffected() != 1) {
        refuse(c, QStringLiteral("no schedule %1").arg(id));
        return;
    }
    qCInfo(lcServerMail).noquote() << c.session.operatorName() << "deleted e-mail schedule" << id;
    answer(c, {});
}

void ScheduleTest(const TCall& c)
{
    // Only the recipients are read and checked; the rest of the request is ignored.
    const QString to = c.qry["RECEPIENTS"].text().trimmed();
    if (!recipients(to)) {
        refuse(c, QStringLiteral("RECEPIENTS must be e-mail addresses separated by commas"));
        return;
    }
    // Nothing is sent; the answer only says so and repeats the checked recipients.
    qCInfo(lcServerMail).noquote() << c.session.operatorName() << "asked for a test message (not sent)";
    answer(c, {object([&](TJsonWriter& w) {
               w.field("RESULT", QStringLiteral("Test message NOT sent: this stand-in server does not send mail. "
                                                "The recipients are well formed: %1")
                                     .arg(to));
           })});
}

// --- Copies -----------------------------------------------------------------------

QString BackupFolder(const TServerDatabase& db)
{
    // The copies folder sits beside the database file, next to the key file.
    return QFileInfo(db.filePath()).dir().absoluteFilePath(QStringLiteral("backups"));
}

QList<QString> BackupFiles(const TServerDatabase& db)
{
    QDir dir(BackupFolder(db));
    QList<QString> out;
    // Plain files only: a link placed in the folder could point anywhere.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo& f : files)
        if (!f.fileName().startsWith(QLatin1Char('.')))
            out << f.fileName();
    return out;
}

QString MakeCopy(TServerDatabase& db, const QString& description, QString* why)
{
    // The description becomes part of a file name, so it must pass BackupName's description check
    // first.
    if (!BackupName::IsSafeDescription(description)) {
        *why = QStringLiteral("unsafe description \"%1\"").arg(description);
        return {};
    }
    const QString folder = BackupFolder(db);
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot create %1").arg(folder);
        return {};
    }
    // The name is the description, an underscore and a 14-digit local timestamp with ".db"; two
    // copies with the same description in the same second share a name.
    const QString name = QStringLiteral("%1_%2.db")
                             .arg(description, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    const QString path = QDir(folder).absoluteFilePath(name);
    // An existing file is refused here instead of being written over.
    if (QFileInfo::exists(path)) {
        *why = QStringLiteral("%1 exists already").arg(name);
        return {};
    }
    QSqlQuery q(db.db());
    // VACUUM INTO writes a complete copy of the open database to the bound path; the path is
    // bound, not put in the SQL text.
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(path);
    if (!q.exec()) {
        *why = q.lastError().text();
        // Removes whatever a failed VACUUM INTO may have left at the path.
        QFile::remove(path);
        return {};
    }
    // The copy holds everything, the sealed passwords included, so only the owner may read it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return name;
}

bool RestoreCopy(TServerDatabase& db, const QString& fileName, QString* why)
{
    // Only a name of the folder's own listing, compared exactly.
    if (!BackupFiles(db).contains(fileName)) {
        *why = QStringLiteral("\"%1\" is not one of the copies").arg(fileName);
        return false;
    }
    // The name is now known to be in the listing, so the path is the folder plus a name without
    // separators to other places.
    QSqlDatabase& sql = db.db();
    const QString path = QDir(BackupFolder(db)).absoluteFilePath(fileName);
    {
        // The copy is attached under the name "restored" so both databases can be read with one
        // connection; every path below detaches it again.
        QSqlQuery attach(sql);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS restored"));
        attach.addBindValue(path);
        if (!attach.exec()) {
            *why = attach.lastError().text();
            return false;
        }
    }
    bool ok = false;
    {
        QSqlQuery check(sql);
        // quick_check returns the single row "ok" for a sound file; any other first row means
        // damage. A copy without an OPERATORS table fails the count query and is refused as having
        // no operators.
        if (!check.exec(QStringLiteral("PRAGMA restored.quick_check")) || !check.next() ||
            check.value(0).toString() != QLatin1String("ok")) {
            *why = QStringLiteral("the copy is damaged");
        } else if (!check.exec(QStringLiteral("SELECT count(*) FROM restored.OPERATORS")) || !check.next() ||
                   check.value(0).toLongLong() < 1) {
            // Restoring it would leave nobody who can sign in.
            *why = QStringLiteral("the copy has no operators");
        } else {
            ok = true;
        }
    }
    if (ok) {
        // The copy's tables are read once; the loop below walks the live database's tables, so
        // tables found only in the copy are never brought in.
        const QStringList inCopy = tables(sql, QStringLiteral("restored"));
        // All the deletes and inserts happen in one transaction, so a failure part way leaves the
        // live data as it was, assuming transaction rolls back when the lambda returns false.
        ok = db.transaction([&] {
            for (const QString& t : tables(sql, QStringLiteral("main"))) {
                // SESSIONS keeps its rows, and SQLite's internal tables are skipped except
                // sqlite_sequence, which is cleared and refilled so AUTOINCREMENT counters follow
                // the copy.
                if (kNotRestored.contains(t.toUpper()) ||
                    (t.startsWith(QLatin1String("sqlite_")) && t != QLatin1String("sqlite_sequence")))
                    continue;
                // Every restored table is emptied first, so a table missing from the copy ends up
                // empty.
                if (!run(sql, QStringLiteral("DELETE FROM main.%1").arg(quoted(t)), why))
                    return false;
                if (!inCopy.contains(t))
                    continue;
                // The columns both have; the others keep their defaults.
                const QStringList copyColumns = columns(sql, QStringLiteral("restored"), t);
                QStringList common;
                for (const QString& col : columns(sql, QStringLiteral("main"), t))
                    if (copyColumns.contains(col))
                        common << quoted(col);
                // Main with A, B, C and a copy with A, C, D gives "A", "C": B takes its default
                // and D is dropped; no shared column leaves the table empty.
                if (common.isEmpty())
                    continue;
                const QString list = common.join(QStringLiteral(", "));
                // Same list on both sides, so each copied value lands in the column of the same
                // name.
                if (!run(sql,
                         QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM restored.%1").arg(quoted(t), list), why))
                    return false;
            }
            return true;
        });
    }
    // Runs after success and failure alike, since the attach succeeded on both paths.
    QSqlQuery detach(sql);
    detach.exec(QStringLiteral("DETACH DATABASE restored"));
    return ok;
}

bool MakeDemo(TServerDatabase& db)
{
    struct TDemo {
        const char* subject;
        const char* start;
        int repeat, reports, period;
        const char* departments;
        std::array<int, 7> days;
    };
    // Two sample schedules; an empty days array means no weekday is set.
    const TDemo demos[] = {
        {"Присъствие - седмичен отчет", "05.01.2026 07:30:00", 3, 1 << 3 | 1 << 4, 5, "2,5", {1, 0, 0, 0, 1, 0, 0}},
        {"Работно време за месеца", "01.02.2026 06:00:00", 2, 1 << 0 | 1 << 6, 1, "0", {}},
    };
    // One sealed box is used for both rows; no key means no sample data.
    const auto box = seal(db, QStringLiteral("demo-mail-1234"));
    if (!box)
        return false;
    // Server, port 587, SSL 1 and language 0 are the same for each row; the rows are added one by
    // one, not in a transaction.
    for (const TDemo& d : demos) {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("INSERT INTO EMAIL_SCHEDULES (SMTP_SERVER, SMTP_PORT, SMTP_SSL, SENDER_ADDRESS,"
                                 " USERNAME, PASSWORD_BOX, SUBJECT, START_DATETIME, REOCCURANCE, REPORT_NUM, PERIOD_NUM,"
                                 " ID_DEPARTMENT, RECEPIENTS, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY,"
                                 " SUNDAY, LANGUAGE) VALUES (?, 587, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                 " 0)"));
        for (const QVariant& v :
             {QVariant(QStringLiteral("smtp.demo-stroy.bg")), QVariant(QStringLiteral("reports@demo-stroy.bg")),
              QVariant(QStringLiteral("reports")), QVariant(*box), QVariant(QString::fromUtf8(d.subject)),
              QVariant(QString::fromLatin1(d.start)), QVariant(d.repeat), QVariant(d.reports), QVariant(d.period),
              QVariant(QString::fromLatin1(d.departments)),
              QVariant(QStringLiteral("direktor@demo-stroy.bg, hr@demo-stroy.bg"))})
            q.addBindValue(v);
        for (int day : d.days)
            q.addBindValue(day);
        if (!q.exec()) {
            qCWarning(lcServerMail).noquote() << "demo schedule:" << q.lastError().text();
            return false;
        }
    }
    QString why;
    // Once the samples are in, a copy of this state is made; a failed copy makes the whole call
    // return false.
    if (MakeCopy(db, QStringLiteral("Начално състояние"), &why).isEmpty()) {
        qCWarning(lcServerMail).noquote() << "demo copy:" << why;
        return false;
    }
    return true;
}

void BackupList(const TCall& c)
{
    // Either right is enough to see the list.
    if (!c.session.hasRight(rightSettingsMenu) && !c.session.hasRight(rightRestoreDatabase)) {
        refuse(c, QStringLiteral("lacks rights %1 and %2").arg(int(rightSettingsMenu)).arg(int(rightRestoreDatabase)));
        return;
    }
    QList<QByteArray> body;
    for (const QString& name : BackupFiles(c.server.database()))
        body << object([&](TJsonWriter& w) { w.field("NAME", name); });
    answer(c, body);
}

void Backup(const TCall& c)
{
    QString why;
    // MakeCopy checks the description and makes the name; its reason is passed to refuse when it
    // fails.
    const QString name = MakeCopy(c.server.database(), c.qry["FILENAME"].text(), &why);
    if (name.isEmpty()) {
        refuse(c, why);
        return;
    }
    qCInfo(lcServerMail).noquote() << c.session.operatorName() << "made the copy" << name;
    answer(c, {object([&](TJsonWriter& w) { w.field("NAME", name); })});
}

void Restore(const TCall& c)
{
    TStandInServer& server = c.server;
    const QString name = c.qry["FILENAME"].text();
    QString why;
    // The file name goes to RestoreCopy unchanged; its listing check is the only check on it.
    if (!RestoreCopy(server.database(), name, &why)) {
        refuse(c, why);
        return;
    }
    qCInfo(lcServerMail).noquote() << c.session.operatorName() << "restored the copy" << name
                                   << "; every session ends";
    // The answer goes out before the sessions are ended, so the asking client gets its answer
    // before the error that ends its own session.
    answer(c, {object([&](TJsonWriter& w) { w.field("NAME", name); })});
    // The operators, their rights and every list may differ now: no session
    // goes on with what it knew. Each client hears that its session ended
    // (the one that asked after its answer) and signs in again.
    QSqlQuery q(server.database().db());
    // The restore kept this table's rows, so the sessions stored in it are cleared here
    // explicitly.
    q.exec(QStringLiteral("DELETE FROM SESSIONS"));
    // One frame for every client: the db_restore uid, handle "0" and the session-expired error.
    const QByteArray ended = ErrorFrame(QLatin1String(Uid::db_restore), "0", kErrorSessionExpired);
    // Sessions not signed in have nothing to end and hear nothing.
    for (TServerSession* s : server.sessions()) {
        if (!s->signedIn())
            continue;
        s->signOut();
        s->send(ended);
    }
    // Both signals are emitted because the restore may have changed the users and the controllers
    // alike.
    emit server.usersChanged();
    emit server.controllersChanged();
}

} // namespace MailBackup
