// The department tree, the card holders' departments and job positions, the
// shifts allowed per department and the departments' access templates.
#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

// Keeps the department data of the server database. The whole department tree is replaced in one
// go from a JSON array. Card holders are moved into and out of departments and job positions, and
// two side tables link departments to their allowed shifts and to one access template each. Every
// method that touches the side tables first calls departmentTables(), which creates them on first
// use, so they need no setup step. Rewriting the tree sets the department of holders whose
// department vanished to 0, drops side-table rows of vanished departments and reports those
// holders to the caller.
Q_DECLARE_LOGGING_CATEGORY(lcServerDb)

namespace {
// saveDepartmentTree refuses an array with more entries than this before it checks any node.
constexpr int kMaxDepartments = 10000;
// The longest department name accepted, counted in UTF-16 code units after trimming.
constexpr int kMaxNameLength = 200;
} // namespace

// Creates the two link tables and caches success in m_departmentTables, so later calls return at
// once. If the first statement fails, the second is not run and the flag stays false, so the next
// call tries both again. Callers treat false as unavailable and return an empty or failing result.
bool TServerDatabase::departmentTables()
{
    if (m_departmentTables)
        return true;
    m_departmentTables =
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DEPARTMENT_SCHEDULES (ID_DEPARTMENT INTEGER NOT NULL,"
                            " ID_SCHEDULE INTEGER NOT NULL, PRIMARY KEY (ID_DEPARTMENT, ID_SCHEDULE))")) &&
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DEPARTMENT_TEMPLATES (ID_DEPARTMENT INTEGER PRIMARY KEY,"
                            " ID_TEMPLATE INTEGER NOT NULL)"));
    return m_departmentTables;
}

// Replaces the whole DEPARTMENTS table with the nodes in treeText, a JSON array of objects in
// parent-first order. If the text or any node is invalid, or the write fails, it writes nothing,
// returns false and puts the reason in why when given. On success it appends to moved the card
// holders whose department vanished.
bool TServerDatabase::saveDepartmentTree(const QString& treeText, QList<qint64>* moved, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // An unparsable text, a root that is not an array and an empty array are all rejected, because
    // a tree needs at least its top node.
    const JsonDocument doc = JsonDocument::parse(treeText.toUtf8());
    if (!doc.ok() || !doc.root().isArray() || doc.root().isEmpty())
        return fail(QStringLiteral("not a department tree"));
    if (doc.root().size() > kMaxDepartments)
        return fail(QStringLiteral("too many departments"));
    struct Node {
        qint64 id, parent;
        QString name;
        bool hasCost;
        qint64 cost;
        QString type;
    };
    QList<Node> nodes;
    QSet<qint64> seen;
    for (const JsonValue e : doc.root()) {
        if (!e.isObject() || !e["NAME"].isString() || !e["ID_DEPARTMENT"].isNumber() || !e["PARENT_ID"].isNumber())
            return fail(QStringLiteral("a node lacks NAME, ID_DEPARTMENT or PARENT_ID"));
        // COST_CENTER and TYPE are optional. hasCost records whether the node carries COST_CENTER,
        // which decides below whether the stored cost center and type are overwritten or kept.
        Node n{e["ID_DEPARTMENT"].toInt64(-1, -1), e["PARENT_ID"].toInt64(-2, -2), e["NAME"].text().trimmed(),
               e["COST_CENTER"].exists(), e["COST_CENTER"].toInt64(0, 0), e["TYPE"].text()};
        // IDs must be non-negative and unique across the array. A name made only of spaces trims
        // to empty and is refused.
        if (n.id < 0 || n.name.isEmpty() || n.name.size() > kMaxNameLength || seen.contains(n.id))
            return fail(QStringLiteral("department %1: bad ID or name").arg(n.id));
        // The first node is the top; every other hangs under a node before it.
        if (nodes.isEmpty() ? n.parent != -1 : !seen.contains(n.parent))
            return fail(QStringLiteral("department %1: parent %2 is not before it").arg(n.id).arg(n.parent));
        // Example: nodes with (ID, parent) pairs (0,-1), (5,0), (3,5) pass, but listing 3 before 5
        // fails because 5 is not yet in seen. Because a parent must be an earlier node, the
        // accepted tree has no cycles.
        seen.insert(n.id);
        nodes << n;
    }
    // Reads the stored cost center and type before the table is cleared, so nodes sent without
    // COST_CENTER keep them. If this read fails, the hash stays empty and such nodes get 0 and an
    // empty type.
    QHash<qint64, std::pair<qint64, QString>> kept;
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SELECT ID_DEPARTMENT, COST_CENTER, TYPE FROM DEPARTMENTS"));
        while (q.next())
            kept.insert(q.value(0).toLongLong(), {q.value(1).toLongLong(), q.value(2).toString()});
    }
    QList<qint64> users;
    // The delete, the inserts and the clean-up form one transaction. If the lambda returns false,
    // the method reports failure and leaves moved untouched.
    const bool done = transaction([&] {
        QSqlQuery q(m_db);
        // The table is emptied and refilled rather than compared, so this step removes every
        // department that is missing from the tree.
        if (!q.exec(QStringLiteral("DELETE FROM DEPARTMENTS")))
            return false;
        q.prepare(QStringLiteral("INSERT INTO DEPARTMENTS (ID_DEPARTMENT, DEPT_NAME, PARENT_ID, COST_CENTER, TYPE)"
                                 " VALUES (?,?,?,?,?)"));
        for (const Node& n : nodes) {
            const auto old = kept.value(n.id, {0, QString()});
            q.addBindValue(n.id);
            q.addBindValue(n.name);
            q.addBindValue(n.parent);
            // Example: a stored node with cost 110 and type "адм" that is sent without COST_CENTER
            // keeps 110 and "адм". Sent with COST_CENTER 0 and no TYPE, it gets 0 and an empty
            // type, because TYPE is taken from the node whenever COST_CENTER is present.
            q.addBindValue(n.hasCost ? n.cost : old.first);
            q.addBindValue(n.hasCost ? n.type : old.second);
            if (!q.exec())
                return false;
        }
        QSqlQuery u(m_db);
        // Only holders with a nonzero department that is gone are reported. The query runs before
        // the UPDATE below, which would otherwise hide them.
        if (!u.exec(QStringLiteral("SELECT ID FROM USERS WHERE ID_DEPARTMENT<>0 AND ID_DEPARTMENT NOT IN"
                                   " (SELECT ID_DEPARTMENT FROM DEPARTMENTS)")))
            return false;
        while (u.next())
            users << u.value(0).toLongLong();
        // The lost department becomes 0, the same value moveUserDepartment writes when it takes a
        // holder out.
        if (!u.exec(QStringLiteral("UPDATE USERS SET ID_DEPARTMENT=0 WHERE ID_DEPARTMENT NOT IN"
                                   " (SELECT ID_DEPARTMENT FROM DEPARTMENTS)")))
            return false;
        // Drops the shift and template links of departments that no longer exist. Failures of
        // these two deletes are ignored, and if the tables cannot be created the tree is still
        // written.
        if (departmentTables()) {
            u.exec(QStringLiteral("DELETE FROM DEPARTMENT_SCHEDULES WHERE ID_DEPARTMENT NOT IN"
                                  " (SELECT ID_DEPARTMENT FROM DEPARTMENTS)"));
            u.exec(QStringLiteral("DELETE FROM DEPARTMENT_TEMPLATES WHERE ID_DEPARTMENT NOT IN"
                                  " (SELECT ID_DEPARTMENT FROM DEPARTMENTS)"));
        }
        return true;
    });
    if (!done) {
        qCWarning(lcServerDb) << "department tree not written:" << m_db.lastError().text();
        return fail(QStringLiteral("not written"));
    }
    // Appended rather than assigned, so a caller can gather moves across several calls.
    if (moved)
        *moved << users;
    return true;
}

// True only if the query ran and found a row. A query error reads as not existing.
bool TServerDatabase::departmentExists(qint64 id)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM DEPARTMENTS WHERE ID_DEPARTMENT=?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// With add set, puts the user into department, which must exist. Without it, sets 0 only if the
// user is in that department now. Returns false when the department is missing, the query fails or
// no user row matched, for example an unknown user ID or, when removing, a user in another
// department.
bool TServerDatabase::moveUserDepartment(qint64 user, qint64 department, bool add)
{
    if (add && !departmentExists(department))
        return false;
    QSqlQuery q(m_db);
    if (add) {
        q.prepare(QStringLiteral("UPDATE USERS SET ID_DEPARTMENT=? WHERE ID=?"));
        q.addBindValue(department);
        q.addBindValue(user);
    } else {
        q.prepare(QStringLiteral("UPDATE USERS SET ID_DEPARTMENT=0 WHERE ID=? AND ID_DEPARTMENT=?"));
        q.addBindValue(user);
        q.addBindValue(department);
    }
    return q.exec() && q.numRowsAffected() > 0;
}

// Position 0 clears the job position and needs no JOB_POSITIONS row. Any other value must exist
// there. Also returns false when no user has the given ID.
bool TServerDatabase::setUserJobPosition(qint64 user, qint64 position)
{
    if (position != 0) {
        QSqlQuery p(m_db);
        p.prepare(QStringLiteral("SELECT 1 FROM JOB_POSITIONS WHERE ID_JOB_POSITION=?"));
        p.addBindValue(position);
        if (!p.exec() || !p.next())
            return false;
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE USERS SET ID_JOB_POSITION=? WHERE ID=?"));
    q.addBindValue(position);
    q.addBindValue(user);
    return q.exec() && q.numRowsAffected() > 0;
}

// Returns each department–shift link as its own small JSON object, ordered by department and then
// by shift. The list is empty when the table cannot be created or the query fails.
QList<QByteArray> TServerDatabase::departmentScheduleList()
{
    QList<QByteArray> out;
    if (!departmentTables())
        return out;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID_DEPARTMENT, ID_SCHEDULE FROM DEPARTMENT_SCHEDULES"
                          " ORDER BY ID_DEPARTMENT, ID_SCHEDULE"));
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID_DEPARTMENT", q.value(0).toLongLong())
            .field("ID_SCHEDULE", q.value(1).toLongLong())
            .endObject();
        out << w.take();
    }
    return out;
}

// Adds or removes one allowed shift of a department. The department must exist in both cases, and
// an added shift must exist in SCHEDULES. Adding a link that is already there succeeds without a
// duplicate, through INSERT OR IGNORE on the composite key. Removing an absent link also returns
// true, since only the statement's success is checked.
bool TServerDatabase::moveDepartmentSchedule(qint64 department, qint64 schedule, bool add)
{
    if (!departmentTables() || !departmentExists(department))
        return false;
    QSqlQuery q(m_db);
    if (add) {
        q.prepare(QStringLiteral("SELECT 1 FROM SCHEDULES WHERE ID=?"));
        q.addBindValue(schedule);
        if (!q.exec() || !q.next())
            return false;
        // The query object is prepared again after the SELECT. Both statements bind department
        // first and then schedule, so the shared binding below fits either one.
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO DEPARTMENT_SCHEDULES (ID_DEPARTMENT, ID_SCHEDULE) VALUES (?,?)"));
    } else {
        q.prepare(QStringLiteral("DELETE FROM DEPARTMENT_SCHEDULES WHERE ID_DEPARTMENT=? AND ID_SCHEDULE=?"));
    }
    q.addBindValue(department);
    q.addBindValue(schedule);
    return q.exec();
}

// Gives every listed department the same access template. All IDs are checked before anything is
// written, so one unknown department leaves every department unchanged. ID_DEPARTMENT is the
// table's key, so a department holds one template and INSERT OR REPLACE overwrites an earlier
// choice.
bool TServerDatabase::setDepartmentTemplate(const QList<qint64>& departments, qint64 templateId)
{
    if (!departmentTables())
        return false;
    for (qint64 d : departments)
        if (!departmentExists(d))
            return false;
    return transaction([&] {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO DEPARTMENT_TEMPLATES (ID_DEPARTMENT, ID_TEMPLATE) VALUES (?,?)"));
        for (qint64 d : departments) {
            q.addBindValue(d);
            q.addBindValue(templateId);
            if (!q.exec())
                return false;
        }
        return true;
    });
}

// Returns 0 when the department has no template, the table is unavailable or the query fails.
qint64 TServerDatabase::departmentTemplate(qint64 department)
{
    if (!departmentTables())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT ID_TEMPLATE FROM DEPARTMENT_TEMPLATES WHERE ID_DEPARTMENT=?"));
    q.addBindValue(department);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// Appends a position with the largest ID plus one (1 in an empty table) at the largest ORDER_ID
// plus one (0 in an empty table). For example, IDs 1–10 with orders 0–9 give ID 11 at order 10.
// Returns 0 on any failure.
qint64 TServerDatabase::addJobPosition(const QString& name)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(ID_JOB_POSITION),0)+1, COALESCE(MAX(ORDER_ID),-1)+1"
                               " FROM JOB_POSITIONS")) ||
        !q.next())
        return 0;
    const qint64 id = q.value(0).toLongLong(), order = q.value(1).toLongLong();
    q.prepare(QStringLiteral("INSERT INTO JOB_POSITIONS (ID_JOB_POSITION, DESCRIPTION, ORDER_ID) VALUES (?,?,?)"));
    q.addBindValue(id);
    q.addBindValue(name);
    q.addBindValue(order);
    return q.exec() ? id : 0;
}

bool TServerDatabase::renameJobPosition(qint64 id, const QString& name)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE JOB_POSITIONS SET DESCRIPTION=? WHERE ID_JOB_POSITION=?"));
    q.addBindValue(name);
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() > 0;
}

// Moves position id to index order in the list and rewrites every ORDER_ID as 0, 1, 2… in one
// transaction. Before the move, positions with equal stored order are sorted by ID.
bool TServerDatabase::moveJobPosition(qint64 id, qint64 order)
{
    QList<qint64> ids;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID_JOB_POSITION FROM JOB_POSITIONS ORDER BY ORDER_ID, ID_JOB_POSITION"));
    while (q.next())
        ids << q.value(0).toLongLong();
    // An unknown id or a negative order fails before anything is written.
    if (!ids.removeOne(id) || order < 0)
        return false;
    // An order past the end puts the position last. Example: moving D to 1 in [A, B, C, D] gives
    // [A, D, B, C] with orders 0–3, and moving A to 99 gives [B, C, D, A].
    ids.insert(qMin<qsizetype>(order, ids.size()), id);
    return transaction([&] {
        QSqlQuery u(m_db);
        u.prepare(QStringLiteral("UPDATE JOB_POSITIONS SET ORDER_ID=? WHERE ID_JOB_POSITION=?"));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            u.addBindValue(qint64(i));
            u.addBindValue(ids[i]);
            if (!u.exec())
                return false;
        }
        return true;
    });
}

// Deletes a job position and sets it to 0 for every holder who had it. Those holders are appended
// to moved only on success.
bool TServerDatabase::deleteJobPosition(qint64 id, QList<qint64>* moved)
{
    QList<qint64> users;
    const bool done = transaction([&] {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM JOB_POSITIONS WHERE ID_JOB_POSITION=?"));
        q.addBindValue(id);
        // If no row was deleted, the transaction fails, so an unknown ID reports nothing.
        if (!q.exec() || q.numRowsAffected() == 0)
            return false;
        // The holders are read before the UPDATE, because the UPDATE removes the value used to
        // find them.
        q.prepare(QStringLiteral("SELECT ID FROM USERS WHERE ID_JOB_POSITION=?"));
        q.addBindValue(id);
        if (!q.exec())
            return false;
        while (q.next())
            users << q.value(0).toLongLong();
        q.prepare(QStringLiteral("UPDATE USERS SET ID_JOB_POSITION=0 WHERE ID_JOB_POSITION=?"));
        q.addBindValue(id);
        return q.exec();
    });
    if (done && moved)
        *moved << users;
    return done;
}
