/*
 * Keeps the server's data in one SQLite file. open() creates the base schema in a file without
 * tables and then runs the CREATE TABLE IF NOT EXISTS steps of this and the other modules in every
 * file. Rows go out as JSON records built from column tables whose order must equal the SELECT
 * lists, and add or edit requests come in through input tables and saveRow, which stores only the
 * keys a request carries and can convert. Optional table groups are made on first use by the
 * *Tables() methods, each caching success in a member flag; several-statement changes run inside
 * transaction().
 */
#include "Database.h"
#include "Absences.h"
#include "Forms.h"
#include "MailBackup.h"
#include "Operators.h"
#include "Snapshots.h"
#include "VirtualDay.h"

#include "model/ControllerSetup.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Failed statements of this file are logged under this category; most methods then return 0, -1,
// false or an empty list instead of an error text.
Q_LOGGING_CATEGORY(lcServerDb, "quorvel.server.db")

namespace {

// How writeColumns puts a column on the wire: Int as a number, Real as an unquoted number with two
// decimals, Text as a string.
enum class Kind { Int, Real, Text };

// One column of a JSON record; its position in the list is its position in the SELECT built by
// columnList.
struct Column {
    const char* name; // column name = the key on the wire
    Kind kind;
};

// Columns of a user as the client reads them (DEPT_NAME and JOB_POSITION_NAME
// come from the joined tables, the picture separately).
const QList<Column>& userColumns()
{
    // The order is both the SELECT order and the key order of user records; userFrom reads the
    // joined names at positions size() and size()+1, so a column added here moves them along by
    // itself. PICTURE is not listed: userSelect appends it only when asked.
    static const QList<Column> c = {
        {"ID", Kind::Int},
        {"FIRST_NAME", Kind::Text},
        {"SUR_NAME", Kind::Text},
        {"LAST_NAME", Kind::Text},
        {"MANDATORY_INFO", Kind::Text},
        {"ADDITIONAL_INFO", Kind::Text},
        {"ID_DEPARTMENT", Kind::Int},
        {"ID_JOB_POSITION", Kind::Int},
        {"CARD", Kind::Int},
        {"DIRECTION", Kind::Int},
        {"PERSONAL_CARD_ID", Kind::Text},
        {"PERSONAL_CARD_ID_DATE", Kind::Text},
        {"EGN", Kind::Text},
        {"EMAIL", Kind::Text},
        {"IMG_TS", Kind::Text},
        {"IMG_EXT", Kind::Text},
        {"ENABLED", Kind::Int},
        {"KOEF", Kind::Real},
        {"ABONAMENT_ENABLED", Kind::Int},
        {"ABONAMENT_START", Kind::Text},
        {"ABONAMENT_VALIDITYCOUNT", Kind::Int},
        {"ABONAMENT_VALIDITYTYPE", Kind::Int},
        {"ABONAMENT_COUNT", Kind::Int},
        {"ABONAMENT_REPEAT", Kind::Int},
        {"ABONAMENT_DOW", Kind::Int},
        {"LICENSE_PLATE", Kind::Text},
        {"TIMEZONE", Kind::Int},
        {"EXT_ID", Kind::Int},
        {"TAB", Kind::Int},
        {"PHONE", Kind::Text},
        {"LOCATION", Kind::Text},
        {"NDOG", Kind::Int},
        {"DDOG", Kind::Text},
        {"TDOG", Kind::Text},
        {"RETIRED_DATE", Kind::Text},
        {"ACCESS_TEMPLATE_ID", Kind::Int},
        {"LPR", Kind::Int},
    };
    return c;
}

// ID must stay first: controllerList reads the controller ID for its online state from position 0.
const QList<Column>& controllerColumns()
{
    static const QList<Column> c = {
        {"ID", Kind::Int},
        {"IP", Kind::Text},
        {"FIRMWARE_VERSION", Kind::Text},
        {"PORT", Kind::Int},
        {"CONFIG_PORT", Kind::Int},
        {"PIN", Kind::Int},
        {"DESCRIPTION", Kind::Text},
        {"RFID_1", Kind::Int},
        {"RFID_2", Kind::Int},
        {"RFID_3", Kind::Int},
        {"RFID_4", Kind::Int},
        {"INPUT_1_DESCRIPTION", Kind::Text},
        {"INPUT_2_DESCRIPTION", Kind::Text},
        {"INPUT_3_DESCRIPTION", Kind::Text},
        {"INPUT_4_DESCRIPTION", Kind::Text},
        {"RFID_1_DESCRIPTION", Kind::Text},
        {"RFID_2_DESCRIPTION", Kind::Text},
        {"RFID_3_DESCRIPTION", Kind::Text},
        {"RFID_4_DESCRIPTION", Kind::Text},
        {"RFID_1_WORKTIME", Kind::Int},
        {"RFID_2_WORKTIME", Kind::Int},
        {"RFID_3_WORKTIME", Kind::Int},
        {"RFID_4_WORKTIME", Kind::Int},
        {"RELAY_1_DESCRIPTION", Kind::Text},
        {"RELAY_2_DESCRIPTION", Kind::Text},
        {"RELAY_3_DESCRIPTION", Kind::Text},
        {"RELAY_4_DESCRIPTION", Kind::Text},
        {"TEMPERATURE_SCAN_INTERVAL", Kind::Int},
        {"CAM_1", Kind::Int},
        {"CAM_2", Kind::Int},
        {"CAM_3", Kind::Int},
        {"CAM_4", Kind::Int},
        {"ROM_SETUP", Kind::Text},
    };
    return c;
}

// How a key of an add/edit query is stored.
enum class Conv { Text, Int, Real, SubscriptionStart, NotFlag, Picture, RomSetup };
// One request key and the column it is stored in; some names differ, e.g. RETIRED goes to ENABLED
// and AB_START to ABONAMENT_START.
struct Input {
    const char* key;
    const char* column;
    Conv conv;
};

// Every subscription key starts with "AB_", which saveUser relies on to leave them all out when
// AB_ENABLED is 255; keys outside this list are never stored.
const QList<Input>& userInputs()
{
    static const QList<Input> c = {
        {"FIRST_NAME", "FIRST_NAME", Conv::Text},
        {"SUR_NAME", "SUR_NAME", Conv::Text},
        {"LAST_NAME", "LAST_NAME", Conv::Text},
        {"EGN", "EGN", Conv::Text},
        {"PERSONAL_CARD_ID", "PERSONAL_CARD_ID", Conv::Text},
        {"PERSONAL_CARD_ID_DATE", "PERSONAL_CARD_ID_DATE", Conv::Text},
        {"MANDATORY_INFO", "MANDATORY_INFO", Conv::Text},
        {"ADDITIONAL_INFO", "ADDITIONAL_INFO", Conv::Text},
        {"EMAIL", "EMAIL", Conv::Text},
        {"CARD", "CARD", Conv::Int},
        {"PICTURE", "PICTURE", Conv::Picture},
        {"IMG_EXT", "IMG_EXT", Conv::Text},
        {"IMG_TS", "IMG_TS", Conv::Text},
        {"LICENSE_PLATE", "LICENSE_PLATE", Conv::Text},
        {"ID_DEPARTMENT", "ID_DEPARTMENT", Conv::Int},
        {"ID_JOB_POSITION", "ID_JOB_POSITION", Conv::Int},
        {"RETIRED", "ENABLED", Conv::NotFlag},
        {"KOEF", "KOEF", Conv::Real},
        {"EXT_ID", "EXT_ID", Conv::Int},
        {"TAB", "TAB", Conv::Int},
        {"PHONE", "PHONE", Conv::Text},
        {"LOCATION", "LOCATION", Conv::Text},
        {"NDOG", "NDOG", Conv::Int},
        {"DDOG", "DDOG", Conv::Text},
        {"TDOG", "TDOG", Conv::Text},
        {"DRETIRED", "RETIRED_DATE", Conv::Text},
        {"AB_ENABLED", "ABONAMENT_ENABLED", Conv::Int},
        {"AB_VALIDITY_COUNT", "ABONAMENT_VALIDITYCOUNT", Conv::Int},
        {"AB_VALIDITY_TYPE", "ABONAMENT_VALIDITYTYPE", Conv::Int},
        {"AB_START", "ABONAMENT_START", Conv::SubscriptionStart},
        {"AB_COUNT", "ABONAMENT_COUNT", Conv::Int},
        {"AB_REPEAT", "ABONAMENT_REPEAT", Conv::Int},
        {"AB_DOW", "ABONAMENT_DOW", Conv::Int},
        {"ACCESS_TEMPLATE", "ACCESS_TEMPLATE_ID", Conv::Int},
        {"LPR", "LPR", Conv::Int},
    };
    return c;
}

// Only these columns can be set by an add or edit request; IP, PORT and PIN are changed by
// setControllerAddress, and the columns of readers 3 and 4 are not in this list.
const QList<Input>& controllerInputs()
{
    static const QList<Input> c = {
        {"ROM_SETUP", "ROM_SETUP", Conv::RomSetup},
        {"DESCRIPTION_CONTROLLER", "DESCRIPTION", Conv::Text},
        {"RFID_1_DESCRIPTION", "RFID_1_DESCRIPTION", Conv::Text},
        {"RFID_2_DESCRIPTION", "RFID_2_DESCRIPTION", Conv::Text},
        {"INPUT_1_DESCRIPTION", "INPUT_1_DESCRIPTION", Conv::Text},
        {"INPUT_2_DESCRIPTION", "INPUT_2_DESCRIPTION", Conv::Text},
        {"INPUT_3_DESCRIPTION", "INPUT_3_DESCRIPTION", Conv::Text},
        {"INPUT_4_DESCRIPTION", "INPUT_4_DESCRIPTION", Conv::Text},
        {"RELAY_1_DESCRIPTION", "RELAY_1_DESCRIPTION", Conv::Text},
        {"RELAY_2_DESCRIPTION", "RELAY_2_DESCRIPTION", Conv::Text},
        {"RELAY_3_DESCRIPTION", "RELAY_3_DESCRIPTION", Conv::Text},
        {"RELAY_4_DESCRIPTION", "RELAY_4_DESCRIPTION", Conv::Text},
        {"RFID_1_WORKTIME", "RFID_1_WORKTIME", Conv::Int},
        {"RFID_2_WORKTIME", "RFID_2_WORKTIME", Conv::Int},
        {"RFID_1", "RFID_1", Conv::Int},
        {"RFID_2", "RFID_2", Conv::Int},
        {"TEMPERATURE_SCAN_INTERVAL", "TEMPERATURE_SCAN_INTERVAL", Conv::Int},
        {"CAM_1", "CAM_1", Conv::Int},
        {"CAM_2", "CAM_2", Conv::Int},
        {"CAM_3", "CAM_3", Conv::Int},
        {"CAM_4", "CAM_4", Conv::Int},
    };
    return c;
}

// A picture larger than this is not stored.
constexpr qsizetype kMaxPictureBytes = 8 * 1024 * 1024;

// E.g. the prefix "U." and the columns ID and CARD give "U.ID,U.CARD"; an empty prefix gives the
// bare names.
QString columnList(const QList<Column>& cols, const char* prefix)
{
    QStringList names;
    for (const Column& c : cols)
        names << QLatin1String(prefix) + QLatin1String(c.name);
    return names.join(QLatin1Char(','));
}

// Declared ahead because writeColumns uses it before the users section defines it.
bool isOptionalUserDate(const char* column);

// Writes the columns of the current row (starting at column `first`) as pairs.
void writeColumns(TJsonWriter& w, const QSqlQuery& q, const QList<Column>& cols, int first = 0)
{
    // Reads cols.size() values starting at position first, so the query must select the columns in
    // list order from there.
    for (int i = 0; i < cols.size(); ++i) {
        QVariant v = q.value(first + i);
        // The list is recognised by its address, so the blank-date substitution happens only in
        // user records, never in controller records, and only for PERSONAL_CARD_ID_DATE and DDOG.
        if (&cols == &userColumns() && isOptionalUserDate(cols[i].name) && v.toString().trimmed().isEmpty())
            v = QStringLiteral("30.12.1899");
        w.key(cols[i].name);
        switch (cols[i].kind) {
        case Kind::Int:
            w.value(v.toLongLong());
            break;
        case Kind::Real:
            // Written unquoted with two decimals, e.g. KOEF 1.5 goes out as 1.50.
            w.raw(QByteArray::number(v.toDouble(), 'f', 2));
            break;
        case Kind::Text:
            w.value(v.toString());
            break;
        }
    }
}

// The value of one query key for its column; a null variant when the value
// cannot be stored (the key is then left out).
QVariant convertInput(const Input& in, const JsonValue& v)
{
    // An invalid QVariant means the key is skipped. A null variant of a known type is still valid
    // and stores NULL, which is how an empty picture clears the stored one.
    switch (in.conv) {
    case Conv::Text:
        return v.text();
    case Conv::Int:
        return v.toInt64(0, 0);
    case Conv::Real:
        return v.toDouble(0, 0);
    case Conv::NotFlag:
        // RETIRED 0 stores ENABLED 1; any other number stores ENABLED 0.
        return v.toInt64(0, 0) == 0 ? 1 : 0;
    case Conv::SubscriptionStart: {
        // Sent as "yyyy-mm-dd hh:mm:ss"; the user record carries "dd.mm.yyyy hh:nn:ss".
        const QDateTime t = QDateTime::fromString(v.text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A text not in the sent form still stores something: an empty ABONAMENT_START, not a
        // skipped key.
        return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
    }
    case Conv::Picture: {
        QByteArray b64 = v.text().toLatin1();
        // Spaces, tabs and line breaks are removed first, so wrapped Base64 text decodes.
        b64.removeIf([](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
        if (b64.isEmpty())
            return QVariant(QMetaType(QMetaType::QByteArray)); // no picture: NULL
        // Decoding aborts on any character outside Base64. The key is then skipped, like a picture
        // over kMaxPictureBytes, so the stored picture stays as it was.
        auto bytes = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes || bytes.decoded.size() > kMaxPictureBytes) {
            qCWarning(lcServerDb) << "picture not stored: not Base64 or larger than" << kMaxPictureBytes;
            return QVariant();
        }
        return *bytes;
    }
    case Conv::RomSetup: {
        // A backslash, "x" and two hexadecimal digits per byte, 256 bytes at most.
        const QString t = v.text();
        // 512 digits after the prefix hold 256 bytes; a longer text, or one without the prefix, is
        // skipped.
        if (!t.startsWith(QLatin1String("\\x")) || t.size() > 2 + 512)
            return QVariant();
        // Any character other than 0-9, a-f and A-F rejects the whole value; a non-Latin-1
        // character becomes 0 through toLatin1 and fails too.
        for (qsizetype i = 2; i < t.size(); ++i)
            if (!isxdigit(t[i].toLatin1()))
                return QVariant();
        return t;
    }
    }
    return QVariant();
}

// With editId > 0 it updates that row and returns editId, or 0 when no row has that ID or the
// statement fails. Otherwise it inserts a row and returns the new row ID, or 0 on failure. Column
// names come only from the inputs table, never from the request, and every value is bound.
qint64 saveRow(QSqlDatabase& db, const char* table, const QList<Input>& inputs,
               const JsonValue& qry, qint64 editId)
{
    QStringList cols;
    QVariantList values;
    for (const Input& in : inputs) {
        const JsonValue v = qry[in.key];
        if (!v.exists())
            continue;
        const QVariant value = convertInput(in, v);
        if (!value.isValid())
            continue;
        cols << QLatin1String(in.column);
        values << value;
    }
    QSqlQuery q(db);
    if (editId > 0) {
        QStringList sets;
        for (const QString& c : cols)
            sets << c + QLatin1String("=?");
        // A SET that changes nothing keeps the UPDATE valid when no key could be stored, so such
        // an edit still returns editId exactly when the row exists.
        if (sets.isEmpty())
            sets << QStringLiteral("ID=ID");
        q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?")
                      .arg(QLatin1String(table), sets.join(QLatin1Char(','))));
        for (const QVariant& v : values)
            q.addBindValue(v);
        q.addBindValue(editId);
        if (!q.exec()) {
            qCWarning(lcServerDb) << "update failed:" << q.lastError().text();
            return 0;
        }
        // SQLite counts every row the WHERE matched, also rows whose values stay the same, so an
        // edit that changes nothing is not reported as a failure.
        return q.numRowsAffected() > 0 ? editId : 0;
    }
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    // With nothing to store, the new row gets every schema default.
    if (cols.isEmpty())
        q.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QLatin1String(table)));
    else
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QLatin1String(table), cols.join(QLatin1Char(',')),
                           marks.join(QLatin1Char(','))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcServerDb) << "insert failed:" << q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

// Signed-in sessions by the hash of their token (never the token itself), so
// that a restart keeps them; removed on sign-out and expiry.
const char* const kSessionsTable =
    "CREATE TABLE IF NOT EXISTS SESSIONS (TOKEN_HASH TEXT PRIMARY KEY, OPERATOR_ID INTEGER NOT NULL,"
    " LAST_ACTIVITY INTEGER NOT NULL)";

// These statements have no IF NOT EXISTS and run only when open() finds a file without tables, all
// in one transaction; a table a file may already have must be made elsewhere with IF NOT EXISTS.
// The PARENT_ID default of -1 is negative, so departmentStream puts such a department at the top.
const char* const kSchema[] = {
    "CREATE TABLE OPERATORS (ID INTEGER PRIMARY KEY, USERNAME TEXT NOT NULL UNIQUE,"
    " PWHASH TEXT NOT NULL, ACCESS_LEVEL TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE DEPARTMENTS (ID_DEPARTMENT INTEGER PRIMARY KEY, DEPT_NAME TEXT NOT NULL,"
    " PARENT_ID INTEGER NOT NULL DEFAULT -1, COST_CENTER INTEGER NOT NULL DEFAULT 0,"
    " TYPE TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE JOB_POSITIONS (ID_JOB_POSITION INTEGER PRIMARY KEY, DESCRIPTION TEXT NOT NULL,"
    " ORDER_ID INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE USERS (ID INTEGER PRIMARY KEY, FIRST_NAME TEXT DEFAULT '',"
    " SUR_NAME TEXT DEFAULT '', LAST_NAME TEXT DEFAULT '', MANDATORY_INFO TEXT DEFAULT '',"
    " ADDITIONAL_INFO TEXT DEFAULT '', ID_DEPARTMENT INTEGER DEFAULT 0,"
    " ID_JOB_POSITION INTEGER DEFAULT 0, CARD INTEGER DEFAULT 0, DIRECTION INTEGER DEFAULT 0,"
    " PERSONAL_CARD_ID TEXT DEFAULT '', PERSONAL_CARD_ID_DATE TEXT DEFAULT '',"
    " EGN TEXT DEFAULT '', EMAIL TEXT DEFAULT '', IMG_TS TEXT DEFAULT '0',"
    " IMG_EXT TEXT DEFAULT '', ENABLED INTEGER DEFAULT 1, KOEF REAL DEFAULT 1,"
    " ABONAMENT_ENABLED INTEGER DEFAULT 0, ABONAMENT_START TEXT DEFAULT '',"
    " ABONAMENT_VALIDITYCOUNT INTEGER DEFAULT 0, ABONAMENT_VALIDITYTYPE INTEGER DEFAULT 0,"
    " ABONAMENT_COUNT INTEGER DEFAULT 0, ABONAMENT_REPEAT INTEGER DEFAULT 0,"
    " ABONAMENT_DOW INTEGER DEFAULT 0, LICENSE_PLATE TEXT DEFAULT '',"
    " TIMEZONE INTEGER DEFAULT 0, EXT_ID INTEGER DEFAULT 0, TAB INTEGER DEFAULT 0,"
    " PHONE TEXT DEFAULT '', LOCATION TEXT DEFAULT '', NDOG INTEGER DEFAULT 0,"
    " DDOG TEXT DEFAULT '', TDOG TEXT DEFAULT '', RETIRED_DATE TEXT DEFAULT '',"
    " ACCESS_TEMPLATE_ID INTEGER DEFAULT 0, LPR INTEGER DEFAULT 0, PICTURE BLOB)",
    "CREATE INDEX USERS_CARD ON USERS (CARD)",
    "CREATE TABLE CONTROLLERS (ID INTEGER PRIMARY KEY, IP TEXT DEFAULT '0.0.0.0',"
    " FIRMWARE_VERSION TEXT DEFAULT '', PORT INTEGER DEFAULT 1234,"
    " CONFIG_PORT INTEGER DEFAULT 1022, PIN INTEGER DEFAULT 0, DESCRIPTION TEXT DEFAULT '',"
    " RFID_1 INTEGER DEFAULT 1, RFID_2 INTEGER DEFAULT 0, RFID_3 INTEGER DEFAULT 0,"
    " RFID_4 INTEGER DEFAULT 0, INPUT_1_DESCRIPTION TEXT DEFAULT '',"
    " INPUT_2_DESCRIPTION TEXT DEFAULT '', INPUT_3_DESCRIPTION TEXT DEFAULT '',"
    " INPUT_4_DESCRIPTION TEXT DEFAULT '', RFID_1_DESCRIPTION TEXT DEFAULT '',"
    " RFID_2_DESCRIPTION TEXT DEFAULT '', RFID_3_DESCRIPTION TEXT DEFAULT '',"
    " RFID_4_DESCRIPTION TEXT DEFAULT '', RFID_1_WORKTIME INTEGER DEFAULT 0,"
    " RFID_2_WORKTIME INTEGER DEFAULT 0, RFID_3_WORKTIME INTEGER DEFAULT 0,"
    " RFID_4_WORKTIME INTEGER DEFAULT 0, RELAY_1_DESCRIPTION TEXT DEFAULT '',"
    " RELAY_2_DESCRIPTION TEXT DEFAULT '', RELAY_3_DESCRIPTION TEXT DEFAULT '',"
    " RELAY_4_DESCRIPTION TEXT DEFAULT '', TEMPERATURE_SCAN_INTERVAL INTEGER DEFAULT 0,"
    " CAM_1 INTEGER DEFAULT 0, CAM_2 INTEGER DEFAULT 0, CAM_3 INTEGER DEFAULT 0,"
    " CAM_4 INTEGER DEFAULT 0, ROM_SETUP TEXT DEFAULT '',"
    " HAS_THERMOMETERS INTEGER DEFAULT 0, HAS_INPUTS INTEGER DEFAULT 0)",
    "CREATE TABLE SCHEDULES (ID INTEGER PRIMARY KEY, NAME TEXT NOT NULL,"
    " STARTTIME TEXT NOT NULL, ENDTIME TEXT NOT NULL, REST_START TEXT, REST_END TEXT)",
    "CREATE TABLE WORKSTATIONS (ID INTEGER PRIMARY KEY, NAME TEXT NOT NULL,"
    " DESCRIPTION TEXT DEFAULT '', IP TEXT DEFAULT '0.0.0.0')",
};

} // namespace

// The file name inside the folder is fixed. The connection name carries this object's address in
// hexadecimal, so two instances in one process never share a Qt connection.
TServerDatabase::TServerDatabase(const QString& folder)
    : m_path(QDir(folder).absoluteFilePath(QStringLiteral("quorvel-server.sqlite"))),
      m_connection(QStringLiteral("quorvel-server-%1").arg(quintptr(this), 0, 16))
{
}

TServerDatabase::~TServerDatabase()
{
    if (m_db.isValid())
        m_db.close();
    // The member handle is released before removeDatabase, since Qt warns when a QSqlDatabase
    // still refers to the connection being removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// error may be null; the failure is logged either way, so callers that ignore the result still
// leave a trace.
bool TServerDatabase::exec(const QString& sql, QString* error)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    qCWarning(lcServerDb).noquote() << "statement failed:" << q.lastError().text();
    return false;
}

// Unlike exec, error must point to a string: the failure paths write to it without a check.
// Returns true only when the base schema and every module's tables exist.
bool TServerDatabase::open(QString* error)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(folder);
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_path);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // The results are not checked: a file that keeps another journal mode still opens.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    QSqlQuery q(m_db);
    // A file that is not SQLite fails on this first read, not on open().
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")) ||
        !q.next()) {
        *error = QStringLiteral("%1 is not a database: %2").arg(m_path, q.lastError().text());
        return false;
    }
    // m_new is true when the file had no table; only then is the base schema made, all or nothing
    // in one transaction.
    m_new = q.value(0).toInt() == 0;
    // The steps after this run in every file, in the order written: the sessions table first, then
    // the tables of the other modules. They stop at the first failure, leaving its reason in
    // error.
    const bool made = !m_new || transaction([&] {
        for (const char* sql : kSchema)
            if (!exec(QLatin1String(sql), error))
                return false;
        return true;
    });
    // Sessions and operators' permissions came later than the other tables:
    // made in older databases too.
    return made && exec(QLatin1String(kSessionsTable), error) && Operators::CreateTables(*this, error) &&
           MailBackup::CreateTables(*this, error) && Snapshots::CreateTables(*this, error) &&
           Absences::CreateTables(*this, error) && Forms::CreateTables(*this, error) &&
           VirtualDay::CreateTables(*this, error);
}

// --- Sessions -------------------------------------------------------------------------

bool TServerDatabase::storeSession(const QByteArray& tokenHash, qint64 operatorId, qint64 lastActivity)
{
    QSqlQuery q(m_db);
    // Storing a hash that already exists replaces its operator and time instead of failing.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO SESSIONS (TOKEN_HASH, OPERATOR_ID, LAST_ACTIVITY)"
                             " VALUES (?, ?, ?)"));
    // Every session method stores and looks up hashes as Latin-1 text, so the same bytes always
    // find the same row.
    q.addBindValue(QString::fromLatin1(tokenHash));
    q.addBindValue(operatorId);
    q.addBindValue(lastActivity);
    return q.exec();
}

std::optional<TServerDatabase::TStoredSession> TServerDatabase::sessionByHash(const QByteArray& tokenHash)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT OPERATOR_ID, LAST_ACTIVITY FROM SESSIONS WHERE TOKEN_HASH = ?"));
    q.addBindValue(QString::fromLatin1(tokenHash));
    // A missing hash and a failed query both give nothing, so a caller sees either one as an
    // unknown session.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return TStoredSession{q.value(0).toLongLong(), q.value(1).toLongLong()};
}

bool TServerDatabase::touchSession(const QByteArray& tokenHash, qint64 lastActivity)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE SESSIONS SET LAST_ACTIVITY = ? WHERE TOKEN_HASH = ?"));
    q.addBindValue(lastActivity);
    q.addBindValue(QString::fromLatin1(tokenHash));
    // True also when no row has that hash: only a failed statement gives false.
    return q.exec();
}

bool TServerDatabase::removeSession(const QByteArray& tokenHash)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM SESSIONS WHERE TOKEN_HASH = ?"));
    q.addBindValue(QString::fromLatin1(tokenHash));
    return q.exec();
}

// Deletes sessions whose last activity is strictly before the limit, e.g. now minus the idle time,
// and returns how many went; 0 also on failure.
int TServerDatabase::removeSessionsIdleSince(qint64 before)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM SESSIONS WHERE LAST_ACTIVITY < ?"));
    q.addBindValue(before);
    return q.exec() ? q.numRowsAffected() : 0;
}

int TServerDatabase::sessionCount()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT count(*) FROM SESSIONS")) && q.next() ? q.value(0).toInt() : 0;
}

// The callback's result decides the outcome: true commits and returns the commit's result, false
// rolls back and returns false. When BEGIN fails, the callback is not run. SQLite cannot nest
// BEGIN, so a callback must not start another transaction, for example through a *Tables() method
// that has not yet made its tables.
bool TServerDatabase::transaction(const std::function<bool()>& fn)
{
    if (!m_db.transaction())
        return false;
    if (fn())
        return m_db.commit();
    m_db.rollback();
    return false;
}

// Column names come from the caller's literals and the values are bound. Returns the new row ID,
// or -1 on failure, such as a duplicate USERNAME in OPERATORS.
qint64 TServerDatabase::insertRow(const char* table,
                                  const QList<std::pair<const char*, QVariant>>& values)
{
    QStringList cols, marks;
    for (const auto& [c, v] : values) {
        cols << QLatin1String(c);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(QLatin1String(table), cols.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(','))));
    for (const auto& [c, v] : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcServerDb) << "insert into" << table << "failed:" << q.lastError().text();
        return -1;
    }
    return q.lastInsertId().toLongLong();
}

// --- Operators --------------------------------------------------------------------

namespace {
// All three operator queries select ID, USERNAME, ACCESS_LEVEL and PWHASH in this order, which
// this conversion relies on.
TOperatorRow operatorFrom(const QSqlQuery& q)
{
    return TOperatorRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toByteArray()};
}
} // namespace

QList<TOperatorRow> TServerDatabase::operators()
{
    QList<TOperatorRow> out;
    QSqlQuery q(m_db);
    // A failed query leaves the list empty rather than reporting an error.
    q.exec(QStringLiteral("SELECT ID, USERNAME, ACCESS_LEVEL, PWHASH FROM OPERATORS ORDER BY ID"));
    while (q.next())
        out << operatorFrom(q);
    return out;
}

std::optional<TOperatorRow> TServerDatabase::operatorByName(const QString& name)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "SELECT ID, USERNAME, ACCESS_LEVEL, PWHASH FROM OPERATORS WHERE USERNAME=?"));
    q.addBindValue(name);
    if (q.exec() && q.next())
        return operatorFrom(q);
    return std::nullopt;
}

std::optional<TOperatorRow> TServerDatabase::operatorById(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT ID, USERNAME, ACCESS_LEVEL, PWHASH FROM OPERATORS WHERE ID=?"));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return operatorFrom(q);
    return std::nullopt;
}

// USERNAME is UNIQUE, so a name already taken gives -1.
qint64 TServerDatabase::addOperator(const QString& name, const QByteArray& hash,
                                    const QString& access)
{
    return insertRow("OPERATORS", {{"USERNAME", name},
                                   {"PWHASH", QString::fromLatin1(hash)},
                                   {"ACCESS_LEVEL", access}});
}

bool TServerDatabase::setOperatorHash(qint64 id, const QByteArray& hash)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE OPERATORS SET PWHASH=? WHERE ID=?"));
    q.addBindValue(QString::fromLatin1(hash));
    q.addBindValue(id);
    // True only when exactly one row changed, so an unknown ID gives false.
    return q.exec() && q.numRowsAffected() == 1;
}

// --- Users --------------------------------------------------------------------------

namespace {
// Selects the user columns, then DEPT_NAME and the job description at positions n and n+1, then
// PICTURE at n+2 when asked. The LEFT JOINs keep holders without a matching department or job
// position, with empty names.
QString userSelect(bool withPicture)
{
    return QStringLiteral("SELECT %1, COALESCE(D.DEPT_NAME,''), COALESCE(J.DESCRIPTION,'')%2"
                          " FROM USERS U LEFT JOIN DEPARTMENTS D ON D.ID_DEPARTMENT=U.ID_DEPARTMENT"
                          " LEFT JOIN JOB_POSITIONS J ON J.ID_JOB_POSITION=U.ID_JOB_POSITION")
        .arg(columnList(userColumns(), "U."),
             withPicture ? QStringLiteral(", U.PICTURE") : QString());
}

// Dates a holder has none of (stored blank) go out as the zero date, which
// the client reads as "no date" and shows blank.
bool isOptionalUserDate(const char* column)
{
    // Only these two columns are affected; any other blank text goes out as it is stored.
    return qstrcmp(column, "PERSONAL_CARD_ID_DATE") == 0 || qstrcmp(column, "DDOG") == 0;
}

// ACCESS_TEMPLATE is written only for a non-empty template name, so the records of userList never
// carry it.
QByteArray userFrom(const QSqlQuery& q, bool withPicture, const QString& templateName = QString())
{
    TJsonWriter w(1024);
    w.beginObject();
    writeColumns(w, q, userColumns());
    const int n = int(userColumns().size());
    if (!templateName.isEmpty())
        w.field("ACCESS_TEMPLATE", templateName);
    w.field("DEPT_NAME", q.value(n).toString());
    w.field("JOB_POSITION_NAME", q.value(n + 1).toString());
    if (withPicture) {
        // No key without a picture: an empty text is not a picture.
        const QByteArray pic = q.value(n + 2).toByteArray();
        if (!pic.isEmpty())
            w.key("PICTURE").value(QString::fromLatin1(pic.toBase64()));
    }
    w.endObject();
    return w.take();
}
} // namespace

QList<QByteArray> TServerDatabase::userList()
{
    QList<QByteArray> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // A failed query is logged and gives an empty list.
    if (!q.exec(userSelect(false) + QStringLiteral(" ORDER BY U.ID")))
        qCWarning(lcServerDb) << "user list:" << q.lastError().text();
    while (q.next())
        out << userFrom(q, false);
    return out;
}

// The template name is looked up only for the full record with picture, and accessTables() may
// create the access tables on the way. An unknown ID gives an empty QByteArray.
QByteArray TServerDatabase::userJson(qint64 id, bool withPicture)
{
    // The name of the holder's access template, for the editor.
    QString templateName;
    if (withPicture && accessTables()) {
        QSqlQuery t(m_db);
        t.prepare(QStringLiteral("SELECT T.NAME FROM USERS U JOIN ACCESS_TEMPLATES T ON T.ID=U.ACCESS_TEMPLATE_ID"
                                 " WHERE U.ID=?"));
        t.addBindValue(id);
        if (t.exec() && t.next())
            templateName = t.value(0).toString();
    }
    QSqlQuery q(m_db);
    q.prepare(userSelect(withPicture) + QStringLiteral(" WHERE U.ID=?"));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return userFrom(q, withPicture, templateName);
    return QByteArray();
}

// The raw stored bytes; empty when the holder has none, the column is NULL or the ID is unknown.
QByteArray TServerDatabase::userPicture(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT PICTURE FROM USERS WHERE ID=?"));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return q.value(0).toByteArray();
    return QByteArray();
}

qint64 TServerDatabase::saveUser(const JsonValue& qry, qint64 editId)
{
    // AB_ENABLED 255: the subscription is unchanged; none of its keys is stored.
    if (qry["AB_ENABLED"].toInt64(0, 0) == 255) {
        // E.g. AB_ENABLED 255 also leaves out AB_ENABLED itself, so the stored subscription, its
        // flag included, is not touched.
        QList<Input> inputs;
        for (const Input& in : userInputs())
            if (qstrncmp(in.key, "AB_", 3) != 0)
                inputs << in;
        return saveRow(m_db, "USERS", inputs, qry, editId);
    }
    return saveRow(m_db, "USERS", userInputs(), qry, editId);
}

bool TServerDatabase::deleteUser(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM USERS WHERE ID=?"));
    q.addBindValue(id);
    // Only a delete that hit a row goes on to the card access rows.
    const bool deleted = q.exec() && q.numRowsAffected() > 0;
    // A later holder may get the same ID: the access of this one goes with it.
    if (deleted && cardTables()) {
        // cardTables() may create CARD_ACCESS here; the result of this delete does not change the
        // return value.
        QSqlQuery a(m_db);
        a.prepare(QStringLiteral("DELETE FROM CARD_ACCESS WHERE ID_USER=?"));
        a.addBindValue(id);
        a.exec();
    }
    return deleted;
}

// Checks in a fixed order and returns the code of the first value that a holder with another ID
// already has: 2 screen name, 3 card, 4 plate, 6 external ID, and 1 when none is taken. Blank
// texts and zero numbers are never checked, e.g. card 0 never conflicts.
int TServerDatabase::checkUserExists(qint64 id, const QString& screenName, qint64 card,
                                     const QString& plate, qint64 extId)
{
    // The column name comes from the literals below, never from the request; the value and the
    // holder's own ID are bound.
    auto taken = [&](const char* column, const QVariant& value) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT 1 FROM USERS WHERE %1=? AND ID<>? LIMIT 1")
                      .arg(QLatin1String(column)));
        q.addBindValue(value);
        q.addBindValue(id);
        return q.exec() && q.next();
    };
    if (!screenName.trimmed().isEmpty() && taken("MANDATORY_INFO", screenName))
        return 2;
    if (card != 0 && taken("CARD", card))
        return 3;
    if (!plate.trimmed().isEmpty() && taken("LICENSE_PLATE", plate))
        return 4;
    if (extId != 0 && taken("EXT_ID", extId))
        return 6;
    return 1;
}

bool TServerDatabase::setUserCard(qint64 id, qint64 card)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE USERS SET CARD=? WHERE ID=?"));
    q.addBindValue(card);
    q.addBindValue(id);
    // True only when the holder exists.
    return q.exec() && q.numRowsAffected() > 0;
}

bool TServerDatabase::cardTables()
{
    if (m_cardTables)
        return true;
    // The flag is set only on success, so a failed creation is tried again on the next call.
    m_cardTables = exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS CARD_ACCESS (ID_USER INTEGER NOT NULL, ID_CONTROLLER INTEGER NOT NULL,"
        " CARD INTEGER NOT NULL, TIMEZONE INTEGER DEFAULT 1, RFID_1 INTEGER DEFAULT 0, RFID_2 INTEGER DEFAULT 0,"
        " ABONAMENT1 INTEGER DEFAULT 0, ABONAMENT2 INTEGER DEFAULT 0, PRIMARY KEY (ID_USER, ID_CONTROLLER))"));
    return m_cardTables;
}

bool TServerDatabase::setCardAccess(const TCardAccess& a)
{
    if (!cardTables())
        return false;
    QSqlQuery q(m_db);
    // One row per holder and controller: storing the pair again replaces its card, time zone,
    // readers and subscriptions.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO CARD_ACCESS (ID_USER, ID_CONTROLLER, CARD, TIMEZONE,"
                             " RFID_1, RFID_2, ABONAMENT1, ABONAMENT2) VALUES (?,?,?,?,?,?,?,?)"));
    for (const QVariant& v : {QVariant(a.user), QVariant(a.controller), QVariant(a.card), QVariant(a.timeZone),
                              QVariant(int(a.reader1)), QVariant(int(a.reader2)), QVariant(int(a.abonament1)),
                              QVariant(int(a.abonament2))})
        q.addBindValue(v);
    return q.exec();
}

bool TServerDatabase::removeCardAccess(qint64 user, qint64 controller, qint64 card)
{
    if (!cardTables())
        return false;
    QSqlQuery q(m_db);
    // A positive user picks the row by holder; otherwise the card number picks it on that
    // controller.
    if (user > 0) {
        q.prepare(QStringLiteral("DELETE FROM CARD_ACCESS WHERE ID_USER=? AND ID_CONTROLLER=?"));
        q.addBindValue(user);
    } else {
        q.prepare(QStringLiteral("DELETE FROM CARD_ACCESS WHERE CARD=? AND ID_CONTROLLER=?"));
        q.addBindValue(card);
    }
    q.addBindValue(controller);
    return q.exec();
}

// Stored access rows are listed only for controllers that still exist; readers 3 and 4 and the
// card description always go out as 0 and empty.
QList<QByteArray> TServerDatabase::cardList(qint64 userId)
{
    QList<QByteArray> out;
    auto row = [&](qint64 controller, qint64 card, int zone, int r1, int r2, int ab1, int ab2) {
        TJsonWriter w;
        w.beginObject()
            .field("ID_USER", userId)
            .field("ID_CONTROLLER", controller)
            .field("RFID_READER_1", r1)
            .field("RFID_READER_2", r2)
            .field("RFID_READER_3", 0)
            .field("RFID_READER_4", 0)
            .field("TIMEZONE", zone)
            .field("CARD", card)
            .field("CARD_DESCRIPTION", "")
            .field("ABONAMENT", ab1)
            .field("ABONAMENT2", ab2)
            .endObject();
        out << w.take();
    };
    // The access card operations stored, controller by controller.
    if (cardTables()) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT A.ID_CONTROLLER, A.CARD, A.TIMEZONE, A.RFID_1, A.RFID_2, A.ABONAMENT1,"
                                 " A.ABONAMENT2 FROM CARD_ACCESS A JOIN CONTROLLERS C ON C.ID=A.ID_CONTROLLER"
                                 " WHERE A.ID_USER=? ORDER BY A.ID_CONTROLLER"));
        q.addBindValue(userId);
        if (q.exec())
            while (q.next())
                row(q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toInt(),
                    q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt());
        // Stored rows win; the fallback below is used only when none were found or the table could
        // not be made.
        if (!out.isEmpty())
            return out;
    }
    // A holder no card operation has reached yet (demo data): the card opens
    // both readers of every controller in time zone 1.
    QSqlQuery q(m_db);
    // The cross join yields one row per controller for a holder with a non-zero card; card 0 or an
    // unknown holder gives an empty list.
    q.prepare(QStringLiteral("SELECT C.ID, U.CARD FROM CONTROLLERS C, USERS U"
                             " WHERE U.ID=? AND U.CARD<>0 ORDER BY C.ID"));
    q.addBindValue(userId);
    if (!q.exec())
        return out;
    while (q.next())
        row(q.value(0).toLongLong(), q.value(1).toLongLong(), 1, 1, 1, 0, 0);
    return out;
}

QList<TServerDatabase::TUserBrief> TServerDatabase::userBriefs()
{
    QList<TUserBrief> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Enabled holders only; "PICTURE IS NOT NULL" gives the picture flag without reading the
    // picture.
    q.exec(QStringLiteral(
        "SELECT U.ID, U.FIRST_NAME, U.SUR_NAME, U.LAST_NAME, U.MANDATORY_INFO,"
        " COALESCE(D.DEPT_NAME,''), U.LICENSE_PLATE, U.CARD, U.PICTURE IS NOT NULL"
        " FROM USERS U LEFT JOIN DEPARTMENTS D ON D.ID_DEPARTMENT=U.ID_DEPARTMENT"
        " WHERE U.ENABLED<>0 ORDER BY U.ID"));
    while (q.next())
        out << TUserBrief{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(),   q.value(4).toString(), q.value(5).toString(),
                          q.value(6).toString(),   q.value(7).toLongLong(), q.value(8).toBool()};
    return out;
}

int TServerDatabase::userCount()
{
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT count(*) FROM USERS")) && q.next())
        return q.value(0).toInt();
    return 0;
}

// --- Controllers ------------------------------------------------------------------------

namespace {
QByteArray controllerFrom(const QSqlQuery& q, int online)
{
    TJsonWriter w(1024);
    w.beginObject();
    writeColumns(w, q, controllerColumns());
    w.field("ONLINE", online);
    w.endObject();
    return w.take();
}
} // namespace

QList<QByteArray> TServerDatabase::controllerList(const QHash<qint64, int>& online)
{
    QList<QByteArray> out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT %1 FROM CONTROLLERS ORDER BY ID")
               .arg(columnList(controllerColumns(), "")));
    // A controller missing from online gets the value 2.
    while (q.next())
        out << controllerFrom(q, online.value(q.value(0).toLongLong(), 2));
    return out;
}

// The caller supplies online; an unknown ID gives an empty QByteArray.
QByteArray TServerDatabase::controllerJson(qint64 id, int online)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT %1 FROM CONTROLLERS WHERE ID=?")
                  .arg(columnList(controllerColumns(), "")));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return controllerFrom(q, online);
    return QByteArray();
}

// Only the keys of controllerInputs() can change.
qint64 TServerDatabase::saveController(const JsonValue& qry, qint64 editId)
{
    return saveRow(m_db, "CONTROLLERS", controllerInputs(), qry, editId);
}

// True only when a row was deleted; this removes only the CONTROLLERS row.
bool TServerDatabase::deleteController(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM CONTROLLERS WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() > 0;
}

// Builds the setup for a controller without a valid stored one, from the given IP, port and pin.
// The gateway takes the first three octets of the IP with a last octet of 1, every output gets
// MsToSteps(2000) and the first one MsToSteps(3000).
TMemoryBytes FactorySetupMemory(const QString& ip, quint16 port, quint32 pin, qint64 id, bool thermometers)
{
    using namespace ControllerSetup;
    TSetup s;
    s.ip = OctetsFromText(ip);
    s.gateway = {s.ip[0], s.ip[1], s.ip[2], 1};
    s.mask = {255, 255, 255, 0};
    s.dns = {8, 8, 8, 8};
    s.port = port;
    s.pin = pin;
    s.readers[0] = {true, false, {1, true}, {0, true}};
    s.readers[1] = {true, true, {1, true}, {0, true}};
    s.readerSignal = {true, true, false, false};
    s.inputs[0] = {false, {1, true}, false, false};
    s.inputs[1] = {true, {1, true}, false, false};
    s.outputSteps.fill(MsToSteps(2000));
    s.outputSteps[0] = MsToSteps(3000);
    s.thermometers[0] = {thermometers, 0, 18, 28, true, false, 60};
    s.timeZones = true;
    TMemoryBytes base{};
    const quint64 mac = 0x001A2B000000ull + quint64(id & 0xFFFFFF);
    // Only the low 24 bits of id enter the MAC, written most significant byte first: id 5 and id
    // 0x1000005 both end in the bytes 00 00 05.
    for (int i = 0; i < 6; ++i)
        base[size_t(At::Mac + i)] = quint8(mac >> (40 - 8 * i));
    return Encode(s, base);
}

// Returns the stored ROM_SETUP when IsValid accepts it. Otherwise it builds the factory setup from
// IP, PORT, PIN and HAS_THERMOMETERS and stores it, so later calls read that copy. An unknown ID
// gives a value-initialized TMemoryBytes and stores nothing.
TMemoryBytes TServerDatabase::controllerSetup(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT ROM_SETUP, IP, PORT, PIN, HAS_THERMOMETERS FROM CONTROLLERS WHERE ID=?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return TMemoryBytes{};
    TMemoryBytes m = SetupMemoryFromText(q.value(0).toString());
    if (ControllerSetup::IsValid(m))
        return m;
    m = FactorySetupMemory(q.value(1).toString(), quint16(q.value(2).toInt()), quint32(q.value(3).toLongLong()),
                           id, q.value(4).toBool());
    QSqlQuery u(m_db);
    u.prepare(QStringLiteral("UPDATE CONTROLLERS SET ROM_SETUP=? WHERE ID=?"));
    u.addBindValue(SetupMemoryToText(m));
    u.addBindValue(id);
    // The write-back result is not checked; a failed update only means the setup is built again on
    // the next call.
    u.exec();
    return m;
}

// Invalid memory is ignored; otherwise IP, PORT and PIN are copied from the decoded setup, so the
// columns match the memory.
void TServerDatabase::setControllerAddress(qint64 id, const TMemoryBytes& memory)
{
    if (!ControllerSetup::IsValid(memory))
        return;
    const ControllerSetup::TSetup s = ControllerSetup::Decode(memory);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE CONTROLLERS SET IP=?, PORT=?, PIN=? WHERE ID=?"));
    q.addBindValue(ControllerSetup::OctetsText(s.ip));
    q.addBindValue(int(s.port));
    q.addBindValue(qint64(s.pin));
    q.addBindValue(id);
    q.exec();
}

QList<TServerDatabase::TControllerBrief> TServerDatabase::controllerBriefs()
{
    QList<TControllerBrief> out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID, IP, DESCRIPTION, PORT, HAS_THERMOMETERS, HAS_INPUTS,"
                          " INPUT_1_DESCRIPTION, INPUT_2_DESCRIPTION, INPUT_3_DESCRIPTION,"
                          " INPUT_4_DESCRIPTION, ROM_SETUP FROM CONTROLLERS ORDER BY ID"));
    while (q.next()) {
        TControllerBrief b{q.value(0).toLongLong(), q.value(1).toString(),
                           q.value(2).toString(), q.value(3).toInt(), q.value(4).toBool(),
                           q.value(5).toBool(),
                           {q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                            q.value(9).toString()}};
        // The readers as configured; a controller never configured keeps
        // an entrance and an exit.
        const TMemoryBytes memory = SetupMemoryFromText(q.value(10).toString());
        if (ControllerSetup::IsValid(memory)) {
            const auto setup = ControllerSetup::Decode(memory);
            // E.g. a used reader marked as exit gives 0, a used entrance 1 and an unused reader
            // -1.
            for (size_t i = 0; i < b.readers.size(); ++i)
                b.readers[i] = !setup.readers[i].used ? -1 : setup.readers[i].exit ? 0 : 1;
        }
        out << b;
    }
    return out;
}

// --- Lists ---------------------------------------------------------------------------------

QByteArray TServerDatabase::departmentStream()
{
    struct Dept {
        qint64 id, parent, cost;
        QString name, type;
    };
    QList<Dept> all;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID_DEPARTMENT, PARENT_ID, COST_CENTER, DEPT_NAME, TYPE"
                          " FROM DEPARTMENTS ORDER BY ID_DEPARTMENT"));
    // Maps a department ID to its position in all, for the parent checks below.
    QHash<qint64, int> index;
    while (q.next()) {
        index.insert(q.value(0).toLongLong(), int(all.size()));
        all << Dept{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                    q.value(3).toString(), q.value(4).toString()};
    }
    // Children in ID order under each parent; a department whose parent is
    // missing hangs at the top.
    QHash<qint64, QList<int>> children;
    QList<int> roots;
    for (int i = 0; i < all.size(); ++i) {
        const Dept& d = all[i];
        // A negative parent, a department that is its own parent, or a parent ID with no row makes
        // a department a root.
        if (d.parent >= 0 && d.parent != d.id && index.contains(d.parent))
            children[d.parent] << i;
        else
            roots << i;
    }
    TJsonWriter w(4096);
    w.beginArray();
    QSet<int> seen; // guards against a parent cycle in edited data
    // Writes each department followed by its subtree, with "ID" its position among its siblings
    // counted from 0 and PARENT_ID -1 for roots: e.g. roots 1 and 2 with child 3 under 1 come out
    // as 1 (ID 0), 3 (ID 0, parent 1), 2 (ID 1). A department reached a second time is not written
    // again.
    std::function<void(int, int, qint64)> visit = [&](int i, int sibling, qint64 parentId) {
        if (seen.contains(i))
            return;
        seen.insert(i);
        const Dept& d = all[i];
        w.beginObject()
            .field("ID", sibling)
            .field("NAME", d.name)
            .field("ID_DEPARTMENT", d.id)
            .field("PARENT_ID", parentId)
            .field("COST_CENTER", d.cost)
            .field("TYPE", d.type)
            .endObject();
        int s = 0;
        for (int c : children.value(d.id))
            visit(c, s++, d.id);
    };
    int s = 0;
    for (int r : roots)
        visit(r, s++, -1);
    w.endArray();
    return w.take();
}

QList<QByteArray> TServerDatabase::jobPositionList()
{
    QList<QByteArray> out;
    QSqlQuery q(m_db);
    // Sorted by ORDER_ID, then by ID for equal ones.
    q.exec(QStringLiteral("SELECT ID_JOB_POSITION, DESCRIPTION, ORDER_ID FROM JOB_POSITIONS"
                          " ORDER BY ORDER_ID, ID_JOB_POSITION"));
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID_JOB_POSITION", q.value(0).toLongLong())
            .field("DESCRIPTION", q.value(1).toString())
            .field("ORDER_ID", q.value(2).toLongLong())
            .endObject();
        out << w.take();
    }
    return out;
}

// Each schedule gets a RESTS array with one entry when REST_START is set and none when it is NULL,
// and a WEEKDAYS array of five entries, ID_DAY 1 to 5, all with the schedule's own start and end.
QList<QByteArray> TServerDatabase::scheduleList()
{
    QList<QByteArray> out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID, NAME, STARTTIME, ENDTIME, REST_START, REST_END"
                          " FROM SCHEDULES ORDER BY ID"));
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QString start = q.value(2).toString(), end = q.value(3).toString();
        TJsonWriter w(1024);
        w.beginObject()
            .field("STARTTIME", start)
            .field("ENDTIME", end)
            .field("ID", id)
            .field("NAME", q.value(1).toString());
        w.key("RESTS").beginArray();
        if (!q.value(4).isNull())
            w.beginObject()
                .field("STARTTIME", q.value(4).toString())
                .field("ENDTIME", q.value(5).toString())
                .field("ID_SCHEDULE", id)
                .field("AUTO_CALC", 1)
                .endObject();
        w.endArray();
        w.key("WEEKDAYS").beginArray();
        for (int day = 1; day <= 5; ++day)
            w.beginObject()
                .field("STARTTIME", start)
                .field("ENDTIME", end)
                .field("ID_SCHEDULE", id)
                .field("ID_DAY", day)
                .endObject();
        w.endArray();
        w.endObject();
        out << w.take();
    }
    return out;
}

QList<QByteArray> TServerDatabase::workstationList()
{
    QList<QByteArray> out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID, NAME, DESCRIPTION, IP FROM WORKSTATIONS ORDER BY ID"));
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID", q.value(0).toLongLong())
            .field("NAME", q.value(1).toString())
            .field("DESCRIPTION", q.value(2).toString())
            .field("IP", q.value(3).toString())
            .endObject();
        out << w.take();
    }
    return out;
}

// --- Workstation accounts of holders ------------------------------------------------------

bool TServerDatabase::workstationUserTables()
{
    // The flag is set only when creation succeeds, so a failure is tried again on the next call.
    if (!m_workstationUserTables)
        m_workstationUserTables = exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS WORKSTATION_USERS (ID INTEGER PRIMARY KEY, USER_ID INTEGER NOT NULL,"
            " PC_ID INTEGER NOT NULL, USERNAME TEXT NOT NULL, PWHASH TEXT NOT NULL DEFAULT '')"));
    return m_workstationUserTables;
}

QList<QByteArray> TServerDatabase::workstationUsers(qint64 userId)
{
    QList<QByteArray> out;
    if (!workstationUserTables())
        return out;
    QSqlQuery q(m_db);
    // userId 0 lists every account; the password hash is never selected.
    q.prepare(QStringLiteral("SELECT ID, USER_ID, PC_ID, USERNAME FROM WORKSTATION_USERS"
                             " WHERE ?=0 OR USER_ID=? ORDER BY ID"));
    q.addBindValue(userId);
    q.addBindValue(userId);
    if (!q.exec())
        return out;
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID", q.value(0).toLongLong())
            .field("USER_ID", q.value(1).toLongLong())
            .field("PC_ID", q.value(2).toLongLong())
            .field("USERNAME", q.value(3).toString())
            .endObject();
        out << w.take();
    }
    return out;
}

// -1 when the table cannot be made or the insert fails.
qint64 TServerDatabase::addWorkstationUser(qint64 userId, qint64 pcId, const QString& name, const QByteArray& hash)
{
    if (!workstationUserTables())
        return -1;
    return insertRow("WORKSTATION_USERS", {{"USER_ID", userId},
                                           {"PC_ID", pcId},
                                           {"USERNAME", name},
                                           {"PWHASH", QString::fromLatin1(hash)}});
}

bool TServerDatabase::editWorkstationUser(qint64 id, qint64 pcId, const QString& name, const QByteArray& hash)
{
    if (!workstationUserTables())
        return false;
    QSqlQuery q(m_db);
    // An empty hash keeps the stored password hash, any other replaces it; true only when exactly
    // one row changed.
    q.prepare(hash.isEmpty() ? QStringLiteral("UPDATE WORKSTATION_USERS SET PC_ID=?, USERNAME=? WHERE ID=?")
                             : QStringLiteral("UPDATE WORKSTATION_USERS SET PC_ID=?, USERNAME=?, PWHASH=? WHERE ID=?"));
    q.addBindValue(pcId);
    q.addBindValue(name);
    if (!hash.isEmpty())
        q.addBindValue(QString::fromLatin1(hash));
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() == 1;
}

bool TServerDatabase::deleteWorkstationUser(qint64 id)
{
    if (!workstationUserTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM WORKSTATION_USERS WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() == 1;
}

// --- Events ----------------------------------------------------------------------------------

namespace {
// "dd.MM.yyyy HH:mm:ss" -> "yyyy-MM-dd HH:mm:ss"; other texts stay as they are.
QString sortableTime(const QString& t)
{
    // Text shorter than 10 characters, or without dots at positions 2 and 5, passes unchanged.
    // Otherwise the year (6-9), month (3-4) and day (0-1) are reordered and everything from
    // position 10 on, the space and time included, is appended, so "dd.MM.yyyy HH:mm:ss" becomes
    // "yyyy-MM-dd HH:mm:ss".
    if (t.size() < 10 || t.at(2) != QLatin1Char('.') || t.at(5) != QLatin1Char('.'))
        return t;
    return t.mid(6, 4) + QLatin1Char('-') + t.mid(3, 2) + QLatin1Char('-') + t.left(2) + t.mid(10);
}
} // namespace

bool TServerDatabase::historyTables()
{
    if (m_historyTables)
        return true;
    // Whether an EVENTS table exists is read before the transaction, and finish() releases that
    // statement so it is not active while the transaction drops EVENTS.
    QSqlQuery old(m_db);
    const bool hadEvents = old.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='EVENTS'")) &&
                           old.next();
    old.finish();
    // HISTORY, its two indexes and LEAVE_REASONS are made together. In a file that still has
    // EVENTS, its rows are copied and the table dropped in the same transaction, so a failure
    // leaves EVENTS as it was.
    m_historyTables = transaction([&] {
        bool ok = exec(QStringLiteral(
                      "CREATE TABLE IF NOT EXISTS HISTORY (ID INTEGER PRIMARY KEY, TS TEXT NOT NULL,"
                      " KIND INTEGER NOT NULL, ID_CONTROLLER INTEGER NOT NULL DEFAULT 0,"
                      " ID_USER INTEGER NOT NULL DEFAULT 0, CARD INTEGER NOT NULL DEFAULT 0,"
                      " READER INTEGER NOT NULL DEFAULT 0, CARDSTATE INTEGER NOT NULL DEFAULT 0,"
                      " DIRECTION INTEGER NOT NULL DEFAULT 0, HAND INTEGER NOT NULL DEFAULT 0,"
                      " VALUE INTEGER NOT NULL DEFAULT 0, ID_ADMIN INTEGER NOT NULL DEFAULT 0)")) &&
                  exec(QStringLiteral("CREATE INDEX IF NOT EXISTS HISTORY_KIND_TS ON HISTORY (KIND, TS)")) &&
                  exec(QStringLiteral("CREATE INDEX IF NOT EXISTS HISTORY_USER_TS ON HISTORY (ID_USER, TS)")) &&
                  exec(QStringLiteral("CREATE TABLE IF NOT EXISTS LEAVE_REASONS (ID_LOG INTEGER PRIMARY KEY,"
                                      " REASON TEXT NOT NULL, CHANGED TEXT NOT NULL)"));
        // The SQL substr reordering is the one sortableTime does. Every copied row gets KIND 1,
        // the kind eventCount counts, and NULLs in the copied columns become 0.
        if (ok && hadEvents)
            // Card reads of an older database, their times made sortable.
            ok = exec(QStringLiteral(
                     "INSERT INTO HISTORY (TS, KIND, ID_CONTROLLER, ID_USER, CARD, READER, CARDSTATE, DIRECTION)"
                     " SELECT substr(TIME,7,4)||'-'||substr(TIME,4,2)||'-'||substr(TIME,1,2)||substr(TIME,11),"
                     " 1, ifnull(ID_CONTROLLER,0), ifnull(ID_USER,0), ifnull(CARD,0), ifnull(READER,0),"
                     " ifnull(CARDSTATE,0), ifnull(DIRECTION,0) FROM EVENTS ORDER BY ID")) &&
                 exec(QStringLiteral("DROP TABLE EVENTS"));
        return ok;
    });
    return m_historyTables;
}

// An empty list returns true without touching the tables. All rows go in as one batch inside one
// transaction, so either every row is written or none is.
bool TServerDatabase::addEvents(const QList<TEventRow>& rows)
{
    if (rows.isEmpty())
        return true;
    if (!historyTables())
        return false;
    // One list per column, bound below in the statement's column order; execBatch takes row i from
    // element i of each list.
    QVariantList time, kind, ctrl, user, card, reader, state, dir, hand, value, admin;
    for (const TEventRow& r : rows) {
        // Stored in sortable form, so text comparisons on TS, as in passages() of the attendance
        // answers, follow time order.
        time << sortableTime(r.time);
        kind << int(r.kind);
        ctrl << r.controller;
        user << r.user;
        card << r.card;
        reader << r.reader;
        state << r.cardState;
        dir << r.direction;
        hand << r.hand;
        value << r.value;
        admin << r.admin;
    }
    return transaction([&] {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT INTO HISTORY (TS, KIND, ID_CONTROLLER, ID_USER, CARD, READER,"
                                 " CARDSTATE, DIRECTION, HAND, VALUE, ID_ADMIN) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        for (const QVariantList* l : {&time, &kind, &ctrl, &user, &card, &reader, &state, &dir, &hand, &value, &admin})
            q.addBindValue(*l);
        if (!q.execBatch()) {
            qCWarning(lcServerDb) << "events not written:" << q.lastError().text();
            return false;
        }
        return true;
    });
}

qint64 TServerDatabase::eventCount()
{
    QSqlQuery q(m_db);
    if (historyTables() && q.exec(QStringLiteral("SELECT count(*) FROM HISTORY WHERE KIND = 1")) && q.next())
        return q.value(0).toLongLong();
    return 0;
}

qint64 TServerDatabase::historyCount()
{
    QSqlQuery q(m_db);
    if (historyTables() && q.exec(QStringLiteral("SELECT count(*) FROM HISTORY")) && q.next())
        return q.value(0).toLongLong();
    return 0;
}

// Keeps the rows with the highest IDs: e.g. with a maximum ID of 1000 and keep 300, IDs up to 700
// are deleted, leaving 701 to 1000. On an empty table max(ID) is NULL and nothing is deleted.
void TServerDatabase::pruneEvents(qint64 keep)
{
    if (!historyTables())
        return;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM HISTORY WHERE ID <= (SELECT max(ID) FROM HISTORY) - ?"));
    q.addBindValue(keep);
    if (!q.exec())
        qCWarning(lcServerDb) << "old events not deleted:" << q.lastError().text();
}

// --- Scheduled outputs, remote openings, workstations ---------------------------------------

bool TServerDatabase::outputTables()
{
    if (m_outputTables)
        return true;
    // Both tables are made together, and the flag is set only when both succeed.
    m_outputTables =
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS SCHEDULE_OUTPUTS (ID INTEGER PRIMARY KEY,"
            " ID_CONTROLLER INTEGER NOT NULL, DESCRIPTION TEXT NOT NULL DEFAULT '',"
            " RELAY_1 INTEGER DEFAULT 0, RELAY_2 INTEGER DEFAULT 0, RELAY_3 INTEGER DEFAULT 0,"
            " RELAY_4 INTEGER DEFAULT 0, MONDAY INTEGER DEFAULT 0, TUESDAY INTEGER DEFAULT 0,"
            " WEDNESDAY INTEGER DEFAULT 0, THURSDAY INTEGER DEFAULT 0, FRIDAY INTEGER DEFAULT 0,"
            " SATURDAY INTEGER DEFAULT 0, SUNDAY INTEGER DEFAULT 0, STARTTIME TEXT NOT NULL,"
            " ENDTIME TEXT NOT NULL)")) &&
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS REMOTE_OPENINGS (ID INTEGER PRIMARY KEY,"
                            " DATE_TIME TEXT NOT NULL, ID_ADMIN INTEGER NOT NULL,"
                            " ID_CONTROLLER INTEGER NOT NULL, RELAY INTEGER NOT NULL)"));
    return m_outputTables;
}

namespace {
// One order for the INSERT, the UPDATE binding and the SELECT after ID: controller, description, 4
// relay flags, 7 day flags, start, end.
const char* const kOutputColumns =
    "ID_CONTROLLER, DESCRIPTION, RELAY_1, RELAY_2, RELAY_3, RELAY_4, MONDAY, TUESDAY, WEDNESDAY,"
    " THURSDAY, FRIDAY, SATURDAY, SUNDAY, STARTTIME, ENDTIME";
// 4 relays, then 7 days: the 11 flags the list loop writes from positions 3 to 13.
const char* const kOutputKeys[] = {"RELAY_1", "RELAY_2", "RELAY_3", "RELAY_4", "MONDAY", "TUESDAY",
                                   "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
} // namespace

QList<QByteArray> TServerDatabase::scheduleOutputList()
{
    QList<QByteArray> out;
    if (!outputTables())
        return out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID, %1 FROM SCHEDULE_OUTPUTS ORDER BY ID").arg(QLatin1String(kOutputColumns)));
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID", q.value(0).toLongLong())
            .field("ID_CONTROLLER", q.value(1).toLongLong())
            .field("DESCRIPTION", q.value(2).toString());
        for (int i = 0; i < 11; ++i)
            w.field(kOutputKeys[i], q.value(3 + i).toInt());
        w.field("STARTTIME", q.value(14).toString()).field("ENDTIME", q.value(15).toString()).endObject();
        out << w.take();
    }
    return out;
}

// row.id > 0 updates that row and returns its ID, or 0 when no row has it; otherwise it inserts a
// row and returns the new ID. Both statements take 15 values before the ID, so relays and days
// must bind 11 between them.
qint64 TServerDatabase::saveScheduleOutput(const TScheduleOutputRow& row)
{
    if (!outputTables())
        return 0;
    QSqlQuery q(m_db);
    if (row.id > 0)
        q.prepare(QStringLiteral("UPDATE SCHEDULE_OUTPUTS SET ID_CONTROLLER=?, DESCRIPTION=?, RELAY_1=?,"
                                 " RELAY_2=?, RELAY_3=?, RELAY_4=?, MONDAY=?, TUESDAY=?, WEDNESDAY=?,"
                                 " THURSDAY=?, FRIDAY=?, SATURDAY=?, SUNDAY=?, STARTTIME=?, ENDTIME=?"
                                 " WHERE ID=?"));
    else
        q.prepare(QStringLiteral("INSERT INTO SCHEDULE_OUTPUTS (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                      .arg(QLatin1String(kOutputColumns)));
    q.addBindValue(row.controller);
    q.addBindValue(row.description);
    for (int v : row.relays)
        q.addBindValue(v);
    for (int v : row.days)
        q.addBindValue(v);
    q.addBindValue(row.start);
    q.addBindValue(row.end);
    if (row.id > 0)
        q.addBindValue(row.id);
    if (!q.exec()) {
        qCWarning(lcServerDb) << "schedule not written:" << q.lastError().text();
        return 0;
    }
    if (row.id > 0)
        return q.numRowsAffected() > 0 ? row.id : 0;
    return q.lastInsertId().toLongLong();
}

bool TServerDatabase::deleteScheduleOutput(qint64 id)
{
    if (!outputTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM SCHEDULE_OUTPUTS WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() > 0;
}

// id > 0 updates and returns id only when the row exists; otherwise it inserts and returns the new
// row ID. Both give 0 on failure.
qint64 TServerDatabase::saveWorkstation(qint64 id, const QString& description, const QString& name,
                                        const QString& ip)
{
    QSqlQuery q(m_db);
    if (id > 0)
        q.prepare(QStringLiteral("UPDATE WORKSTATIONS SET DESCRIPTION=?, NAME=?, IP=? WHERE ID=?"));
    else
        q.prepare(QStringLiteral("INSERT INTO WORKSTATIONS (DESCRIPTION, NAME, IP) VALUES (?,?,?)"));
    q.addBindValue(description);
    q.addBindValue(name);
    q.addBindValue(ip);
    if (id > 0)
        q.addBindValue(id);
    if (!q.exec()) {
        qCWarning(lcServerDb) << "workstation not written:" << q.lastError().text();
        return 0;
    }
    if (id > 0)
        return q.numRowsAffected() > 0 ? id : 0;
    return q.lastInsertId().toLongLong();
}

bool TServerDatabase::deleteWorkstation(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM WORKSTATIONS WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() > 0;
}

// The time is stored as given, without conversion.
bool TServerDatabase::addRemoteOpening(const QString& time, qint64 operatorId, qint64 controller, int relay)
{
    if (!outputTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO REMOTE_OPENINGS (DATE_TIME, ID_ADMIN, ID_CONTROLLER, RELAY)"
                             " VALUES (?,?,?,?)"));
    q.addBindValue(time);
    q.addBindValue(operatorId);
    q.addBindValue(controller);
    q.addBindValue(relay);
    return q.exec();
}

qint64 TServerDatabase::remoteOpeningCount()
{
    if (!outputTables())
        return 0;
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT count(*) FROM REMOTE_OPENINGS")) && q.next())
        return q.value(0).toLongLong();
    return 0;
}

// --- Time zones, access templates and zones ----------------------------------------------------

bool TServerDatabase::accessTables()
{
    // TIME_ZONES, the template tables and the zone tables are made together; the flag is set only
    // when all five succeed, and each access method below calls this first.
    if (m_accessTables)
        return true;
    m_accessTables =
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TIME_ZONES (ID_CONTROLLER INTEGER NOT NULL,"
                            " TZ_NUM INTEGER NOT NULL, HEADER TEXT NOT NULL, DAYS TEXT NOT NULL,"
                            " PRIMARY KEY (ID_CONTROLLER, TZ_NUM))")) &&
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ACCESS_TEMPLATES (ID INTEGER PRIMARY KEY,"
                            " NAME TEXT NOT NULL)")) &&
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ACCESS_TEMPLATE_CONTROLLERS (ID_TEMPLATE INTEGER NOT NULL,"
                            " ID_CONTROLLER INTEGER NOT NULL, RFID_1 INTEGER DEFAULT 0, RFID_2 INTEGER DEFAULT 0,"
                            " READER_CHECK INTEGER DEFAULT 0, TIMEZONE INTEGER DEFAULT 1,"
                            " PRIMARY KEY (ID_TEMPLATE, ID_CONTROLLER))")) &&
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZONES (ID_ZONE INTEGER PRIMARY KEY,"
                            " DESCRIPTION TEXT NOT NULL)")) &&
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZONE_CONTROLLERS (ID_ZONE INTEGER NOT NULL,"
                            " ID_CONTROLLER INTEGER NOT NULL, PRIMARY KEY (ID_ZONE, ID_CONTROLLER))"));
    return m_accessTables;
}

// Nothing stored, or tables that cannot be made, give a pair of empty arrays.
std::pair<QByteArray, QByteArray> TServerDatabase::timeZone(qint64 controller, int zone)
{
    if (!accessTables())
        return {};
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT HEADER, DAYS FROM TIME_ZONES WHERE ID_CONTROLLER=? AND TZ_NUM=?"));
    q.addBindValue(controller);
    q.addBindValue(zone);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toString().toUtf8(), q.value(1).toString().toUtf8()};
}

// One row per controller and zone number; setting it again replaces the header and days.
bool TServerDatabase::setTimeZone(qint64 controller, int zone, const QByteArray& header, const QByteArray& days)
{
    if (!accessTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO TIME_ZONES (ID_CONTROLLER, TZ_NUM, HEADER, DAYS)"
                             " VALUES (?,?,?,?)"));
    q.addBindValue(controller);
    q.addBindValue(zone);
    q.addBindValue(QString::fromUtf8(header));
    q.addBindValue(QString::fromUtf8(days));
    if (!q.exec()) {
        qCWarning(lcServerDb) << "time zone not written:" << q.lastError().text();
        return false;
    }
    return true;
}

bool TServerDatabase::controllerExists(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM CONTROLLERS WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// Sorted by name, then by ID for equal names.
QList<QByteArray> TServerDatabase::templateList()
{
    QList<QByteArray> out;
    if (!accessTables())
        return out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID, NAME FROM ACCESS_TEMPLATES ORDER BY NAME, ID"));
    while (q.next()) {
        TJsonWriter w;
        w.beginObject().field("ID", q.value(0).toLongLong()).field("NAME", q.value(1).toString()).endObject();
        out << w.take();
    }
    return out;
}

// 0 when the tables cannot be made or the insert fails.
qint64 TServerDatabase::addTemplate(const QString& name)
{
    if (!accessTables())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO ACCESS_TEMPLATES (NAME) VALUES (?)"));
    q.addBindValue(name);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

bool TServerDatabase::renameTemplate(qint64 id, const QString& name)
{
    if (!accessTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE ACCESS_TEMPLATES SET NAME=? WHERE ID=?"));
    q.addBindValue(name);
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() > 0;
}

// The controller rows are deleted first, in the same transaction. With an unknown template ID the
// second delete hits no row, so everything is rolled back and false is returned.
bool TServerDatabase::deleteTemplate(qint64 id)
{
    if (!accessTables())
        return false;
    return transaction([&] {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM ACCESS_TEMPLATE_CONTROLLERS WHERE ID_TEMPLATE=?"));
        q.addBindValue(id);
        if (!q.exec())
            return false;
        QSqlQuery t(m_db);
        t.prepare(QStringLiteral("DELETE FROM ACCESS_TEMPLATES WHERE ID=?"));
        t.addBindValue(id);
        return t.exec() && t.numRowsAffected() > 0;
    });
}

bool TServerDatabase::templateExists(qint64 id)
{
    if (!accessTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM ACCESS_TEMPLATES WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// The join leaves out rows whose controller no longer exists.
QList<QByteArray> TServerDatabase::templateControllers(qint64 templateId)
{
    QList<QByteArray> out;
    if (!accessTables())
        return out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT t.ID_CONTROLLER, c.IP, c.PORT, c.DESCRIPTION, c.RFID_1_DESCRIPTION,"
                             " c.RFID_2_DESCRIPTION, t.RFID_1, t.RFID_2, t.READER_CHECK, t.TIMEZONE"
                             " FROM ACCESS_TEMPLATE_CONTROLLERS t JOIN CONTROLLERS c ON c.ID = t.ID_CONTROLLER"
                             " WHERE t.ID_TEMPLATE=? ORDER BY t.ID_CONTROLLER"));
    q.addBindValue(templateId);
    q.exec();
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID_CONTROLLER", q.value(0).toLongLong())
            .field("IP", q.value(1).toString())
            .field("PORT", q.value(2).toLongLong())
            .field("DESCRIPTION", q.value(3).toString())
            .field("RFID_1_DESCRIPTION", q.value(4).toString())
            .field("RFID_2_DESCRIPTION", q.value(5).toString())
            .field("RFID_1", q.value(6).toLongLong())
            .field("RFID_2", q.value(7).toLongLong())
            .field("READER_CHECK", q.value(8).toLongLong())
            .field("TIMEZONE", q.value(9).toLongLong())
            .endObject();
        out << w.take();
    }
    return out;
}

// Replaces the template's whole controller set in one transaction: an empty list clears it, and
// when two rows name one controller the later row wins through the REPLACE. Any failed insert
// rolls back, leaving the old set.
bool TServerDatabase::setTemplateControllers(qint64 templateId, const QList<TTemplateControllerRow>& rows)
{
    if (!accessTables())
        return false;
    return transaction([&] {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM ACCESS_TEMPLATE_CONTROLLERS WHERE ID_TEMPLATE=?"));
        q.addBindValue(templateId);
        if (!q.exec())
            return false;
        for (const TTemplateControllerRow& r : rows) {
            QSqlQuery i(m_db);
            i.prepare(QStringLiteral("INSERT OR REPLACE INTO ACCESS_TEMPLATE_CONTROLLERS (ID_TEMPLATE,"
                                     " ID_CONTROLLER, RFID_1, RFID_2, READER_CHECK, TIMEZONE) VALUES (?,?,?,?,?,?)"));
            for (const QVariant& v : {QVariant(templateId), QVariant(r.controller), QVariant(r.rfid1),
                                      QVariant(r.rfid2), QVariant(r.readerCheck), QVariant(r.timeZone)})
                i.addBindValue(v);
            if (!i.exec()) {
                qCWarning(lcServerDb) << "template entry not written:" << i.lastError().text();
                return false;
            }
        }
        return true;
    });
}

// One query per zone for its controllers; USERS is always an empty array.
QList<QByteArray> TServerDatabase::zoneList()
{
    QList<QByteArray> out;
    if (!accessTables())
        return out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID_ZONE, DESCRIPTION FROM ZONES ORDER BY ID_ZONE"));
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        TJsonWriter w;
        w.beginObject().field("ID_ZONE", id).field("ID_ZONE_NAME", q.value(1).toString());
        w.key("CONTROLLERS").beginArray();
        QSqlQuery c(m_db);
        c.prepare(QStringLiteral("SELECT c.ID, c.IP, c.PORT, c.DESCRIPTION FROM ZONE_CONTROLLERS z"
                                 " JOIN CONTROLLERS c ON c.ID = z.ID_CONTROLLER WHERE z.ID_ZONE=? ORDER BY c.ID"));
        c.addBindValue(id);
        c.exec();
        while (c.next())
            w.beginObject()
                .field("ID", c.value(0).toLongLong())
                .field("IP", c.value(1).toString())
                .field("PORT", c.value(2).toLongLong())
                .field("DESCRIPTION", c.value(3).toString())
                .endObject();
        w.endArray();
        w.key("USERS").beginArray().endArray();
        w.endObject();
        out << w.take();
    }
    return out;
}

qint64 TServerDatabase::addZone(const QString& name)
{
    if (!accessTables())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO ZONES (DESCRIPTION) VALUES (?)"));
    q.addBindValue(name);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

bool TServerDatabase::renameZone(qint64 id, const QString& name)
{
    if (!accessTables())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE ZONES SET DESCRIPTION=? WHERE ID_ZONE=?"));
    q.addBindValue(name);
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() > 0;
}

// Same order as deleteTemplate: the membership rows first, then the zone, all rolled back when the
// zone ID is unknown.
bool TServerDatabase::deleteZone(qint64 id)
{
    if (!accessTables())
        return false;
    return transaction([&] {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM ZONE_CONTROLLERS WHERE ID_ZONE=?"));
        q.addBindValue(id);
        if (!q.exec())
            return false;
        QSqlQuery z(m_db);
        z.prepare(QStringLiteral("DELETE FROM ZONES WHERE ID_ZONE=?"));
        z.addBindValue(id);
        return z.exec() && z.numRowsAffected() > 0;
    });
}

// Both the zone and the controller must exist. Adding an existing member is ignored and returns
// true, and removing a non-member also returns true, since only a failed statement gives false.
bool TServerDatabase::assignZoneController(qint64 zone, qint64 controller, bool member)
{
    if (!accessTables())
        return false;
    QSqlQuery known(m_db);
    known.prepare(QStringLiteral("SELECT 1 FROM ZONES WHERE ID_ZONE=?"));
    known.addBindValue(zone);
    if (!known.exec() || !known.next() || !controllerExists(controller))
        return false;
    QSqlQuery q(m_db);
    q.prepare(member ? QStringLiteral("INSERT OR IGNORE INTO ZONE_CONTROLLERS (ID_ZONE, ID_CONTROLLER) VALUES (?,?)")
                     : QStringLiteral("DELETE FROM ZONE_CONTROLLERS WHERE ID_ZONE=? AND ID_CONTROLLER=?"));
    q.addBindValue(zone);
    q.addBindValue(controller);
    return q.exec();
}
