#include "Handlers.h"
#include "wire/Uids.h"

#include "wire/Protocol.h"

#include "Database.h"
#include "Passwords.h"
#include "Server.h"
#include "ServerWire.h"
#include "Session.h"
#include "Simulator.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QLoggingCategory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcServerRequests, "quorvel.server.requests")

// What a handler works with, and how it answers.
struct TRequestContext {
    TStandInServer& server;
    TServerSession& session;
    const TWireRequest& req;
    JsonValue qry;

    TServerDatabase& db() { return server.database(); }
    qint64 num(const char* key) const { return qry[key].toInt64(0, 0); }
    QString text(const char* key) const { return qry[key].text(); }
    void answer(const QList<QByteArray>& body, std::optional<qint64> count = std::nullopt)
    {
        session.send(AnswerFrame(req, body, count));
    }
    void ack() { session.send(AckFrame(req)); }
    void error(int code) { session.send(ErrorFrame(req.uid, req.hndl, code)); }
};

namespace {


QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// --- Sign-in and operators ------------------------------------------------------

void operatorList(TRequestContext& c)
{
    const qint64 only = c.num("ID_USER");
    QList<QByteArray> body;
    const auto controllers = c.db().controllerBriefs();
    for (const TOperatorRow& op : c.db().operators()) {
        if (only != 0 && op.id != only)
            continue;
        body << object([&](TJsonWriter& w) {
            w.field("ID", op.id).field("USERNAME", op.name).field("ACCESS_LEVEL", op.accessLevel);
            if (only == 0)
                return;
            // The operator's remote-opening permissions: every relay with right 20.
            const bool open = AccessGrants(op.accessLevel, op.id, rightRemoteOpening);
            w.key("CONTROLLERS").beginArray();
            for (const auto& ctrl : controllers) {
                w.beginObject().field("ID", ctrl.id);
                for (const char* k : {"ALLOW_OPEN_RELAY_1", "ALLOW_OPEN_RELAY_2",
                                      "ALLOW_OPEN_RELAY_3", "ALLOW_OPEN_RELAY_4"})
                    w.field(k, open ? 1 : 0);
                w.endObject();
            }
            w.endArray();
        });
    }
    c.answer(body);
}

void signIn(TRequestContext& c)
{
    const QString name = c.text("USERNAME");
    const auto op = c.db().operatorByName(name);
    if (!op || !Passwords::verify(op->passwordHash, c.text("PASSWORD"))) {
        c.session.signOut();
        qCInfo(lcServerRequests).noquote() << "sign-in refused for" << name << "from"
                                     << c.session.peer();
        c.answer({object([](TJsonWriter& w) {
            w.field("Error", "Invalid user name or password");
        })});
        return;
    }
    // A new sign-in on this connection ends the session it carried.
    if (c.session.signedIn())
        c.db().removeSession(Passwords::sessionKey(c.session.token()));
    const QString token = Passwords::newToken();
    c.session.signIn(token, op->id, op->name, op->accessLevel);
    c.session.touch(c.server.now());
    // Kept by the hash of its token, so that it survives a restart of the server.
    c.db().storeSession(Passwords::sessionKey(token), op->id, c.server.now());
    c.session.setStoredActivity(c.server.now());
    qCInfo(lcServerRequests).noquote() << op->name << "signed in from" << c.session.peer();
    c.answer({object([&](TJsonWriter& w) {
        w.field("SESSION", token).field("LOG_ID", c.session.number());
    })});
}

// --- Start-up requests of the main window ---------------------------------------

void logStatus(TRequestContext& c)
{
    c.answer({object([](TJsonWriter& w) { w.field("STATUS", 1); })});
}

void customClient(TRequestContext& c)
{
    c.answer({object([&](TJsonWriter& w) { w.field("CLIENT_ID", c.server.config().clientVariant); })});
}

void checkForUpdate(TRequestContext& c)
{
    // No newer version is offered.
    c.answer({object([](TJsonWriter& w) { w.field("VERSION", ""); })});
}

void scheduleList(TRequestContext& c)
{
    c.answer(c.db().scheduleList());
}

void departmentStream(TRequestContext& c)
{
    const QByteArray stream = c.db().departmentStream();
    c.answer({object([&](TJsonWriter& w) {
        w.field("DEPARTMENTS", QString::fromUtf8(stream));
    })});
}

void jobPositionList(TRequestContext& c)
{
    c.answer(c.db().jobPositionList());
}

void workstations(TRequestContext& c)
{
    if (c.num("CMD") != 0 || !c.req.uid.startsWith(QLatin1String(Uid::workstation_list))) {
        c.error(kErrorInvalidOperation);
        return;
    }
    QList<QByteArray> body{object([](TJsonWriter& w) { w.field("CMD", 0); })};
    body << c.db().workstationList();
    c.answer(body, body.size() - 1);
}

void workstationUsers(TRequestContext& c)
{
    if (c.num("CMD") != 0 || !c.req.uid.startsWith(QLatin1String(Uid::workstationuser_list))) {
        c.error(kErrorInvalidOperation);
        return;
    }
    c.answer({});
}

// --- Users --------------------------------------------------------------------------

void userList(TRequestContext& c)
{
    c.answer(c.db().userList());
}

void singleUser(TRequestContext& c)
{
    const QByteArray u = c.db().userJson(c.num("ID_EDIT"), true);
    if (u.isEmpty())
        c.answer({}, 0);
    else
        c.answer({u}, 1);
}

void userCards(TRequestContext& c)
{
    c.answer(c.db().cardList(c.num("ID_EDIT")));
}

void picture(TRequestContext& c)
{
    const qint64 id = c.qry["ID_EDIT"].exists() ? c.num("ID_EDIT") : c.num("ID_USER");
    const QByteArray pic = c.db().userPicture(id);
    c.answer({object([&](TJsonWriter& w) {
        if (!pic.isEmpty())
            w.field("PICTURE", QString::fromLatin1(pic.toBase64()));
    })});
}

void saveUser(TRequestContext& c, bool add)
{
    const qint64 editId = add ? 0 : c.num("ID_EDIT");
    if (!add && editId <= 0) {
        c.error(kErrorInvalidOperation);
        return;
    }
    const qint64 id = c.db().saveUser(c.qry, editId);
    if (id <= 0) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << (add ? "added" : "edited")
                                 << "user" << id;
    emit c.server.usersChanged();
    // COUNT carries the user's ID: the editor announces the change with it.
    c.answer({object([&](TJsonWriter& w) { w.field("ID", id); })}, id);
}

void deleteUser(TRequestContext& c)
{
    const qint64 id = c.num("ID_EDIT");
    const QByteArray record = c.db().userJson(id, false);
    const bool deleted = c.db().deleteUser(id);
    if (deleted) {
        c.server.rememberDeleted(2, id, record);
        qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "deleted user" << id;
        emit c.server.usersChanged();
    }
    c.answer({}, deleted ? 1 : 0);
}

void checkUserExists(TRequestContext& c)
{
    const int result = c.db().checkUserExists(c.num("ID_USER"), c.text("MANDATORY_INFO"),
                                              c.num("CARD_ID"), c.text("LICENSE_PLATE"),
                                              c.num("EXT_ID"));
    c.answer({object([&](TJsonWriter& w) { w.field("RESULT", result); })});
}

// Card operations: the card a user holds follows the enrolments and updates.
void cardOperation(TRequestContext& c)
{
    const JsonValue list = c.qry["CARD_OPERATION"];
    if (!list.isArray()) {
        c.error(kErrorInvalidOperation);
        return;
    }
    bool changed = false;
    for (const JsonValue e : list) {
        const qint64 user = e["ID_USER"].toInt64(0, 0);
        if (user <= 0)
            continue;
        const qint64 card = c.req.exe == 18 ? 0 : e["CARDNEW"].toInt64(0, 0);
        changed |= c.db().setUserCard(user, card);
    }
    if (changed)
        emit c.server.usersChanged();
    c.answer({}, list.size());
}

void relayOpen(TRequestContext& c)
{
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "opened relay" << c.num("RELAY")
                                 << "of controller" << c.num("ID_CONTROLLER");
    c.answer({});
}

// --- Controllers ------------------------------------------------------------------------

void controllerList(TRequestContext& c)
{
    c.answer(c.db().controllerList(c.server.controllerOnline()));
}

// The inputs of every controller that has them, as they are now.
void digitalInputList(TRequestContext& c)
{
    QList<QByteArray> body;
    for (const auto& ctrl : c.db().controllerBriefs())
        if (ctrl.digitalInputs)
            body << TEventSimulator::InputsObject(ctrl, c.server.digitalInputs().value(ctrl.id, 0), 0);
    c.answer(body);
}

void singleController(TRequestContext& c)
{
    const qint64 id = c.num("ID_CONTROLLER");
    const QByteArray r = c.db().controllerJson(id, c.server.controllerOnline().value(id, 2));
    c.answer(r.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{r});
}

void controllerOperation(TRequestContext& c)
{
    const int code = c.req.exe;
    qint64 id = c.num("ID_CONTROLLER");
    QByteArray record;
    if (code == 8) {
        record = c.db().controllerJson(id, 0);
        if (!c.db().deleteController(id)) {
            c.error(kErrorInvalidOperation);
            return;
        }
        c.server.rememberDeleted(3, id, record);
        c.server.controllerOnline().remove(id);
    } else {
        id = c.db().saveController(c.qry, code == 7 ? id : 0);
        if (id <= 0) {
            c.error(kErrorInvalidOperation);
            return;
        }
        record = c.db().controllerJson(id, c.server.controllerOnline().value(id, 2));
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "changed controller" << id;
    emit c.server.controllersChanged();
    c.answer({record}, 1);
}

// --- Changes announced to the other clients ------------------------------------------------

// Loading the database's cards into a controller: the answer's count is the
// number of cards loaded plus one.
void cardUpload(TRequestContext& c)
{
    const qint64 id = c.num("ID_CONTROLLER");
    bool known = false;
    for (const auto& ctrl : c.db().controllerBriefs())
        known = known || ctrl.id == id;
    if (!known) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qint64 cards = 0;
    for (const auto& u : c.db().userBriefs())
        cards += u.card != 0 ? 1 : 0;
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "loaded" << cards << "cards into controller" << id;
    c.answer({}, cards + 1);
}

// A workbook to import: the stand-in checks that it is one and reports
// status 0 (loaded) or 2 (the file could not be read).
void importFile(TRequestContext& c)
{
    const JsonValue data = c.qry["DATA"];
    QByteArray head;
    if (data.isArray())
        for (qsizetype i = 0; i < data.size() && head.size() < 4; ++i)
            head.append(char(data[i].toInt64(0, 0)));
    const bool workbook = head.startsWith("PK") || head.startsWith("\xD0\xCF\x11\xE0");
    const qint64 type = c.num("TYPE");
    const int status = type < 1 || type > 3 ? 1 : workbook ? 0 : 2;
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "imported" << c.text("FILENAME") << "type" << type
                                       << "status" << status;
    c.answer({object([&](TJsonWriter& w) { w.field("STATUS", status); })});
}

// Access settings copied from one user to a department or a job position.
void copyAccess(TRequestContext& c, const char* what)
{
    const qint64 id = c.num("ID_USER");
    if (c.db().userJson(id, false).isEmpty()) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "copied the access of user" << id << "to the"
                                       << what;
    emit c.server.usersChanged();
    c.answer({});
}

void relayChange(TRequestContext& c, int source, const char* idKey)
{
    const qint64 id = c.num(idKey);
    const qint64 action = c.num("BROADCAST_ID");
    if (id <= 0 || action < 1 || action > 4) {
        c.error(kErrorInvalidOperation);
        return;
    }
    c.ack();
    QByteArray record = source == 2 ? c.db().userJson(id, false)
                                    : c.db().controllerJson(id, c.server.controllerOnline().value(id, 2));
    if (record.isEmpty())
        record = c.server.deletedRecord(source, id);
    if (record.isEmpty())
        record = object([&](TJsonWriter& w) { w.field("ID", id); });
    const QByteArray frame =
        PushFrame(source, int(action),
                  {object([&](TJsonWriter& w) { w.field("CMD", c.req.exe); }), record});
    const int n = c.server.pushToSignedIn(frame, &c.session);
    qCDebug(lcServerRequests) << "change of" << idKey << id << "relayed to" << n << "clients";
}

} // namespace

TRequestHandlers::TRequestHandlers(TStandInServer& server) : m_server(server)
{
    installAll();
}

void TRequestHandlers::add(int code, QStringList uids, bool needsSession, int right,
                           std::function<void(TRequestContext&)> run)
{
    m_byCode.insert(code, Entry{std::move(uids), needsSession, right, std::move(run)});
}

void TRequestHandlers::installAll()
{
    // Sign-in and operators: the list is what the sign-in window shows.
    add(80, {Uid::login}, false, 0, operatorList);
    add(252, {Uid::l0g1n}, false, 0, signIn);
    // Start-up requests of the main window.
    add(122, {Uid::getlogstatus}, true, 0, logStatus);
    add(4, {Uid::getcustomclient}, true, 0, customClient);
    add(81, {Uid::getschedulelist}, true, 0, scheduleList);
    add(96, {Uid::check_for_update}, true, 0, checkForUpdate);
    add(92, {Uid::getdepartmentstream}, true, 0, departmentStream);
    add(121, {Uid::job_position_list}, true, 0, jobPositionList);
    add(124, {Uid::workstation_list, Uid::workstation_add, Uid::workstation_edit, Uid::workstation_delete},
        true, 0, workstations);
    add(125, {Uid::workstationuser_list, Uid::workstationuser_add, Uid::workstationuser_edit,
              Uid::workstationuser_delete},
        true, 0, workstationUsers);
    // Users.
    add(224, {Uid::userlist}, true, 0, userList);
    add(230, {Uid::getsingleuser}, true, 0, singleUser);
    add(231, {Uid::getcardlist}, true, 0, userCards);
    add(228, {Uid::addedituser}, true, rightManageUsers, [](TRequestContext& c) { saveUser(c, true); });
    add(229, {Uid::addedituser}, true, rightManageUsers, [](TRequestContext& c) { saveUser(c, false); });
    add(232, {Uid::deleteuser}, true, rightManageUsers, deleteUser);
    add(39, {Uid::check_user_exists}, true, 0, checkUserExists);
    add(16, {Uid::cardoperation}, true, rightManageUsers, cardOperation);
    add(17, {Uid::cardoperation}, true, rightManageUsers, cardOperation);
    add(18, {Uid::cardoperation}, true, rightManageUsers, cardOperation);
    add(23, {Uid::cardoperation}, true, rightRemoteOpening, relayOpen);
    add(21, {Uid::uid_broadcast}, true, 0, [](TRequestContext& c) { relayChange(c, 2, "ID_USER"); });
    // Controllers.
    add(225, {Uid::controllerlist}, true, 0, controllerList);
    add(9, {Uid::getsinglecontroller}, true, 0, singleController);
    add(101, {Uid::digital_inputs_list}, true, 0, digitalInputList);
    add(6, {Uid::controlleroperation}, true, rightManageControllers, controllerOperation);
    add(7, {Uid::controlleroperation}, true, rightManageControllers, controllerOperation);
    add(8, {Uid::controlleroperation}, true, rightManageControllers, controllerOperation);
    add(20, {Uid::rfidcardupload}, true, rightManageControllers, cardUpload);
    add(196, {Uid::import_file}, true, rightManageUsers, importFile);
    add(133, {Uid::abonaments_for_department}, true, rightManageUsers,
        [](TRequestContext& c) { copyAccess(c, "department"); });
    add(134, {Uid::abonaments_for_jobposition}, true, rightManageUsers,
        [](TRequestContext& c) { copyAccess(c, "job position"); });
    add(5, {Uid::uid_broadcast}, true, 0,
        [](TRequestContext& c) { relayChange(c, 3, "ID_CONTROLLER"); });
    // The picture of a user has no command code of its own.
    m_byUid.insert(QLatin1String(Uid::getpicture), Entry{{Uid::getpicture}, true, 0, picture});
}

void TRequestHandlers::bindStoredSession(TServerSession& session, const QString& token)
{
    if (token.isEmpty())
        return;
    const auto stored = m_server.database().sessionByHash(Passwords::sessionKey(token));
    if (!stored)
        return;
    const auto op = m_server.database().operatorById(stored->operatorId);
    if (!op) {
        m_server.database().removeSession(Passwords::sessionKey(token));
        return;
    }
    session.signIn(token, op->id, op->name, op->accessLevel);
    session.touch(stored->lastActivity);
    session.setStoredActivity(stored->lastActivity);
    qCInfo(lcServerRequests).noquote() << op->name << "continues the session on" << session.peer();
}

void TRequestHandlers::handle(TServerSession& session, const QByteArray& frame)
{
    TWireRequest req;
    QString why;
    switch (ParseWireRequest(frame, req, why)) {
    case TRequestParse::Ok:
        break;
    case TRequestParse::NotJson:
    case TRequestParse::NoAddress:
        qCWarning(lcServerRequests).noquote() << "request from" << session.peer() << "dropped:" << why
                                        << "(" << frame.size() << "bytes )";
        return;
    case TRequestParse::BadShape:
        qCWarning(lcServerRequests).noquote() << "request" << req.uid << "from" << session.peer()
                                        << "refused:" << why;
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
        return;
    }

    const QString uid = req.uid.toLower();
    const Entry* entry = nullptr;
    auto it = m_byCode.constFind(req.exe);
    if (it != m_byCode.constEnd()) {
        entry = &it.value();
    } else {
        for (auto u = m_byUid.constBegin(); u != m_byUid.constEnd(); ++u)
            if (uid.startsWith(u.key()))
                entry = &u.value();
    }
    bool uidFits = false;
    if (entry)
        for (const QString& c : entry->uids)
            uidFits |= uid.startsWith(c);
    if (!entry || !uidFits) {
        qCWarning(lcServerRequests).noquote() << "unknown request" << req.uid << "code" << req.exe
                                        << "from" << session.peer();
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
        return;
    }

    const JsonDocument qry = JsonDocument::parse(req.qryText);
    if (!qry.ok()) {
        qCWarning(lcServerRequests).noquote() << "request" << req.uid << "refused: QRY is not JSON";
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
        return;
    }

    if (entry->needsSession) {
        // A connection is bound to a session by the first request that
        // carries a session the server knows (after a reconnect or a restart).
        if (!session.signedIn() || !Passwords::equalTexts(req.session, session.token()))
            bindStoredSession(session, req.session);
        if (!session.signedIn() || !Passwords::equalTexts(req.session, session.token())) {
            session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidCredential));
            return;
        }
        const qint64 now = m_server.now();
        if (now - session.lastActivity() > m_server.config().sessionIdleMs) {
            qCInfo(lcServerRequests).noquote() << "session of" << session.operatorName() << "expired";
            m_server.database().removeSession(Passwords::sessionKey(session.token()));
            session.signOut();
            session.send(ErrorFrame(req.uid, req.hndl, kErrorSessionExpired));
            return;
        }
        session.touch(now);
        // The stored activity follows, at most once a minute per session.
        if (now - session.storedActivity() > 60000) {
            m_server.database().touchSession(Passwords::sessionKey(session.token()), now);
            session.setStoredActivity(now);
        }
    }
    if (entry->right != 0 && !session.hasRight(entry->right)) {
        qCWarning(lcServerRequests).noquote() << session.operatorName() << "lacks right" << entry->right
                                        << "for" << req.uid;
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
        return;
    }

    TRequestContext ctx{m_server, session, req, qry.root()};
    try {
        entry->run(ctx);
    } catch (const std::exception& e) {
        qCWarning(lcServerRequests).noquote() << "request" << req.uid << "failed:" << e.what();
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
    }
}
