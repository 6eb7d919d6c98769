/*
 * Handles operator accounts: listing them, reading their rights, signing in, adding, editing and
 * deleting them, and the relay permissions and coordinated users or departments each operator has
 * in three side tables. Each request comes in as an Operators::TCall; a handler reads and checks
 * the query (readInput for add and edit), writes inside one database transaction, brings the
 * operator's live sessions up to date through updateSessions, and answers with AnswerFrame or
 * refuses with a bare ErrorFrame. Sign-in goes through TSignInThrottle, one object per server that
 * counts failures by lowered name and by peer address and turns them into delays and locks.
 * MayOpenRelay combines the rights text with the stored relay flags, and operator 1 gets every
 * relay once the right is held.
 */
#include "Operators.h"

#include "Database.h"
#include "Handlers.h"
#include "Passwords.h"
#include "Server.h"
#include "ServerWire.h"
#include "Session.h"
#include "wire/JsonWriter.h"
#include "wire/Protocol.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <array>
#include <optional>

// All warnings and info lines of this file, including refusal reasons and the audit codes, go to
// this category.
Q_LOGGING_CATEGORY(lcServerOperators, "quorvel.server.operators")

namespace {

// Every stored rights text has exactly this many '0'/'1' characters; readInput pads or normalises
// the client's text to it, and the regex there allows at most as many digits.
constexpr int kRightsLength = 35;
constexpr int kMaxNameLength = 30;
constexpr int kMinNameLength = 3;
constexpr int kMaxPasswordLength = 20; // what the sign-in window takes
// Values of OPERATOR_COORDINATION.KIND; coordination() reads any other stored value as users.
constexpr int kCoordinateUsers = 0;
constexpr int kCoordinateDepartments = 1;
// JSON keys of relays 1 to 4, indexed 0 to 3 in the same order as TRelayRow::allow and the RELAY_n
// columns.
const char* const kRelayKeys[] = {"ALLOW_OPEN_RELAY_1", "ALLOW_OPEN_RELAY_2", "ALLOW_OPEN_RELAY_3",
                                  "ALLOW_OPEN_RELAY_4"};

// Builds one JSON object by letting fill write its fields between the braces; every record
// answered in this file is made this way.
QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

TServerDatabase& dbOf(const Operators::TCall& c)
{
    return c.server.database();
}
// Passes 0 for both of toInt64's fallbacks; the handlers below take an ID of 0 as "none" (List:
// every operator, InCharge: an operator not yet added).
qint64 num(const Operators::TCall& c, const char* key)
{
    return c.qry[key].toInt64(0, 0);
}
// An empty body is a valid answer with no records, as Delete sends.
void answer(const Operators::TCall& c, const QList<QByteArray>& body)
{
    c.session.send(AnswerFrame(c.req, body));
}
// The reason goes only to the log, with operator and request uid; the client gets the generic
// kErrorInvalidOperation whatever the cause.
void refuse(const Operators::TCall& c, const QString& why)
{
    qCWarning(lcServerOperators).noquote() << c.session.operatorName() << c.req.uid << "refused:" << why;
    c.session.send(ErrorFrame(c.req.uid, c.req.hndl, kErrorInvalidOperation));
}

// The address part of "address:port".
QString addressOf(const QString& peer)
{
    const qsizetype colon = peer.lastIndexOf(QLatin1Char(':'));
    return colon > 0 ? peer.left(colon) : peer;
}

// Runs an already prepared and bound query; a failure is logged here and the caller only sees
// false.
bool exec(QSqlQuery& q)
{
    if (q.exec())
        return true;
    qCWarning(lcServerOperators).noquote() << "statement failed:" << q.lastError().text();
    return false;
}

// --- Stored permissions -------------------------------------------------------------

struct TRelayRow {
    // One OPERATOR_RELAYS row: the controller and its four relay flags in relay order.
    qint64 controller = 0;
    std::array<bool, 4> allow{};
};

struct TControllerRow {
    qint64 id = 0;
    QString description;
    std::array<QString, 4> relays;
};

// Every controller by ID with its relay descriptions; a failed query gives an empty list, so
// readInput then refuses any CONTROLLERS entry as unknown.
QList<TControllerRow> controllers(TServerDatabase& db)
{
    QList<TControllerRow> out;
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT ID, DESCRIPTION, RELAY_1_DESCRIPTION, RELAY_2_DESCRIPTION,"
                             " RELAY_3_DESCRIPTION, RELAY_4_DESCRIPTION FROM CONTROLLERS ORDER BY ID"));
    if (!exec(q))
        return out;
    while (q.next()) {
        TControllerRow r;
        r.id = q.value(0).toLongLong();
        r.description = q.value(1).toString();
        for (int i = 0; i < 4; ++i)
            r.relays[size_t(i)] = q.value(2 + i).toString();
        out << r;
    }
    return out;
}

// Controller ID to four flags for one operator; only a stored 1 counts as allowed. A controller
// with no row is absent, and QHash::value then yields a value-initialised array, all false.
QHash<qint64, std::array<bool, 4>> relayPermissions(TServerDatabase& db, qint64 op)
{
    QHash<qint64, std::array<bool, 4>> out;
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT ID_CONTROLLER, RELAY_1, RELAY_2, RELAY_3, RELAY_4 FROM OPERATOR_RELAYS"
                             " WHERE ID_OPERATOR=?"));
    q.addBindValue(op);
    if (!exec(q))
        return out;
    while (q.next())
        out.insert(q.value(0).toLongLong(), {q.value(1).toInt() == 1, q.value(2).toInt() == 1,
                                             q.value(3).toInt() == 1, q.value(4).toInt() == 1});
    return out;
}

// Kind and IDs of the users or departments one operator coordinates; by default users and none.
struct TCoordination {
    int kind = kCoordinateUsers;
    QSet<qint64> ids;
};

// Reads the kind and the IDs from their two tables separately; a missing kind row keeps users, and
// the IDs are not filtered by kind.
TCoordination coordination(TServerDatabase& db, qint64 op)
{
    TCoordination out;
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT KIND FROM OPERATOR_COORDINATION WHERE ID_OPERATOR=?"));
    q.addBindValue(op);
    if (exec(q) && q.next())
        out.kind = q.value(0).toInt() == kCoordinateDepartments ? kCoordinateDepartments : kCoordinateUsers;
    QSqlQuery i(db.db());
    i.prepare(QStringLiteral("SELECT ID_ITEM FROM OPERATOR_COORDINATED WHERE ID_OPERATOR=?"));
    i.addBindValue(op);
    if (exec(i))
        while (i.next())
            out.ids.insert(i.value(0).toLongLong());
    return out;
}

// One operator record as answered: never a password or its hash.
QByteArray operatorJson(TServerDatabase& db, const TOperatorRow& op, bool withControllers)
{
    // With controllers, every controller is listed, not only those with stored rows; operator 1
    // shows 1 for every relay whatever is stored, matching MayOpenRelay.
    return object([&](TJsonWriter& w) {
        w.field("ID", op.id).field("USERNAME", op.name).field("ACCESS_LEVEL", op.accessLevel);
        if (!withControllers)
            return;
        const auto stored = relayPermissions(db, op.id);
        w.key("CONTROLLERS").beginArray();
        for (const TControllerRow& ctrl : controllers(db)) {
            const std::array<bool, 4> allow = stored.value(ctrl.id);
            w.beginObject().field("ID", ctrl.id).field("DESCRIPTION", ctrl.description);
            for (int i = 0; i < 4; ++i)
                w.field(kRelayKeys[i], op.id == 1 || allow[size_t(i)] ? 1 : 0);
            w.field("RELAY_1_DESCRIPTION", ctrl.relays[0]).field("RELAY_2_DESCRIPTION", ctrl.relays[1]);
            w.field("RELAY_3_DESCRIPTION", ctrl.relays[2]).field("RELAY_4_DESCRIPTION", ctrl.relays[3]);
            w.endObject();
        }
        w.endArray();
    });
}

// Linear scan of all operators; exceptId lets an edit keep its own name, and 0 (no operator has it
// in Add and CheckExists) checks against all. "Admin" counts as taken when "admin" exists.
bool nameTaken(TServerDatabase& db, const QString& name, qint64 exceptId)
{
    // Names differing only in case would be told apart by nobody at sign-in.
    for (const TOperatorRow& op : db.operators())
        if (op.id != exceptId && op.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What an add or edit query asks for, checked.
struct TOperatorInput {
    QString name;
    QString password; // empty when editing: keep it
    QString access;
    QList<TRelayRow> relays;
    TCoordination coordination;
};

// Checks in this order: name, password, rights text, controllers, coordination; the first failure
// sets why and returns nullopt, and nothing is written. The name is trimmed before its length
// check ("  ab " is 2 characters and refused); the password is not trimmed.
std::optional<TOperatorInput> readInput(const Operators::TCall& c, bool adding, QString& why)
{
    TServerDatabase& db = dbOf(c);
    TOperatorInput in;
    in.name = c.qry["USERNAME"].text().trimmed();
    if (in.name.size() < kMinNameLength || in.name.size() > kMaxNameLength) {
        why = QStringLiteral("name of %1 characters").arg(in.name.size());
        return std::nullopt;
    }
    in.password = c.qry["PASSWORD"].text();
    if ((adding && in.password.isEmpty()) || in.password.size() > kMaxPasswordLength) {
        why = QStringLiteral("password empty or too long");
        return std::nullopt;
    }
    // One "1" or "0" per right; a shorter text grants nothing past its end.
    const QString access = c.qry["ACCESS_LEVEL"].text();
    // Compiled once; the empty text matches and then grants no right.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,35}$"));
    if (!digits.match(access).hasMatch()) {
        why = QStringLiteral("rights text not of digits");
        return std::nullopt;
    }
    // Any digit above '0' becomes '1': "1020" gives "1010" followed by 31 zeros.
    for (int i = 0; i < kRightsLength; ++i)
        in.access += QLatin1Char(i < access.size() && access.at(i) > QLatin1Char('0') ? '1' : '0');

    // Controller IDs are checked against the table, so a relay row can never name a controller
    // that is not there.
    QSet<qint64> known;
    for (const TControllerRow& ctrl : controllers(db))
        known.insert(ctrl.id);
    // CONTROLLERS may be absent; when present it must be an array.
    const JsonValue list = c.qry["CONTROLLERS"];
    if (list.exists() && !list.isArray()) {
        why = QStringLiteral("CONTROLLERS not a list");
        return std::nullopt;
    }
    QSet<qint64> seen;
    for (const JsonValue e : list) {
        TRelayRow r;
        r.controller = e["ID"].toInt64(0, 0);
        // Unlike coordinated items below, an unknown or repeated controller refuses the whole
        // request.
        if (!known.contains(r.controller) || seen.contains(r.controller)) {
            why = QStringLiteral("unknown or repeated controller %1").arg(r.controller);
            return std::nullopt;
        }
        seen.insert(r.controller);
        for (int i = 0; i < 4; ++i) {
            // The -1 fallbacks lie outside 0 and 1, so a flag toInt64 cannot read as 0 or 1 fails
            // the check below.
            const qint64 v = e[kRelayKeys[i]].toInt64(-1, -1);
            if (v != 0 && v != 1) {
                why = QStringLiteral("relay permission not 0 or 1");
                return std::nullopt;
            }
            r.allow[size_t(i)] = v == 1;
        }
        in.relays << r;
    }

    // Only 0 (users) and 1 (departments) are accepted.
    const qint64 kind = num(c, "COORDINATOR_TYPE");
    if (kind != kCoordinateUsers && kind != kCoordinateDepartments) {
        why = QStringLiteral("coordinator type %1").arg(kind);
        return std::nullopt;
    }
    in.coordination.kind = int(kind);
    // Users or departments that no longer exist are left out.
    QSqlQuery q(db.db());
    // One prepared query serves every item; finish() below releases each result before the
    // statement runs again.
    q.prepare(kind == kCoordinateUsers ? QStringLiteral("SELECT 1 FROM USERS WHERE ID=?")
                                       : QStringLiteral("SELECT 1 FROM DEPARTMENTS WHERE ID_DEPARTMENT=?"));
    // Unknown users or departments are dropped with an info line rather than refusing the request.
    for (const JsonValue e : c.qry["COORDINATOR"]) {
        const qint64 id = e["ID"].toInt64(-1, -1);
        q.addBindValue(id);
        if (exec(q) && q.next())
            in.coordination.ids.insert(id);
        else
            qCInfo(lcServerOperators) << "coordinated item" << id << "does not exist; left out";
        q.finish();
    }
    return in;
}

// Replaces all three kinds of side rows of an operator: deletes them, then inserts relay rows,
// exactly one coordination row and the coordinated IDs. Add and Edit both call it inside
// db.transaction and return its result from the lambda, so a failing step fails the whole
// transaction.
bool writeSets(TServerDatabase& db, qint64 op, const TOperatorInput& in)
{
    QSqlQuery q(db.db());
    for (const char* sql : {"DELETE FROM OPERATOR_RELAYS WHERE ID_OPERATOR=?",
                            "DELETE FROM OPERATOR_COORDINATED WHERE ID_OPERATOR=?",
                            "DELETE FROM OPERATOR_COORDINATION WHERE ID_OPERATOR=?"}) {
        q.prepare(QLatin1String(sql));
        q.addBindValue(op);
        if (!exec(q))
            return false;
    }
    q.prepare(QStringLiteral("INSERT INTO OPERATOR_RELAYS (ID_OPERATOR, ID_CONTROLLER, RELAY_1, RELAY_2, RELAY_3,"
                             " RELAY_4) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const TRelayRow& r : in.relays) {
        q.addBindValue(op);
        q.addBindValue(r.controller);
        // Bound in relay order 1 to 4, matching the column list.
        for (bool a : r.allow)
            q.addBindValue(a ? 1 : 0);
        if (!exec(q))
            return false;
    }
    q.prepare(QStringLiteral("INSERT INTO OPERATOR_COORDINATION (ID_OPERATOR, KIND) VALUES (?, ?)"));
    q.addBindValue(op);
    q.addBindValue(in.coordination.kind);
    if (!exec(q))
        return false;
    q.prepare(QStringLiteral("INSERT INTO OPERATOR_COORDINATED (ID_OPERATOR, ID_ITEM) VALUES (?, ?)"));
    for (qint64 id : in.coordination.ids) {
        q.addBindValue(op);
        q.addBindValue(id);
        if (!exec(q))
            return false;
    }
    return true;
}

// The live sessions of an operator follow a change at once; a deleted
// operator's sessions end, and so do the other sessions of an operator whose
// password changed.
void updateSessions(const Operators::TCall& c, qint64 op, const std::optional<TOperatorRow>& now,
                    bool passwordChanged)
{
    // For each signed-in session of this operator: if the operator was deleted, or the password
    // changed and it is not the requesting session, its stored row (by hash of the token) goes and
    // it signs out; otherwise it signs in again under the same token to pick up the new name and
    // rights. Someone changing their own password keeps this session and loses their others.
    for (TServerSession* s : c.server.sessions()) {
        if (!s->signedIn() || s->operatorId() != op)
            continue;
        if (!now || (passwordChanged && s != &c.session)) {
            dbOf(c).removeSession(Passwords::sessionKey(s->token()));
            s->signOut();
            continue;
        }
        s->signIn(s->token(), op, now->name, now->accessLevel);
    }
    // A deleted operator's stored sessions that have no live connection are removed as well.
    if (!now) {
        QSqlQuery q(dbOf(c).db());
        q.prepare(QStringLiteral("DELETE FROM SESSIONS WHERE OPERATOR_ID=?"));
        q.addBindValue(op);
        exec(q);
    }
}

} // namespace

namespace Operators {

// IF NOT EXISTS lets this run on every start against a database that already has the tables; it
// stops at the first failing statement, and error may be null.
bool CreateTables(TServerDatabase& db, QString* error)
{
    for (const char* sql : {
             "CREATE TABLE IF NOT EXISTS OPERATOR_RELAYS (ID_OPERATOR INTEGER NOT NULL,"
             " ID_CONTROLLER INTEGER NOT NULL, RELAY_1 INTEGER NOT NULL DEFAULT 0, RELAY_2 INTEGER NOT NULL DEFAULT 0,"
             " RELAY_3 INTEGER NOT NULL DEFAULT 0, RELAY_4 INTEGER NOT NULL DEFAULT 0,"
             " PRIMARY KEY (ID_OPERATOR, ID_CONTROLLER))",
             "CREATE TABLE IF NOT EXISTS OPERATOR_COORDINATION (ID_OPERATOR INTEGER PRIMARY KEY,"
             " KIND INTEGER NOT NULL DEFAULT 0)",
             "CREATE TABLE IF NOT EXISTS OPERATOR_COORDINATED (ID_OPERATOR INTEGER NOT NULL,"
             " ID_ITEM INTEGER NOT NULL, PRIMARY KEY (ID_OPERATOR, ID_ITEM))",
         }) {
        QSqlQuery q(db.db());
        if (!q.exec(QLatin1String(sql))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// ID_USER 0 lists every operator; any other ID gives that one record, or an empty answer if none
// matches.
void List(const TCall& c)
{
    const qint64 only = num(c, "ID_USER");
    QList<QByteArray> body;
    for (const TOperatorRow& op : dbOf(c).operators())
        if (only == 0 || op.id == only)
            body << operatorJson(dbOf(c), op, false);
    answer(c, body);
}

void Rights(const TCall& c)
{
    const qint64 id = num(c, "ID_USER");
    // Every name (the event-log filter lists them); one record with its relay
    // permissions: one's own, or any with the right to manage operators.
    if (id == 0) {
        List(c);
        return;
    }
    // Operator 5 may read record 5; reading record 7 needs rightManageOperators.
    if (id != c.session.operatorId() && !c.session.hasRight(rightManageOperators)) {
        refuse(c, QStringLiteral("may not read operator %1").arg(id));
        return;
    }
    const auto op = dbOf(c).operatorById(id);
    answer(c, op ? QList<QByteArray>{operatorJson(dbOf(c), *op, true)} : QList<QByteArray>{});
}

// Order of steps: throttle verdict, name and password check, then a fresh token replaces any
// session this connection carried, and the session is stored by its token's hash.
void SignIn(const TCall& c)
{
    const QString name = c.qry["USERNAME"].text();
    const QString address = addressOf(c.session.peer());
    TSignInThrottle& throttle = TSignInThrottle::of(c.server);
    // The same text for an unknown name and a wrong password, so the answer does not tell which it
    // was.
    const QByteArray refusal = AnswerFrame(c.req, {object([](TJsonWriter& w) {
                                               w.field("Error", "Invalid user name or password");
                                           })});
    // A refused sign-in ends the session the connection carried.
    const auto refused = [&](qint64 delayMs) {
        c.session.signOut();
        if (delayMs <= 0) {
            c.session.send(refusal);
            return;
        }
        // Held back on a timer: other clients are served meanwhile; the answer
        // is dropped with the connection.
        QPointer<TServerSession> s(&c.session);
        // The timer is parented on the session and the QPointer is checked, so if the session goes
        // before the delay ends nothing is sent.
        QTimer::singleShot(int(delayMs), &c.session, [s, refusal] {
            if (s)
                s->send(refusal);
        });
    };

    // The verdict comes before the password is checked. Locked refuses without counting; Early
    // counts a failure without checking, so retrying during a delay lengthens it.
    const TSignInThrottle::Verdict verdict = throttle.admit(name, address, c.server.now());
    // Refusals of a locked or hurried attempt are logged only in verbose mode
    // (a flood must not flood the log); the start of a lock is always logged.
    const auto failed = [&] {
        // Both the name and the address are charged. failed() only runs when the verdict was not
        // Locked, so Locked right after it means this failure started the lock.
        const qint64 delay = throttle.failed(name, address, c.server.now());
        if (throttle.admit(name, address, c.server.now()) == TSignInThrottle::Verdict::Locked)
            qCWarning(lcServerOperators).noquote() << "sign-in for" << name << "from" << address
                                                   << "locked after repeated failures";
        return delay;
    };
    if (verdict == TSignInThrottle::Verdict::Locked) {
        qCDebug(lcServerOperators).noquote() << "sign-in for" << name << "from" << address << "refused: locked";
        refused(0);
        return;
    }
    if (verdict == TSignInThrottle::Verdict::Early) {
        failed();
        qCDebug(lcServerOperators).noquote() << "sign-in for" << name << "from" << address
                                             << "refused unchecked: too soon after a failure";
        refused(0);
        return;
    }
    // An unknown name and a wrong password are counted and answered alike.
    const auto op = dbOf(c).operatorByName(name);
    if (!op || !Passwords::verify(op->passwordHash, c.qry["PASSWORD"].text())) {
        const qint64 delay = failed();
        qCInfo(lcServerOperators).noquote() << "sign-in refused for" << name << "from" << c.session.peer();
        refused(delay);
        return;
    }
    // Clears only the name's entry; the address keeps its count.
    throttle.succeeded(name);
    // A new sign-in on this connection ends the session it carried.
    if (c.session.signedIn())
        dbOf(c).removeSession(Passwords::sessionKey(c.session.token()));
    const QString token = Passwords::newToken();
    c.session.signIn(token, op->id, op->name, op->accessLevel);
    c.session.touch(c.server.now());
    // Kept by the hash of its token, so that it survives a restart of the server.
    dbOf(c).storeSession(Passwords::sessionKey(token), op->id, c.server.now());
    c.session.setStoredActivity(c.server.now());
    qCInfo(lcServerOperators).noquote() << op->name << "signed in from" << c.session.peer();
    // The client gets the token and the session's number as LOG_ID.
    answer(c, {object([&](TJsonWriter& w) { w.field("SESSION", token).field("LOG_ID", c.session.number()); })});
}

// Trimmed and compared case-insensitively as Add does, so "Admin " answers 2 when "admin" exists.
void CheckExists(const TCall& c)
{
    const QString name = c.qry["USERNAME"].text().trimmed();
    // 2: taken, 1: free.
    const int result = nameTaken(dbOf(c), name, 0) ? 2 : 1;
    answer(c, {object([&](TJsonWriter& w) { w.field("RESULT", result); })});
}

// Checks input, name and hash before opening the transaction; addOperator must give an ID above 0
// before writeSets runs.
void Add(const TCall& c)
{
    QString why;
    const auto in = readInput(c, true, why);
    if (!in) {
        refuse(c, why);
        return;
    }
    if (nameTaken(dbOf(c), in->name, 0)) {
        refuse(c, QStringLiteral("name %1 taken").arg(in->name));
        return;
    }
    const QByteArray hash = Passwords::hash(in->password);
    if (hash.isEmpty()) {
        refuse(c, QStringLiteral("password could not be hashed"));
        return;
    }
    qint64 id = 0;
    const bool ok = dbOf(c).transaction([&] {
        id = dbOf(c).addOperator(in->name, hash, in->access);
        return id > 0 && writeSets(dbOf(c), id, *in);
    });
    if (!ok) {
        refuse(c, QStringLiteral("not stored"));
        return;
    }
    qCInfo(lcServerOperators).noquote() << c.session.operatorName() << "added operator" << id << in->name
                                        << "audit code" << num(c, "LOG_FUNC");
    answer(c, {object([&](TJsonWriter& w) { w.field("ID", id); })});
}

void Edit(const TCall& c)
{
    TServerDatabase& db = dbOf(c);
    // ID_ADMIN names the operator being edited, not the one editing.
    const qint64 id = num(c, "ID_ADMIN");
    const auto old = db.operatorById(id);
    // Only the presence of PASSWORD_ONLY selects this mode; its value is never read.
    const bool passwordOnly = c.qry["PASSWORD_ONLY"].exists();
    const bool own = id == c.session.operatorId();
    // One's own password needs no right; anything else the right to manage operators.
    if (!(passwordOnly && own) && !c.session.hasRight(rightManageOperators)) {
        refuse(c, QStringLiteral("lacks right %1").arg(int(rightManageOperators)));
        return;
    }
    if (!old) {
        refuse(c, QStringLiteral("no operator %1").arg(id));
        return;
    }
    if (passwordOnly) {
        const QString password = c.qry["PASSWORD"].text();
        // An empty or too long password leaves the hash empty and is refused just like a failed
        // hash.
        const QByteArray hash = password.isEmpty() || password.size() > kMaxPasswordLength
                                    ? QByteArray()
                                    : Passwords::hash(password);
        if (hash.isEmpty() || !db.setOperatorHash(id, hash)) {
            refuse(c, QStringLiteral("password not set"));
            return;
        }
        // The row is read again and passwordChanged is true, so the operator's other sessions end
        // and the requester's stays.
        updateSessions(c, id, db.operatorById(id), true);
        qCInfo(lcServerOperators).noquote() << c.session.operatorName() << "changed the password of operator" << id;
        answer(c, {object([&](TJsonWriter& w) { w.field("ID", id); })});
        return;
    }
    QString why;
    const auto in = readInput(c, false, why);
    if (!in) {
        refuse(c, why);
        return;
    }
    if (nameTaken(db, in->name, id)) {
        refuse(c, QStringLiteral("name %1 taken").arg(in->name));
        return;
    }
    // An empty password keeps the stored hash.
    const QByteArray hash = in->password.isEmpty() ? QByteArray() : Passwords::hash(in->password);
    if (!in->password.isEmpty() && hash.isEmpty()) {
        refuse(c, QStringLiteral("password could not be hashed"));
        return;
    }
    const bool ok = db.transaction([&] {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("UPDATE OPERATORS SET USERNAME=?, ACCESS_LEVEL=? WHERE ID=?"));
        q.addBindValue(in->name);
        q.addBindValue(in->access);
        q.addBindValue(id);
        // Short-circuits in order: the row update, the new hash only if there is one, then the
        // side rows.
        return exec(q) && (hash.isEmpty() || db.setOperatorHash(id, hash)) && writeSets(db, id, *in);
    });
    if (!ok) {
        refuse(c, QStringLiteral("not stored"));
        return;
    }
    // Fresh name and rights reach live sessions; only a new password ends the operator's other
    // sessions.
    updateSessions(c, id, db.operatorById(id), !hash.isEmpty());
    qCInfo(lcServerOperators).noquote() << c.session.operatorName() << "edited operator" << id << in->name
                                        << (hash.isEmpty() ? "" : "with a new password") << "audit code"
                                        << num(c, "LOG_FUNC");
    answer(c, {object([&](TJsonWriter& w) { w.field("ID", id); })});
}

void Delete(const TCall& c)
{
    TServerDatabase& db = dbOf(c);
    const qint64 id = num(c, "ID_EDIT");
    // Operator 1 and the requester's own record are refused before any lookup.
    if (id == 1 || id == c.session.operatorId()) {
        refuse(c, QStringLiteral("operator %1 cannot be deleted by this operator").arg(id));
        return;
    }
    // A missing operator fails before a transaction starts; the side rows go first, then the
    // operator row, and stored sessions are cleared afterwards by updateSessions.
    const bool ok = db.operatorById(id) && db.transaction([&] {
        QSqlQuery q(db.db());
        for (const char* sql : {"DELETE FROM OPERATOR_RELAYS WHERE ID_OPERATOR=?",
                                "DELETE FROM OPERATOR_COORDINATED WHERE ID_OPERATOR=?",
                                "DELETE FROM OPERATOR_COORDINATION WHERE ID_OPERATOR=?",
                                "DELETE FROM OPERATORS WHERE ID=?"}) {
            q.prepare(QLatin1String(sql));
            q.addBindValue(id);
            if (!exec(q))
                return false;
        }
        return true;
    });
    if (!ok) {
        refuse(c, QStringLiteral("no operator %1 deleted").arg(id));
        return;
    }
    updateSessions(c, id, std::nullopt, false);
    qCInfo(lcServerOperators).noquote() << c.session.operatorName() << "deleted operator" << id << "audit code"
                                        << num(c, "LOG_FUNC");
    answer(c, {});
}

// Lists every user or every department, by the operator's coordination kind, with ISCOORD 1 for
// those it coordinates.
void InCharge(const TCall& c)
{
    TServerDatabase& db = dbOf(c);
    const qint64 id = num(c, "ID_USER");
    // ID 0: an operator being added coordinates nothing yet.
    const TCoordination set = id > 0 ? coordination(db, id) : TCoordination{};
    QList<QByteArray> body;
    QSqlQuery q(db.db());
    if (set.kind == kCoordinateDepartments) {
        q.prepare(QStringLiteral("SELECT ID_DEPARTMENT, DEPT_NAME FROM DEPARTMENTS ORDER BY DEPT_NAME, ID_DEPARTMENT"));
        if (exec(q))
            while (q.next())
                body << object([&](TJsonWriter& w) {
                    const qint64 item = q.value(0).toLongLong();
                    w.field("ID", item).field("DEPARTMENT", q.value(1).toString());
                    w.field("ISCOORD", set.ids.contains(item) ? 1 : 0);
                });
    } else {
        q.prepare(QStringLiteral("SELECT ID, FIRST_NAME, SUR_NAME, LAST_NAME, MANDATORY_INFO FROM USERS ORDER BY ID"));
        if (exec(q))
            while (q.next())
                body << object([&](TJsonWriter& w) {
                    const qint64 item = q.value(0).toLongLong();
                    w.field("ID", item).field("FIRST_NAME", q.value(1).toString());
                    w.field("SUR_NAME", q.value(2).toString()).field("LAST_NAME", q.value(3).toString());
                    w.field("MANDATORY_INFO", q.value(4).toString());
                    w.field("ISCOORD", set.ids.contains(item) ? 1 : 0);
                });
    }
    answer(c, body);
}

// Relay must be 1 to 4 and the rights text must grant remote opening, checked even for operator 1;
// others then need a stored 1, and a controller with no row gives false.
bool MayOpenRelay(TServerDatabase& db, qint64 operatorId, const QString& accessLevel, qint64 controller, int relay)
{
    if (relay < 1 || relay > 4 || !AccessGrants(accessLevel, operatorId, rightRemoteOpening))
        return false;
    if (operatorId == 1)
        return true;
    return relayPermissions(db, operatorId).value(controller)[size_t(relay - 1)];
}

} // namespace Operators

// --- Throttling of failed sign-ins ----------------------------------------------------------

TSignInThrottle& TSignInThrottle::of(TStandInServer& server)
{
    // Created on first use as a direct child of the server and found again by findChild
    // afterwards, so every session shares one throttle, freed with the server.
    if (auto* t = server.findChild<TSignInThrottle*>(QString(), Qt::FindDirectChildrenOnly))
        return *t;
    return *new TSignInThrottle(&server);
}

// A lock outranks a pending delay; no entry means the attempt is checked.
TSignInThrottle::Verdict TSignInThrottle::judge(const TEntry* e, qint64 now)
{
    if (!e)
        return Verdict::Check;
    if (e->lockedUntil > now)
        return Verdict::Locked;
    if (e->nextAllowed > now)
        return Verdict::Early;
    return Verdict::Check;
}

// The key is the trimmed, lowercased name cut to 64 characters, so "Admin" and " admin " share one
// count. Name and address are judged separately and the stricter verdict wins: Locked, then Early,
// then Check.
TSignInThrottle::Verdict TSignInThrottle::admit(const QString& name, const QString& address, qint64 now)
{
    prune(now);
    const QString key = name.trimmed().toLower().left(64);
    const auto n = m_names.find(key);
    const auto a = m_addresses.find(address);
    const Verdict vn = judge(n == m_names.end() ? nullptr : &n.value(), now);
    const Verdict va = judge(a == m_addresses.end() ? nullptr : &a.value(), now);
    if (vn == Verdict::Locked || va == Verdict::Locked)
        return Verdict::Locked;
    if (vn == Verdict::Early || va == Verdict::Early)
        return Verdict::Early;
    return Verdict::Check;
}

// A count idle longer than forgetMs starts again first. Failures up to freeFailures cost nothing;
// the next one waits firstDelayMs, the one after twice that, doubling up to maxDelayMs, with the
// shift capped at 16. Reaching lockAfter sets the lock and returns 0, since the lock itself
// refuses.
qint64 TSignInThrottle::record(TEntry& e, const TLimits& l, qint64 now)
{
    if (e.failures > 0 && now - e.lastFailure > l.forgetMs)
        e = TEntry{};
    ++e.failures;
    e.lastFailure = now;
    if (e.failures >= l.lockAfter) {
        e.lockedUntil = now + l.lockMs;
        e.failures = 0; // after the lock it starts afresh
        return 0;
    }
    if (e.failures <= l.freeFailures)
        return 0;
    const int steps = qMin(e.failures - l.freeFailures - 1, 16);
    const qint64 delay = qMin(l.firstDelayMs << steps, l.maxDelayMs);
    e.nextAllowed = now + delay;
    return delay;
}

// Both entries are charged, and the longer of the two delays is the one the caller waits.
qint64 TSignInThrottle::failed(const QString& name, const QString& address, qint64 now)
{
    const QString key = name.trimmed().toLower().left(64);
    const qint64 dn = record(m_names[key], kNameLimits, now);
    const qint64 da = record(m_addresses[address], kAddressLimits, now);
    return qMax(dn, da);
}

void TSignInThrottle::succeeded(const QString& name)
{
    m_names.remove(name.trimmed().toLower().left(64));
}

// Runs only when names and addresses together reach 20000 entries. The first pass drops entries
// neither locked nor failed within forgetMs; if still full, every entry without a running lock
// goes.
void TSignInThrottle::prune(qint64 now)
{
    // Bounded: a flood of made-up names cannot grow it without end.
    constexpr qsizetype kMaxKeys = 20000;
    if (m_names.size() + m_addresses.size() < kMaxKeys)
        return;
    for (auto* h : {&m_names, &m_addresses}) {
        const TLimits& l = h == &m_names ? kNameLimits : kAddressLimits;
        for (auto it = h->begin(); it != h->end();)
            if (it->lockedUntil <= now && now - it->lastFailure > l.forgetMs)
                it = h->erase(it);
            else
                ++it;
    }
    // Still full of fresh entries: keep the locks, forget plain failures.
    if (m_names.size() + m_addresses.size() >= kMaxKeys)
        for (auto* h : {&m_names, &m_addresses})
            for (auto it = h->begin(); it != h->end();)
                it = it->lockedUntil > now ? std::next(it) : h->erase(it);
}
