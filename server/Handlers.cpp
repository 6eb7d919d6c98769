/*
 * Routes each wire request to a handler and answers it. The constructor's installAll fills a table
 * keyed by command code, plus one entry keyed by UID prefix, with the UIDs accepted, whether a
 * session is needed, the right required and the function to run. handle parses the frame, finds
 * the entry, checks that the UID fits, parses QRY, binds or checks the session and its idle time,
 * checks the right, writes an audit row when LOG_FUNC is given and then runs the handler with a
 * TRequestContext. Handlers check their own values, answer through the context or refuse with
 * kErrorInvalidOperation, and several announce changes to the other signed-in clients with push
 * frames.
 */
#include "Handlers.h"
#include "Attendance.h"
#include "wire/Uids.h"

#include "wire/Protocol.h"

#include "Absences.h"
#include "Database.h"
#include "Forms.h"
#include "History.h"
#include "HistoryQueries6.h"
#include "HistoryQueries7.h"
#include "MailBackup.h"
#include "model/ControllerSetup.h"
#include "Operators.h"
#include "ScheduleImport.h"
#include "Passwords.h"
#include "Server.h"
#include "ServerWire.h"
#include "Session.h"
#include "Simulator.h"
#include "Snapshots.h"
#include "VirtualDay.h"
#include "Update.h"
#include "WorkTimeRequests.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTime>
#include <QLoggingCategory>
#include <stdexcept>

// All routing, refusal and change lines of the handlers are logged under this category.
Q_LOGGING_CATEGORY(lcServerRequests, "quorvel.server.requests")

// What a handler works with, and how it answers.
struct TRequestContext {
    // server, session and req are references into handle's call, so a context lives only while its
    // handler runs and must not be kept.
    TStandInServer& server;
    TServerSession& session;
    const TWireRequest& req;
    // The parsed root of the request's QRY text; every key lookup of a handler goes through it.
    JsonValue qry;

    TServerDatabase& db() { return server.database(); }
    // Both fallbacks are 0, so handlers treat 0 as not given and check their own ranges, such as
    // ID above 0.
    qint64 num(const char* key) const { return qry[key].toInt64(0, 0); }
    QString text(const char* key) const { return qry[key].text(); }
    // count is optional: handlers that give it, such as the list and edit answers, let it carry a
    // number or an ID apart from the body.
    void answer(const QList<QByteArray>& body, std::optional<qint64> count = std::nullopt)
    {
        session.send(AnswerFrame(req, body, count));
    }
    // Sent before slow or large answers so the request does not time out while they are made.
    void ack() { session.send(AckFrame(req)); }
    // Refuses with the request's own UID and handle, so the client can match the error to its
    // request.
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

// Sign-in and operators are answered in Operators.cpp.

// --- Start-up requests of the main window ---------------------------------------

void logStatus(TRequestContext& c)
{
    // The answer is fixed: STATUS is 1 for every session.
    c.answer({object([](TJsonWriter& w) { w.field("STATUS", 1); })});
}

void customClient(TRequestContext& c)
{
    // The client variant comes from the server's configuration, not from the database.
    c.answer({object([&](TJsonWriter& w) { w.field("CLIENT_ID", c.server.config().clientVariant); })});
}

// The online update: the release offered with --offer-update, when newer than
// the client's version; its files by bare name only.
void checkForUpdate(TRequestContext& c)
{
    c.answer({Update::CheckAnswer(c.text("VERSION"))});
}

void downloadFile(TRequestContext& c)
{
    const QString name = c.text("FILENAME");
    // Only a file that Update::OfferedFile finds in the offered release resolves to a path.
    const auto path = Update::OfferedFile(name);
    if (!path) {
        qCWarning(lcServerRequests).noquote() << "download refused:" << name;
        // Without any offered release the client gets kErrorNoRelease; an unknown name in an
        // offered release gets the general error.
        c.error(Update::OfferedFolder().isEmpty() ? Update::kErrorNoRelease : kErrorInvalidOperation);
        return;
    }
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcServerRequests).noquote() << "cannot read" << *path << ":" << f.errorString();
        c.error(kErrorInvalidOperation);
        return;
    }
    // A release file can be large: acknowledged first, it cannot time out
    // while its answer is still on the way.
    c.ack();
    // The whole file is read into memory and sent as one answer.
    c.answer({Update::DownloadAnswer(name, f.readAll())});
}

// Shifts, day plans, shift templates, holidays and the work-time answer.
void workTime(TRequestContext& c)
{
    // The right check is passed in as a callback, so WorkTimeRequests decides per code which right
    // it needs, and the table entries can stay at 0.
    const WorkTimeRequests::TCall call{c.db(), c.req.exe, c.qry, c.session.operatorId(), c.session.operatorName(),
                                       [&c](int right) { return c.session.hasRight(right); }};
    // No body means the request failed its checks or its work; the client then gets the general
    // error.
    const auto body = WorkTimeRequests::Answer(call);
    if (!body) {
        c.error(kErrorInvalidOperation);
        return;
    }
    c.answer(*body);
}

void scheduleList(TRequestContext& c)
{
    // The shift list at start-up is answered by the same work-time module, chosen by its code 81.
    workTime(c);
}

void departmentStream(TRequestContext& c)
{
    // The stored stream is sent as text in DEPARTMENTS, decoded as UTF-8.
    const QByteArray stream = c.db().departmentStream();
    c.answer({object([&](TJsonWriter& w) {
        w.field("DEPARTMENTS", QString::fromUtf8(stream));
    })});
}

void jobPositionList(TRequestContext& c)
{
    c.answer(c.db().jobPositionList());
}

// The register of workstations: CMD 0 lists it (every operator's main window
// asks at start), 1 to 3 add, edit and delete, with right 32.
void workstations(TRequestContext& c)
{
    // Indexed by CMD, so CMD and UID must agree: CMD 2 arriving with the list UID is refused.
    static const char* const kUids[] = {Uid::workstation_list, Uid::workstation_add, Uid::workstation_edit,
                                        Uid::workstation_delete};
    const qint64 cmd = c.num("CMD");
    if (cmd < 0 || cmd > 3 || !c.req.uid.toLower().startsWith(QLatin1String(kUids[cmd]))) {
        c.error(kErrorInvalidOperation);
        return;
    }
    // Listing is open to every signed-in operator; only changes need rightWorkstations, which is
    // why the table gives this code right 0.
    if (cmd != 0 && !c.session.hasRight(rightWorkstations)) {
        qCWarning(lcServerRequests).noquote() << c.session.operatorName() << "lacks right" << int(rightWorkstations)
                                              << "for" << c.req.uid;
        c.error(kErrorInvalidOperation);
        return;
    }
    const qint64 id = c.num("ID");
    if (cmd == 1 || cmd == 2) {
        const QString description = c.text("DESCRIPTION").trimmed();
        const QString name = c.text("NAME").trimmed();
        const QString ip = c.text("IP").trimmed();
        const QHostAddress address(ip);
        // The name must have 1 to 50 characters after trimming, the description at most 50, and IP
        // must read as an IPv4 address; an IPv6 address or a host name fails. An edit also needs a
        // positive ID.
        const bool valid = !name.isEmpty() && name.size() <= 50 && description.size() <= 50 &&
                           address.protocol() == QAbstractSocket::IPv4Protocol && (cmd == 1 || id > 0);
        // An ID of 0 asks saveWorkstation for a new row; a zero or negative result means nothing
        // was stored.
        const qint64 saved = valid ? c.db().saveWorkstation(cmd == 1 ? 0 : id, description, name, ip) : 0;
        if (saved <= 0) {
            c.error(kErrorInvalidOperation);
            return;
        }
        qCInfo(lcServerRequests).noquote() << c.session.operatorName() << (cmd == 1 ? "added" : "edited")
                                           << "workstation" << saved;
        c.answer({object([&](TJsonWriter& w) { w.field("ID", saved); })});
        return;
    }
    if (cmd == 3) {
        if (!c.db().deleteWorkstation(id)) {
            c.error(kErrorInvalidOperation);
            return;
        }
        qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "deleted workstation" << id;
        c.answer({});
        return;
    }
    // The list answer starts with a {CMD: 0} object and then the rows, so the count is the number
    // of rows without that first object.
    QList<QByteArray> body{object([](TJsonWriter& w) { w.field("CMD", 0); })};
    body << c.db().workstationList();
    c.answer(body, body.size() - 1);
}

// --- Scheduled outputs ------------------------------------------------------------------

// The schedule of an add or edit query; false when a value is out of range
// (relay and day flags 0 or 1, times of day, a known controller).
bool readScheduleOutput(TRequestContext& c, TServerDatabase::TScheduleOutputRow& row)
{
    // The order of both key lists is the order of the row's arrays: index 0 is RELAY_1 and MONDAY.
    static const char* const kRelays[] = {"RELAY_1", "RELAY_2", "RELAY_3", "RELAY_4"};
    static const char* const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    row.controller = c.num("ID_CONTROLLER");
    row.description = c.text("DESCRIPTION");
    if (row.description.size() > 50)
        return false;
    // The value is stored even when it is out of range, but the false result makes the caller
    // refuse the whole row.
    auto flag = [&](const char* key, int& out) {
        const qint64 v = c.num(key);
        out = int(v);
        return v == 0 || v == 1;
    };
    for (int i = 0; i < 4; ++i)
        if (!flag(kRelays[i], row.relays[size_t(i)]))
            return false;
    for (int i = 0; i < 7; ++i)
        if (!flag(kDays[i], row.days[size_t(i)]))
            return false;
    // Both times must read with hours, minutes and seconds; they are then written back in that
    // same pattern.
    const QTime start = QTime::fromString(c.text("STARTTIME"), QStringLiteral("HH:mm:ss"));
    const QTime end = QTime::fromString(c.text("ENDTIME"), QStringLiteral("HH:mm:ss"));
    if (!start.isValid() || !end.isValid())
        return false;
    row.start = start.toString(QStringLiteral("HH:mm:ss"));
    row.end = end.toString(QStringLiteral("HH:mm:ss"));
    // The controller is checked last, against the current briefs; an unknown one refuses the row
    // even when all else was right.
    for (const auto& ctrl : c.db().controllerBriefs())
        if (ctrl.id == row.controller)
            return true;
    return false;
}

void scheduleOutputs(TRequestContext& c)
{
    switch (c.req.exe) {
    case 97:
        c.answer(c.db().scheduleOutputList());
        return;
    case 98:
    case 99: {
        TServerDatabase::TScheduleOutputRow row;
        // Code 98 adds with ID 0, and code 99 edits the ID given.
        row.id = c.req.exe == 99 ? c.num("ID") : 0;
        // An edit without a positive ID skips readScheduleOutput and saving and ends in the error
        // below.
        const qint64 id = (c.req.exe == 98 || row.id > 0) && readScheduleOutput(c, row)
                              ? c.db().saveScheduleOutput(row)
                              : 0;
        if (id <= 0) {
            c.error(kErrorInvalidOperation);
            return;
        }
        // LOG_FUNC appears in the log line only; the audit row for it was already written by
        // handle.
        qCInfo(lcServerRequests).noquote() << c.session.operatorName()
                                           << (c.req.exe == 98 ? "added" : "edited") << "scheduled output" << id
                                           << "audit code" << c.num("LOG_FUNC");
        c.answer({object([&](TJsonWriter& w) { w.field("ID", id); })});
        return;
    }
    // The delete answers an error when deleteScheduleOutput reports nothing deleted.
    case 100: {
        const qint64 id = c.num("ID");
        if (!c.db().deleteScheduleOutput(id)) {
            c.error(kErrorInvalidOperation);
            return;
        }
        qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "deleted scheduled output" << id
                                           << "audit code" << c.num("LOG_FUNC");
        c.answer({});
        return;
    }
    default:
        c.error(kErrorInvalidOperation);
    }
}

// A holder's accounts on workstations: CMD 0 lists those of USER_ID, 1 to 3
// add, edit and delete with the right to manage holders. A password is stored
// only as its hash and never answered; editing with an empty one keeps it.
void workstationUsers(TRequestContext& c)
{
    // As for workstations, the CMD picks the UID that the request must carry.
    static const char* const kUids[] = {Uid::workstationuser_list, Uid::workstationuser_add,
                                        Uid::workstationuser_edit, Uid::workstationuser_delete};
    const qint64 cmd = c.num("CMD");
    if (cmd < 0 || cmd > 3 || !c.req.uid.toLower().startsWith(QLatin1String(kUids[cmd]))) {
        c.error(kErrorInvalidOperation);
        return;
    }
    // Listing needs no right, so the table entry has right 0 and the change right is checked here.
    if (cmd == 0) {
        c.answer(c.db().workstationUsers(c.num("USER_ID")));
        return;
    }
    if (!c.session.hasRight(rightManageUsers)) {
        qCWarning(lcServerRequests).noquote() << c.session.operatorName() << "lacks right" << int(rightManageUsers)
                                              << "for" << c.req.uid;
        c.error(kErrorInvalidOperation);
        return;
    }
    const QString name = c.text("USERNAME").trimmed();
    const QString password = c.text("PASSWORD");
    bool done = false;
    // A delete needs only the ID; add and edit need a username and positive USER_ID and PC_ID.
    if (cmd == 3) {
        done = c.db().deleteWorkstationUser(c.num("ID"));
    } else if (!name.isEmpty() && c.num("USER_ID") > 0 && c.num("PC_ID") > 0) {
        // An empty password gives an empty hash: an add then fails, an edit passes the empty hash
        // on.
        const QByteArray hash = password.isEmpty() ? QByteArray() : Passwords::hash(password);
        // A password that could not be hashed refuses the change instead of storing an empty hash.
        if (!password.isEmpty() && hash.isEmpty())
            done = false;
        else if (cmd == 1)
            done = !hash.isEmpty() && c.db().addWorkstationUser(c.num("USER_ID"), c.num("PC_ID"), name, hash) > 0;
        else
            done = c.db().editWorkstationUser(c.num("ID"), c.num("PC_ID"), name, hash);
    }
    if (!done) {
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
    // The count tells the editor whether the user was found: 0 with an empty body, or 1 with the
    // record.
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
    // ID_EDIT is used when present, otherwise ID_USER.
    const qint64 id = c.qry["ID_EDIT"].exists() ? c.num("ID_EDIT") : c.num("ID_USER");
    const QByteArray pic = c.db().userPicture(id);
    // A user without a picture gets an empty object; a picture travels as Base64 text.
    c.answer({object([&](TJsonWriter& w) {
        if (!pic.isEmpty())
            w.field("PICTURE", QString::fromLatin1(pic.toBase64()));
    })});
}

void saveUser(TRequestContext& c, bool add)
{
    // An add passes 0 to saveUser, and an edit needs a positive ID_EDIT.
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
    // usersChanged is emitted before the answer is sent.
    emit c.server.usersChanged();
    // COUNT carries the user's ID: the editor announces the change with it.
    c.answer({object([&](TJsonWriter& w) { w.field("ID", id); })}, id);
}

void deleteUser(TRequestContext& c)
{
    const qint64 id = c.num("ID_EDIT");
    // The record is read before the deletion, so rememberDeleted can keep it under source 2 and
    // relayChange can still send it once the user is gone.
    const QByteArray record = c.db().userJson(id, false);
    const bool deleted = c.db().deleteUser(id);
    if (deleted) {
        c.server.rememberDeleted(2, id, record);
        qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "deleted user" << id;
        emit c.server.usersChanged();
    }
    // A failed deletion is not an error: the count answers 1 when the user was deleted and 0 when
    // not.
    c.answer({}, deleted ? 1 : 0);
}

void checkUserExists(TRequestContext& c)
{
    // Every identifying value the client sent goes to the database check, which gives the RESULT
    // number.
    const int result = c.db().checkUserExists(c.num("ID_USER"), c.text("MANDATORY_INFO"),
                                              c.num("CARD_ID"), c.text("LICENSE_PLATE"),
                                              c.num("EXT_ID"));
    c.answer({object([&](TJsonWriter& w) { w.field("RESULT", result); })});
}

// Card operations: the card a user holds follows the enrolments and updates,
// and each entry leaves the card's access on its controller (readers, time
// zone, subscription readers) for getcardlist. A deletion withdraws it.
void cardOperation(TRequestContext& c)
{
    // Codes 16 and 17 set card access and 18 removes it; each element of CARD_OPERATION is handled
    // on its own.
    const JsonValue list = c.qry["CARD_OPERATION"];
    if (!list.isArray()) {
        c.error(kErrorInvalidOperation);
        return;
    }
    const bool remove = c.req.exe == 18;
    bool changed = false;
    for (const JsonValue e : list) {
        const qint64 user = e["ID_USER"].toInt64(0, 0);
        const qint64 controller = e["ID_CONTROLLER"].toInt64(0, 0);
        if (remove) {
            // A removal runs even without a positive user; only the user card step below needs
            // one.
            c.db().removeCardAccess(user, controller, e["CARDOLD"].toInt64(0, 0));
        } else if (user > 0) {
            TServerDatabase::TCardAccess a;
            a.user = user;
            a.controller = controller;
            a.card = e["CARDNEW"].toInt64(0, 0);
            // The time zone is clamped to 1..16, so 0 becomes 1 and 20 becomes 16.
            a.timeZone = int(qBound(qint64(1), e["TIMEZONE"].toInt64(1, 1), qint64(16)));
            a.reader1 = e["RFID_1"].toInt64(0, 0) != 0;
            a.reader2 = e["RFID_2"].toInt64(0, 0) != 0;
            a.abonament1 = e["ABONAMENT1"].toInt64(0, 0) != 0;
            a.abonament2 = e["ABONAMENT2"].toInt64(0, 0) != 0;
            c.db().setCardAccess(a);
        }
        if (user <= 0)
            continue;
        // A removal clears the user's card (0); an enrolment or update sets CARDNEW.
        const qint64 card = remove ? 0 : e["CARDNEW"].toInt64(0, 0);
        changed |= c.db().setUserCard(user, card);
    }
    // usersChanged is emitted only when at least one setUserCard reported a change.
    if (changed)
        emit c.server.usersChanged();
    // The count is the number of list elements, skipped ones included.
    c.answer({}, list.size());
}

// A card held to a controller's reader: the simulated installation reads a
// card no holder has yet.
void scanCard(TRequestContext& c)
{
    const qint64 id = c.num("ID_CONTROLLER");
    const qint64 reader = c.num("ID_READER");
    bool known = false;
    for (const auto& b : c.db().controllerBriefs())
        known = known || b.id == id;
    // Only readers 1 and 2 of a known controller can read a card.
    if (!known || reader < 1 || reader > 2) {
        c.error(kErrorInvalidOperation);
        return;
    }
    // The card number comes from the simulator, not from the request.
    const quint32 card = c.server.simulator().freshCard();
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "read card" << card << "at reader" << reader
                                       << "of controller" << id;
    c.answer({object([&](TJsonWriter& w) { w.field("CARD", qint64(card)); })});
}

// A relay opened from a client: logged and stored for the remote-opening
// report, and shown to every signed-in client as the controller's new log
// entry (its state pushed with one new event).
void relayOpen(TRequestContext& c)
{
    const qint64 id = c.num("ID_CONTROLLER");
    const qint64 relay = c.num("RELAY");
    std::optional<TServerDatabase::TControllerBrief> ctrl;
    for (const auto& b : c.db().controllerBriefs())
        if (b.id == id)
            ctrl = b;
    // The operator opens in their own name only; an off-line controller cannot be reached.
    if (!ctrl || relay < 1 || relay > 4 || c.num("ADMIN") != c.session.operatorId() ||
        c.server.controllerOnline().value(id, 2) == 0) {
        qCWarning(lcServerRequests).noquote() << c.session.operatorName() << "could not open relay" << relay
                                              << "of controller" << id;
        c.error(kErrorInvalidOperation);
        return;
    }
    // The stored time is local time in day, month, year and clock text.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    c.db().addRemoteOpening(now, c.session.operatorId(), id, int(relay));
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "opened relay" << relay << "of controller"
                                       << id;
    // The asking client gets its answer before the change is pushed to the signed-in clients.
    c.answer({});
    // The pushed state names the controller with RESULT 2, and a second object with LOGS 1
    // follows.
    const QByteArray state = object([&](TJsonWriter& w) {
        w.field("ID", ctrl->id).field("IP", ctrl->ip).field("PORT", ctrl->port).field("RESULT", 2);
    });
    const QByteArray logs = object([](TJsonWriter& w) { w.field("LOGS", 1); });
    c.server.pushToSignedIn(PushFrame(1, 2, {state, logs}));
}

// --- Controllers ------------------------------------------------------------------------

void controllerList(TRequestContext& c)
{
    // The online map is passed so each controller of the list can carry its state.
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

// The download of a controller's setup memory. A controller already known
// answers with the memory it has; one not yet added (ID below 1) is simulated
// at the address asked for, with a factory memory.
void singleController(TRequestContext& c)
{
    const qint64 id = c.num("ID_CONTROLLER");
    // An ID below 1 asks about a controller not yet added, answered with a factory memory at the
    // address given.
    if (id < 1) {
        const QString ip = c.text("IP");
        const auto octets = ControllerSetup::OctetsFromText(ip);
        const qint64 port = c.num("PORT");
        // The IP must come back unchanged from OctetsFromText and then OctetsText, so only the
        // form OctetsText writes is accepted. The first octet must not be 0, and the port must be
        // in 1..65535. A failure answers an empty body, not an error.
        if (octets[0] == 0 || ControllerSetup::OctetsText(octets) != ip || port < 1 || port > 65535) {
            c.answer({});
            return;
        }
        const quint32 pin = quint32(c.num("PIN"));
        const TMemoryBytes m = FactorySetupMemory(ip, quint16(port), pin, 0, false);
        // ID 0 marks the controller as not yet stored; the firmware version and configuration port
        // are fixed values.
        c.answer({object([&](TJsonWriter& w) {
            w.field("ID", 0);
            w.field("IP", ip);
            w.field("FIRMWARE_VERSION", QStringLiteral("4.10"));
            w.field("PORT", port);
            w.field("CONFIG_PORT", 1022);
            w.field("PIN", qint64(pin));
            w.field("ROM_SETUP", SetupMemoryToText(m));
        })});
        return;
    }
    // An unknown ID answers an empty body rather than an error.
    if (c.db().controllerJson(id, 0).isEmpty()) {
        c.answer({});
        return;
    }
    c.db().controllerSetup(id);
    // The stored record carries the online state, 2 when the map has none for the controller.
    c.answer({c.db().controllerJson(id, c.server.controllerOnline().value(id, 2))});
}

void controllerOperation(TRequestContext& c)
{
    // Codes 6 add, 7 edit and 8 delete a controller, all through this one handler.
    const int code = c.req.exe;
    qint64 id = c.num("ID_CONTROLLER");
    QByteArray record;
    if (code == 8) {
        // The record is read before the deletion and remembered under source 3, so relayChange can
        // still send it; the controller also leaves the online map.
        record = c.db().controllerJson(id, 0);
        if (!c.db().deleteController(id)) {
            c.error(kErrorInvalidOperation);
            return;
        }
        c.server.rememberDeleted(3, id, record);
        c.server.controllerOnline().remove(id);
    } else {
        // Only code 7 keeps the ID, and code 6 passes 0 to store a new controller.
        id = c.db().saveController(c.qry, code == 7 ? id : 0);
        if (id <= 0) {
            c.error(kErrorInvalidOperation);
            return;
        }
        // The address lives in the memory written to the controller.
        c.db().setControllerAddress(id, SetupMemoryFromText(c.text("ROM_SETUP")));
        record = c.db().controllerJson(id, c.server.controllerOnline().value(id, 2));
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "changed controller" << id;
    emit c.server.controllersChanged();
    // The count of an add or edit is the controller's ID.
    c.answer({record}, code == 8 ? 1 : id);
}

// --- Changes announced to the other clients ------------------------------------------------

// Loading the database's cards into a controller: the answer's count is the
// number of cards loaded plus one.
void cardUpload(TRequestContext& c)
{
    // Only a controller among the current briefs can be loaded.
    const qint64 id = c.num("ID_CONTROLLER");
    bool known = false;
    for (const auto& ctrl : c.db().controllerBriefs())
        known = known || ctrl.id == id;
    if (!known) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qint64 cards = 0;
    // Holders with card 0 are not counted: 3 holders with cards answer count 4, and none answer 1.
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
    // At most the first four bytes of DATA are read; each element is taken as one byte.
    if (data.isArray())
        for (qsizetype i = 0; i < data.size() && head.size() < 4; ++i)
            head.append(char(data[i].toInt64(0, 0)));
    const bool workbook = head.startsWith("PK") || head.startsWith("\xD0\xCF\x11\xE0");
    const qint64 type = c.num("TYPE");
    // TYPE outside 1..3 gives status 1, otherwise the signature decides 0 or 2. TYPE 1 itself is
    // taken away by the schedule import in installAll before it reaches here.
    const int status = type < 1 || type > 3 ? 1 : workbook ? 0 : 2;
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "imported" << c.text("FILENAME") << "type" << type
                                       << "status" << status;
    c.answer({object([&](TJsonWriter& w) { w.field("STATUS", status); })});
}

// Access settings copied from one user to a department or a job position.
void copyAccess(TRequestContext& c, const char* what)
{
    const qint64 id = c.num("ID_USER");
    // The source user must exist; a missing one is refused.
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
    // The ID key differs by source: ID_USER for users (source 2) and ID_CONTROLLER for controllers
    // (source 3).
    const qint64 id = c.num(idKey);
    const qint64 action = c.num("BROADCAST_ID");
    // BROADCAST_ID is passed into the push frame as its action and must be 1 to 4.
    if (id <= 0 || action < 1 || action > 4) {
        c.error(kErrorInvalidOperation);
        return;
    }
    // Acknowledged before the record is read and pushed, so the sender is answered at once.
    c.ack();
    // The record falls back in three steps: the live record, then the one kept by rememberDeleted
    // when the row is gone, then a bare {ID}.
    QByteArray record = source == 2 ? c.db().userJson(id, false)
                                    : c.db().controllerJson(id, c.server.controllerOnline().value(id, 2));
    if (record.isEmpty())
        record = c.server.deletedRecord(source, id);
    if (record.isEmpty())
        record = object([&](TJsonWriter& w) { w.field("ID", id); });
    // The frame carries the sender's code as CMD, then the record.
    const QByteArray frame =
        PushFrame(source, int(action),
                  {object([&](TJsonWriter& w) { w.field("CMD", c.req.exe); }), record});
    // The asking session is passed to pushToSignedIn here, unlike pushUserChanges; the number of
    // clients reached is only logged.
    const int n = c.server.pushToSignedIn(frame, &c.session);
    qCDebug(lcServerRequests) << "change of" << idKey << id << "relayed to" << n << "clients";
}

// --- Time zones, access templates and zones ----------------------------------------------

bool isDateText(const QString& t)
{
    // Date texts must read as day, month and four-digit year.
    return QDate::fromString(t, QStringLiteral("dd.MM.yyyy")).isValid();
}

bool isTimeText(const QString& t)
{
    // Time texts must read as hours, minutes and seconds.
    return QTime::fromString(t, QStringLiteral("HH:mm:ss")).isValid();
}

// The zone of a controller as stored, or an unused zone valid today.
void timeZoneGet(TRequestContext& c)
{
    const qint64 controller = c.num("ID_CONTROLLER");
    const qint64 zone = c.num("TZ");
    // Zone numbers run 1 to 16 and the controller must exist.
    if (zone < 1 || zone > 16 || !c.db().controllerExists(controller)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    auto [header, days] = c.db().timeZone(controller, int(zone));
    // A zone never stored gets a default: inactive, TZ_RELAYOPEN 255, today from 00:00:00 to
    // 23:59:59.
    if (header.isEmpty() || days.isEmpty()) {
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        header = object([&](TJsonWriter& w) {
            w.field("TZ_NUM", zone).field("TZ_ACTIVE", 0).field("TZ_RELAYOPEN", 255);
            w.field("TZ_STARTDATE", today).field("TZ_STARTTIME", "00:00:00");
            w.field("TZ_STOPDATE", today).field("TZ_STOPTIME", "23:59:59");
        });
        // The default table has 7 days of 8 inactive intervals, each spanning the whole day, the
        // same shape timeZoneSet requires.
        days = object([](TJsonWriter& w) {
            w.key("DAYS").beginArray();
            for (int d = 0; d < 7; ++d) {
                w.beginArray();
                for (int i = 0; i < 8; ++i)
                    w.beginObject()
                        .field("TZ_IACTIVE", 0)
                        .field("TZ_ISTART", "00:00:00")
                        .field("TZ_ISTOP", "23:59:59")
                        .endObject();
                w.endArray();
            }
            w.endArray();
        });
    }
    // The header and the days table are two body elements, with count 1.
    c.answer({header, days}, 1);
}

// A zone is stored only whole: number 1 to 16, dates and times readable,
// seven days of eight intervals.
void timeZoneSet(TRequestContext& c)
{
    const qint64 controller = c.num("ID_CONTROLLER");
    const qint64 zone = c.num("TZ_NUM");
    const JsonValue days = c.qry["DAYS"];
    // Every check must pass before anything is stored: zone 1..16, a known controller, both dates
    // and times readable, and exactly seven days.
    bool ok = zone >= 1 && zone <= 16 && c.db().controllerExists(controller) && isDateText(c.text("TZ_STARTDATE")) &&
              isDateText(c.text("TZ_STOPDATE")) && isTimeText(c.text("TZ_STARTTIME")) &&
              isTimeText(c.text("TZ_STOPTIME")) && days.isArray() && days.size() == 7;
    // Each day must be an array of exactly eight objects with readable start and stop times; ok in
    // the loop conditions stops at the first failure.
    for (qsizetype d = 0; ok && d < 7; ++d) {
        const JsonValue day = days.at(d);
        ok = day.isArray() && day.size() == 8;
        for (qsizetype i = 0; ok && i < 8; ++i) {
            const JsonValue iv = day.at(i);
            ok = iv.isObject() && isTimeText(iv["TZ_ISTART"].text()) && isTimeText(iv["TZ_ISTOP"].text());
        }
    }
    if (!ok) {
        qCWarning(lcServerRequests).noquote() << "time zone of controller" << controller << "refused";
        c.error(kErrorInvalidOperation);
        return;
    }
    const QByteArray header = object([&](TJsonWriter& w) {
        // TZ_ACTIVE is reduced to 0 or 1; TZ_RELAYOPEN is copied as sent.
        w.field("TZ_NUM", zone).field("TZ_ACTIVE", c.num("TZ_ACTIVE") > 0 ? 1 : 0);
        w.field("TZ_RELAYOPEN", c.num("TZ_RELAYOPEN"));
        for (const char* k : {"TZ_STARTDATE", "TZ_STARTTIME", "TZ_STOPDATE", "TZ_STOPTIME"})
            w.field(k, c.text(k));
    });
    // The table is rebuilt from the checked values, each TZ_IACTIVE reduced to 0 or 1, so unknown
    // keys of the request are not stored.
    const QByteArray table = object([&](TJsonWriter& w) {
        w.key("DAYS").beginArray();
        for (const JsonValue day : days) {
            w.beginArray();
            for (const JsonValue iv : day)
                w.beginObject()
                    .field("TZ_IACTIVE", iv["TZ_IACTIVE"].toInt64(0, 0) > 0 ? 1 : 0)
                    .field("TZ_ISTART", iv["TZ_ISTART"].text())
                    .field("TZ_ISTOP", iv["TZ_ISTOP"].text())
                    .endObject();
            w.endArray();
        }
        w.endArray();
    });
    if (!c.db().setTimeZone(controller, int(zone), header, table)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "set time zone" << zone << "of controller"
                                       << controller;
    c.answer({});
}

// Changes of templates answer with an echo of their command; listing needs no right.
QByteArray commandEcho(qint64 cmd, qint64 id)
{
    // The echo tells the client which command ran and on which ID, such as the new ID after an
    // add.
    return object([&](TJsonWriter& w) { w.field("CMD", cmd).field("ID", id); });
}

void templateList(TRequestContext& c)
{
    const qint64 cmd = c.num("CMD");
    // CMD 0 lists for anyone signed in; the change commands check rightAccessTemplates here, since
    // the table entry has right 0.
    if (cmd == 0) {
        c.answer(c.db().templateList());
        return;
    }
    if (!c.session.hasRight(rightAccessTemplates)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    const qint64 id = c.num("ID");
    const QString name = c.text("NAME").trimmed();
    bool done = false;
    qint64 echoId = id;
    switch (cmd) {
    case 1:
        // A blank name refuses the add; otherwise the new template's ID becomes the echo.
        echoId = name.isEmpty() ? 0 : c.db().addTemplate(name);
        done = echoId > 0;
        break;
    case 2:
        done = !name.isEmpty() && c.db().renameTemplate(id, name);
        break;
    case 3:
        done = c.db().deleteTemplate(id);
        break;
    // Any CMD other than 0 to 3 leaves done false and is refused.
    default:
        break;
    }
    if (!done) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "changed access template" << echoId
                                       << "command" << cmd;
    c.answer({commandEcho(cmd, echoId)});
}

void templateControllers(TRequestContext& c)
{
    const qint64 cmd = c.num("CMD");
    const qint64 id = c.num("ID_TEMPLATE");
    if (cmd == 0) {
        c.answer(c.db().templateControllers(id));
        return;
    }
    // Changes need CMD 1 or 2, the right and an existing template.
    if ((cmd != 1 && cmd != 2) || !c.session.hasRight(rightAccessTemplates) || !c.db().templateExists(id)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    const JsonValue list = c.qry["CONTROLLERS"];
    if (!list.isArray()) {
        c.error(kErrorInvalidOperation);
        return;
    }
    QList<TServerDatabase::TTemplateControllerRow> rows;
    for (const JsonValue e : list) {
        TServerDatabase::TTemplateControllerRow r;
        r.controller = e["ID_CONTROLLER"].toInt64(0, 0);
        // Reader flags become 1 for any positive value and 0 otherwise.
        r.rfid1 = e["RFID_1"].toInt64(0, 0) > 0 ? 1 : 0;
        r.rfid2 = e["RFID_2"].toInt64(0, 0) > 0 ? 1 : 0;
        // Only the two lowest bits are kept: 5 becomes 1 and 7 becomes 3.
        r.readerCheck = int(e["READER_CHECK"].toInt64(0, 0) & 3);
        r.timeZone = int(e["TIMEZONE"].toInt64(1, 0));
        // One bad element, whether not an object, an unknown controller or a zone outside 1..16,
        // refuses the whole list before anything is stored.
        if (!e.isObject() || !c.db().controllerExists(r.controller) || r.timeZone < 1 || r.timeZone > 16) {
            c.error(kErrorInvalidOperation);
            return;
        }
        rows << r;
    }
    if (!c.db().setTemplateControllers(id, rows)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "stored" << rows.size()
                                       << "controllers of access template" << id;
    c.answer({commandEcho(cmd, id)});
}

void zoneList(TRequestContext& c)
{
    c.answer(c.db().zoneList());
}

void zoneChange(TRequestContext& c)
{
    const QString name = c.text("DESCRIPTION").trimmed();
    const qint64 id = c.num("ID_ZONE");
    bool done = false;
    // Code 103 adds, 104 deletes, 105 renames and 112 assigns a controller to a zone; add and
    // rename need a non-blank name.
    switch (c.req.exe) {
    case 103:
        done = !name.isEmpty() && c.db().addZone(name) > 0;
        break;
    case 104:
        done = c.db().deleteZone(id);
        break;
    case 105:
        done = !name.isEmpty() && c.db().renameZone(id, name);
        break;
    case 112: {
        const qint64 value = c.num("VALUE");
        // VALUE must be 0 or 1, and 1 passes true to assignZoneController.
        done = (value == 0 || value == 1) && c.db().assignZoneController(id, c.num("ID_CONTROLLER"), value == 1);
        break;
    }
    default:
        break;
    }
    if (!done) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "changed zones:" << c.req.uid;
    c.answer({});
}

// --- History reports ---------------------------------------------------------------------

// A report read from the history; a request whose values fail the checks gets error 5.
void historyReport(TRequestContext& c,
                   std::optional<QList<QByteArray>> (*read)(TServerDatabase&, const JsonValue&))
{
    // Each report's reader checks its own filter and gives no body when the filter is unreadable.
    const auto body = read(c.db(), c.qry);
    if (!body) {
        qCWarning(lcServerRequests).noquote() << "report" << c.req.uid << "refused: unreadable filter";
        c.error(kErrorInvalidOperation);
        return;
    }
    // The count is the number of body elements.
    c.answer(*body, body->size());
}

void setLeaveReason(TRequestContext& c)
{
    // SetReason reads and checks the query itself; a false result refuses the request.
    if (!History::SetReason(c.db(), c.qry)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "set the reason of absence" << c.num("ID_LOG");
    c.answer({});
}

// --- Departments and job positions --------------------------------------------------------

// Card holders whose department or job position changed: every signed-in
// client (the one that asked too, its window waits for it) gets the new record.
void pushUserChanges(TRequestContext& c, const QList<qint64>& users)
{
    for (qint64 id : users) {
        const QByteArray record = c.db().userJson(id, false);
        // A holder whose record can no longer be read is skipped without a push.
        if (record.isEmpty())
            continue;
        // One push per holder, source 2 with action 2, carrying the request's code as CMD and the
        // new record.
        c.server.pushToSignedIn(PushFrame(2, 2, {object([&](TJsonWriter& w) { w.field("CMD", c.req.exe); }), record}));
    }
    // usersChanged is emitted only when there were holders to announce.
    if (!users.isEmpty())
        emit c.server.usersChanged();
}

// IDs joined by "," (blanks around them allowed); nothing when the text is not such a list.
std::optional<QList<qint64>> idList(const QString& text)
{
    // Blank parts are skipped and 0 is allowed: " 3, 0 ,," gives 3 and 0, and an empty text gives
    // an empty list, not nothing. Any negative or non-number part gives nothing.
    QList<qint64> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            return std::nullopt;
        out << id;
    }
    return out;
}

// 88 saves the tree; 89 deletes a department: the tree without it, with the
// department and its direct children named (their holders move to department 0).
void departmentChange(TRequestContext& c)
{
    // For code 89 the child list must read as IDs and the deleted ID must not be negative; these
    // IDs are checked and logged, and the saved tree text carries the change.
    if (c.req.exe == 89 && (!idList(c.text("ID_CHILDREN_DELETED")) || c.num("ID_DEPARTMENT_DELETED") < 0)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    QList<qint64> moved;
    QString why;
    // saveDepartmentTree fills moved with the holders whose department changed and why with the
    // reason for a refusal.
    if (!c.db().saveDepartmentTree(c.text("DEPARTMENTS_CHR"), &moved, &why)) {
        qCWarning(lcServerRequests).noquote() << c.session.operatorName() << "sent a department tree that was refused:"
                                              << why;
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName()
                                       << (c.req.exe == 89 ? "deleted department" : "changed the departments")
                                       << (c.req.exe == 89 ? c.num("ID_DEPARTMENT_DELETED") : 0);
    // The answer goes out first, then the new records of the moved holders.
    c.answer({});
    pushUserChanges(c, moved);
}

void departmentUserMove(TRequestContext& c)
{
    const qint64 user = c.num("ID_USER");
    const qint64 operation = c.num("OPERATION");
    // OPERATION must be 0 or 1, passed on as a flag to moveUserDepartment.
    if ((operation != 0 && operation != 1) ||
        !c.db().moveUserDepartment(user, c.num("ID_DEPARTMENT"), operation == 1)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    c.answer({});
    pushUserChanges(c, {user});
}

void departmentSchedules(TRequestContext& c)
{
    // Code 106 moves a schedule for a department; code 107, the other code sent here, answers the
    // list.
    if (c.req.exe == 106) {
        const qint64 operation = c.num("OPERATION");
        if ((operation != 0 && operation != 1) ||
            !c.db().moveDepartmentSchedule(c.num("ID_DEPARTMENT"), c.num("ID_SCHEDULE"), operation == 1)) {
            c.error(kErrorInvalidOperation);
            return;
        }
        c.answer({});
        return;
    }
    c.answer(c.db().departmentScheduleList());
}

void reschedule(TRequestContext& c)
{
    const qint64 days = c.num("DAYS");
    // DAYS must be 1 to 99; an accepted request is logged and answered empty.
    if (days < 1 || days > 99) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "recomputed the shifts of" << days << "days";
    c.answer({});
}

void templateAccessSet(TRequestContext& c)
{
    const auto departments = idList(c.text("DEPT_USER"));
    const qint64 id = c.num("ID");
    // CMD must be 0 and DEPT_USER a non-empty ID list, and the template must exist before
    // setDepartmentTemplate runs.
    if (c.num("CMD") != 0 || !departments || departments->isEmpty() || !c.db().templateExists(id) ||
        !c.db().setDepartmentTemplate(*departments, id)) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "gave template" << id << "to departments"
                                       << c.text("DEPT_USER");
    c.answer({});
}

void jobPositionChange(TRequestContext& c)
{
    const qint64 id = c.num("ID_JOB_POSITION");
    QList<qint64> moved;
    bool done = false;
    switch (c.req.exe) {
    case 117: {
        const QString name = c.text("DESCRIPTION");
        // The name must not be blank and has at most 200 characters, counted with its blanks.
        done = !name.trimmed().isEmpty() && name.size() <= 200 && c.db().addJobPosition(name) > 0;
        break;
    }
    case 118: {
        // A name renames; without one the position moves to ORDER_ID.
        const QString name = c.text("DESCRIPTION");
        // With a blank name the position moves to ORDER_ID; otherwise it is renamed, with the same
        // 200-character limit.
        done = name.trimmed().isEmpty() ? c.db().moveJobPosition(id, c.num("ORDER_ID"))
                                        : name.size() <= 200 && c.db().renameJobPosition(id, name);
        break;
    }
    case 119:
        // deleteJobPosition fills moved with the holders that lost the position.
        done = c.db().deleteJobPosition(id, &moved);
        break;
    case 120:
        done = c.db().setUserJobPosition(c.num("ID_USER"), id);
        // Only a successful assignment announces the holder.
        if (done)
            moved << c.num("ID_USER");
        break;
    default:
        break;
    }
    if (!done) {
        c.error(kErrorInvalidOperation);
        return;
    }
    qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "changed job positions:" << c.req.uid;
    c.answer({});
    // Holders in moved get their new records pushed after the answer.
    pushUserChanges(c, moved);
}

} // namespace

TRequestHandlers::TRequestHandlers(TStandInServer& server) : m_server(server)
{
    installAll();
}

// m_byCode is keyed by code, and a second add with the same code replaces the first, since Qt's
// insert replaces an existing key.
void TRequestHandlers::add(int code, QStringList uids, bool needsSession, int right,
                           std::function<void(TRequestContext&)> run)
{
    m_byCode.insert(code, Entry{std::move(uids), needsSession, right, std::move(run)});
}

void TRequestHandlers::installAll()
{
    // Sign-in and operators: the list is what the sign-in window shows.
    add(80, {Uid::login}, false, 0, [](TRequestContext& c) { Operators::List({c.server, c.session, c.req, c.qry}); });
    // Sign-in and the list before it need no session and no right; every later entry needs a
    // session.
    add(252, {Uid::l0g1n}, false, 0, [](TRequestContext& c) { Operators::SignIn({c.server, c.session, c.req, c.qry}); });
    add(114, {Uid::software_user_rights}, true, 0,
        [](TRequestContext& c) { Operators::Rights({c.server, c.session, c.req, c.qry}); });
    add(115, {Uid::check_admin_exist}, true, rightManageOperators,
        [](TRequestContext& c) { Operators::CheckExists({c.server, c.session, c.req, c.qry}); });
    add(94, {Uid::add_admin}, true, rightManageOperators,
        [](TRequestContext& c) { Operators::Add({c.server, c.session, c.req, c.qry}); });
    // Editing checks the right itself: one's own password needs none.
    add(95, {Uid::edit_admin}, true, 0, [](TRequestContext& c) { Operators::Edit({c.server, c.session, c.req, c.qry}); });
    add(82, {Uid::delete_admin}, true, rightManageOperators,
        [](TRequestContext& c) { Operators::Delete({c.server, c.session, c.req, c.qry}); });
    add(126, {Uid::software_user_incharge}, true, rightManageOperators,
        [](TRequestContext& c) { Operators::InCharge({c.server, c.session, c.req, c.qry}); });
    // Start-up requests of the main window.
    add(122, {Uid::getlogstatus}, true, 0, logStatus);
    add(4, {Uid::getcustomclient}, true, 0, customClient);
    // Code 81 goes through scheduleList to the work-time module.
    add(81, {Uid::getschedulelist}, true, 0, scheduleList);
    add(96, {Uid::check_for_update}, true, 0, checkForUpdate);
    add(197, {Uid::download_file}, true, 0, downloadFile);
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
    // The next planned shifts of a holder: this server keeps no day plans, so none.
    add(199, {Uid::get_single_user_schedule}, true, 0, [](TRequestContext& c) { c.answer({}); });
    add(231, {Uid::getcardlist}, true, 0, userCards);
    add(228, {Uid::addedituser}, true, rightManageUsers, [](TRequestContext& c) { saveUser(c, true); });
    // 228 adds and 229 edits, both under the same UID; the code chooses the mode.
    add(229, {Uid::addedituser}, true, rightManageUsers, [](TRequestContext& c) { saveUser(c, false); });
    add(232, {Uid::deleteuser}, true, rightManageUsers, deleteUser);
    add(39, {Uid::check_user_exists}, true, 0, checkUserExists);
    // Codes 16 to 18 share one handler, which tells removal (18) from setting access by the code.
    add(16, {Uid::cardoperation}, true, rightManageUsers, cardOperation);
    add(17, {Uid::cardoperation}, true, rightManageUsers, cardOperation);
    add(18, {Uid::cardoperation}, true, rightManageUsers, cardOperation);
    // Remote opening: only the relays the operator has been permitted.
    add(23, {Uid::cardoperation}, true, rightRemoteOpening, [](TRequestContext& c) {
        // handle has already checked rightRemoteOpening; this adds the per-relay permission before
        // relayOpen runs its own checks.
        if (!Operators::MayOpenRelay(c.db(), c.session.operatorId(), c.session.accessLevel(), c.num("ID_CONTROLLER"),
                                     int(c.num("RELAY")))) {
            qCWarning(lcServerRequests).noquote() << c.session.operatorName() << "may not open relay" << c.num("RELAY")
                                                  << "of controller" << c.num("ID_CONTROLLER");
            c.error(kErrorInvalidOperation);
            return;
        }
        relayOpen(c);
    });
    add(84, {Uid::scan_card}, true, rightManageUsers, scanCard);
    // Scheduled outputs.
    add(97, {Uid::schedule_output_list}, true, 0, scheduleOutputs);
    add(98, {Uid::schedule_output_add}, true, rightScheduledOutput, scheduleOutputs);
    add(99, {Uid::schedule_output_edit}, true, rightScheduledOutput, scheduleOutputs);
    add(100, {Uid::schedule_output_delete}, true, rightScheduledOutput, scheduleOutputs);
    // Codes 21 and 5 share one UID: 21 relays user changes and 5 controller changes.
    add(21, {Uid::uid_broadcast}, true, 0, [](TRequestContext& c) { relayChange(c, 2, "ID_USER"); });
    // Controllers.
    add(225, {Uid::controllerlist}, true, 0, controllerList);
    add(9, {Uid::getsinglecontroller}, true, 0, singleController);
    add(101, {Uid::digital_inputs_list}, true, 0, digitalInputList);
    add(6, {Uid::controlleroperation}, true, rightManageControllers, controllerOperation);
    add(7, {Uid::controlleroperation}, true, rightManageControllers, controllerOperation);
    add(8, {Uid::controlleroperation}, true, rightManageControllers, controllerOperation);
    add(20, {Uid::rfidcardupload}, true, rightManageControllers, cardUpload);
    // TYPE 1 is the schedule workbook of the monthly grid (ScheduleImport.h).
    add(196, {Uid::import_file}, true, rightManageUsers, [](TRequestContext& c) {
        // Only TYPE 1 is a schedule import; every other TYPE goes to importFile.
        if (c.num("TYPE") != 1)
            return importFile(c);
        const auto bytes = ScheduleImport::BytesOf(c.qry["DATA"]);
        const ScheduleImport::TResult r =
            bytes ? ScheduleImport::Import(c.db(), *bytes) : ScheduleImport::TResult{ScheduleImport::Unreadable};
        qCInfo(lcServerRequests).noquote() << c.session.operatorName() << "imported schedules" << c.text("FILENAME")
                                           << "status" << int(r.status) << "employees" << r.employees;
        c.answer({object([&](TJsonWriter& w) { w.field("STATUS", int(r.status)); })});
    });
    add(133, {Uid::abonaments_for_department}, true, rightManageUsers,
        [](TRequestContext& c) { copyAccess(c, "department"); });
    add(134, {Uid::abonaments_for_jobposition}, true, rightManageUsers,
        [](TRequestContext& c) { copyAccess(c, "job position"); });
    add(5, {Uid::uid_broadcast}, true, 0,
        [](TRequestContext& c) { relayChange(c, 3, "ID_CONTROLLER"); });
    // Time zones, access templates and zones.
    add(160, {Uid::timezone_get}, true, 0, timeZoneGet);
    add(161, {Uid::timezone_set}, true, rightManageTimeZones, timeZoneSet);
    add(109, {Uid::template_access_list}, true, 0, templateList);
    add(110, {Uid::template_access_controller_list}, true, 0, templateControllers);
    add(102, {Uid::zone_list}, true, 0, zoneList);
    add(103, {Uid::zone_add}, true, rightSettingsMenu, zoneChange);
    add(104, {Uid::zone_delete}, true, rightSettingsMenu, zoneChange);
    add(105, {Uid::zone_edit}, true, rightSettingsMenu, zoneChange);
    add(112, {Uid::zone_assign_controller}, true, rightSettingsMenu, zoneChange);
    // Reports read from the history.
    add(32, {Uid::report_chronological}, true, rightChronologicalReport,
        [](TRequestContext& c) { historyReport(c, History::Chronological); });
    add(75, {Uid::report_abonamenti}, true, rightSubscriptionsReport,
        [](TRequestContext& c) { historyReport(c, History::Subscriptions); });
    add(76, {Uid::report_leave_reasons}, true, rightAbsenceReasonsReport,
        [](TRequestContext& c) { historyReport(c, History::LeaveReasons); });
    add(77, {Uid::get_leave_reasons}, true, 0, [](TRequestContext& c) { c.answer(History::KnownReasons(c.db())); });
    add(78, {Uid::set_leave_reasons}, true, rightAbsenceReasonsReport, setLeaveReason);
    // Employee access, event log, card trail, invalid access, card use.
    add(116, {Uid::report_user_access}, true, rightUserAccessReport,
        [](TRequestContext& c) { historyReport(c, HistoryQueries6::UserAccess); });
    add(123, {Uid::query_logs}, true, rightEventLogReport,
        [](TRequestContext& c) { historyReport(c, HistoryQueries6::Logs); });
    add(51, {Uid::card_tracking}, true, rightCardTrackingReport,
        [](TRequestContext& c) { historyReport(c, HistoryQueries6::CardTracking); });
    add(57, {Uid::invalid_access}, true, rightInvalidAccessReport,
        [](TRequestContext& c) { historyReport(c, HistoryQueries6::InvalidAccess); });
    add(49, {Uid::card_use_times}, true, rightCardUseReport,
        [](TRequestContext& c) { historyReport(c, HistoryQueries6::CardUseTimes); });
    // Attendance of a day and the first entry / last exit of each day.
    add(50, {Uid::user_here_or_not}, true, rightAttendanceReport,
        [](TRequestContext& c) { historyReport(c, Attendance::HereOrNot); });
    add(48, {Uid::report_user_late_early}, true, rightLateEarlyReport,
        [](TRequestContext& c) { historyReport(c, Attendance::LateEarly); });
    // Passage counters, temperatures, presence in zones, remote openings.
    add(41, {Uid::getinputcount}, true, 0, [](TRequestContext& c) { historyReport(c, HistoryQueries7::InputCounts); });
    add(70, {Uid::temperature_list}, true, 0,
        [](TRequestContext& c) { historyReport(c, HistoryQueries7::Temperatures); });
    add(113, {Uid::report_zone}, true, 0, [](TRequestContext& c) { c.answer(HistoryQueries7::ZonePresence(c.db())); });
    add(35, {Uid::remote_relay_open}, true, 0,
        [](TRequestContext& c) { historyReport(c, HistoryQueries7::RemoteOpenings); });
    // Departments, job positions, department shifts and templates.
    add(88, {Uid::department_change}, true, rightSettingsMenu, departmentChange);
    add(89, {Uid::department_change}, true, rightSettingsMenu, departmentChange);
    add(93, {Uid::department_user_change}, true, rightSettingsMenu, departmentUserMove);
    add(106, {Uid::department_schedule_move}, true, rightSettingsMenu, departmentSchedules);
    add(107, {Uid::department_schedule_list}, true, 0, departmentSchedules);
    add(108, {Uid::reschedule}, true, rightSettingsMenu, reschedule);
    // Shifts (the shift list is above), day plans, templates, holidays, work time.
    add(83, {Uid::addschedule}, true, rightSettingsMenu, workTime);
    add(85, {Uid::deleteschedule}, true, rightSettingsMenu, workTime);
    add(86, {Uid::confirmschedule}, true, rightSettingsMenu, workTime);
    add(64, {Uid::set_day_schedule_user}, true, rightManageShifts, workTime);
    add(65, {Uid::get_day_schedule_user}, true, 0, workTime);
    add(74, {Uid::worktemplate_list}, true, 0, workTime);
    // The table leaves the right at 0 because the work-time request checks its own right.
    add(71, {Uid::worktemplate_add}, true, 0, workTime); // right 16 or 25, checked by the request
    add(72, {Uid::worktemplate_edit}, true, 0, workTime);
    add(73, {Uid::worktemplate_delete}, true, 0, workTime);
    add(52, {Uid::get_holiday_list}, true, 0, workTime);
    add(53, {Uid::add_holiday}, true, rightSettingsMenu, workTime);
    add(54, {Uid::delete_holiday}, true, rightSettingsMenu, workTime);
    add(55, {Uid::edit_holiday}, true, rightSettingsMenu, workTime);
    add(56, {Uid::edit_holiday}, true, rightSettingsMenu, workTime);
    add(87, {Uid::set_worktime_unspecified}, true, rightWorkTimeReport, workTime);
    add(33, {Uid::report_worktime_advanced}, true, rightWorkTimeReport, workTime);
    // Forms 76/19 as workbooks, and the readers that count for each employee's work time.
    static const auto answerForms = [](TRequestContext& c, const Forms::TAnswer& a) {
        if (a.error != 0)
            c.error(a.error);
        else
            c.answer(a.body);
    };
    add(34, {Uid::clientrequest_form_19_76}, true, rightForms76and19,
        [](TRequestContext& c) { answerForms(c, Forms::Form(c.db(), c.qry)); });
    add(60, {Uid::get_worktime_point}, true, 0, [](TRequestContext& c) { answerForms(c, Forms::Points(c.db(), c.qry)); });
    add(59, {Uid::set_worktime_point}, true, rightManageShifts,
        [](TRequestContext& c) { answerForms(c, Forms::SavePoints(c.db(), c.qry)); });
    // Absence reasons and the absences of one employee.
    static const auto answerAbsences = [](TRequestContext& c, const Absences::TAnswer& a) {
        if (a.error != 0)
            c.error(a.error);
        else
            c.answer(a.body);
    };
    add(62, {Uid::get_absent_list}, true, 0,
        [](TRequestContext& c) { answerAbsences(c, Absences::ReasonList(c.db())); });
    add(63, {Uid::get_absent_list_user}, true, 0,
        [](TRequestContext& c) { answerAbsences(c, Absences::UserAbsences(c.db(), c.qry)); });
    add(26, {Uid::dummyexecsql}, true, rightManageShifts, [](TRequestContext& c) {
        answerAbsences(c, Absences::SetStatuses(c.db(), c.qry, c.session.operatorName()));
    });
    add(111, {Uid::template_access_set}, true, rightSettingsMenu, templateAccessSet);
    add(117, {Uid::job_position_add}, true, rightSettingsMenu, jobPositionChange);
    add(118, {Uid::job_position_edit}, true, rightSettingsMenu, jobPositionChange);
    add(119, {Uid::job_position_delete}, true, rightSettingsMenu, jobPositionChange);
    add(120, {Uid::job_position_user}, true, rightSettingsMenu, jobPositionChange);
    // E-mailed report schedules (right 21) and copies of the database: a copy
    // with right 25, a restore with right 23, the list of copies with either.
    add(58, {Uid::email_schedule_list}, true, rightEmailSchedule,
        [](TRequestContext& c) { MailBackup::ScheduleList({c.server, c.session, c.req, c.qry}); });
    add(46, {Uid::email_settings_load}, true, rightEmailSchedule,
        [](TRequestContext& c) { MailBackup::ScheduleLoad({c.server, c.session, c.req, c.qry}); });
    add(42, {Uid::dummyexecsql}, true, rightEmailSchedule,
        [](TRequestContext& c) { MailBackup::ScheduleSave({c.server, c.session, c.req, c.qry}); });
    add(43, {Uid::dummyexecsql}, true, rightEmailSchedule,
        [](TRequestContext& c) { MailBackup::ScheduleDelete({c.server, c.session, c.req, c.qry}); });
    add(44, {Uid::email_settings_test}, true, rightEmailSchedule,
        [](TRequestContext& c) { MailBackup::ScheduleTest({c.server, c.session, c.req, c.qry}); });
    add(241, {Uid::db_getlist}, true, 0,
        [](TRequestContext& c) { MailBackup::BackupList({c.server, c.session, c.req, c.qry}); });
    add(240, {Uid::db_backup}, true, rightSettingsMenu,
        [](TRequestContext& c) { MailBackup::Backup({c.server, c.session, c.req, c.qry}); });
    add(242, {Uid::db_restore}, true, rightRestoreDatabase,
        [](TRequestContext& c) { MailBackup::Restore({c.server, c.session, c.req, c.qry}); });
    // The picture of a user has no command code of its own.
    // Cameras on the controllers' triggers (read by every main window for the
    // live picture) and the snapshots taken for events.
    static const auto answerSnap = [](TRequestContext& c, const Snapshots::TAnswer& a) {
        if (a.error != 0)
            c.error(a.error);
        else
            c.answer(a.body);
    };
    add(24, {Uid::controller_camera_list_get}, true, 0,
        [](TRequestContext& c) { answerSnap(c, Snapshots::Cameras(c.db())); });
    add(25, {Uid::controller_camera_list_set}, true, rightVideoSettings,
        [](TRequestContext& c) { answerSnap(c, Snapshots::SaveCameras(c.db(), c.qry)); });
    add(40, {Uid::get_camera_preview_snapshot}, true, rightVideoSettings,
        [](TRequestContext& c) { answerSnap(c, Snapshots::TestPicture(c.qry, QDateTime::currentDateTime())); });
    add(36, {Uid::get_snapshot_list}, true, rightViewSnapshots,
        [](TRequestContext& c) { answerSnap(c, Snapshots::List(c.db(), c.qry)); });
    add(38, {Uid::get_single_snapshot}, true, rightViewSnapshots,
        [](TRequestContext& c) { answerSnap(c, Snapshots::Frames(c.db(), c.qry)); });
    add(37, {Uid::delete_snapshot}, true, rightDeleteSnapshots,
        [](TRequestContext& c) { answerSnap(c, Snapshots::Remove(c.db(), c.qry)); });
    // Virtual starts and stops of shifts (right 24); records for a whole
    // department at once (an ID_USERS array) need right 30 as well.
    static const auto answerVirtual = [](TRequestContext& c, const VirtualDay::TAnswer& a) {
        if (a.error != 0)
            c.error(a.error);
        else
            c.answer(a.body);
    };
    add(66, {Uid::virtual_dayover_add}, true, rightCloseDay, [](TRequestContext& c) {
        // A department-wide record (ID_USERS present) also needs rightCloseDayForDepartment.
        if (c.qry["ID_USERS"].exists() && !c.session.hasRight(rightCloseDayForDepartment))
            return c.error(kErrorInvalidOperation);
        answerVirtual(c, VirtualDay::Add(c.db(), c.qry, c.session.operatorId(), c.session.operatorName()));
    });
    add(67, {Uid::virtual_dayover_list}, true, rightCloseDay,
        [](TRequestContext& c) { answerVirtual(c, VirtualDay::List(c.db(), c.qry)); });
    add(68, {Uid::virtual_dayover_del}, true, rightCloseDay,
        [](TRequestContext& c) { answerVirtual(c, VirtualDay::Delete(c.db(), c.qry)); });
    add(69, {Uid::virtual_dayover_date}, true, rightCloseDay,
        [](TRequestContext& c) { answerVirtual(c, VirtualDay::Date(c.db(), c.qry)); });
    // The picture has no code, so it is found only by UID prefix when no code entry matches.
    m_byUid.insert(QLatin1String(Uid::getpicture), Entry{{Uid::getpicture}, true, 0, picture});
}

void TRequestHandlers::bindStoredSession(TServerSession& session, const QString& token)
{
    // An empty token cannot name a stored session.
    if (token.isEmpty())
        return;
    // Stored sessions are looked up by the key made from the token, not by the token text.
    const auto stored = m_server.database().sessionByHash(Passwords::sessionKey(token));
    if (!stored)
        return;
    const auto op = m_server.database().operatorById(stored->operatorId);
    if (!op) {
        // A stored session whose operator no longer exists is removed, so the token can no longer
        // bind.
        m_server.database().removeSession(Passwords::sessionKey(token));
        return;
    }
    session.signIn(token, op->id, op->name, op->accessLevel);
    // The last activity comes from the store, so a session resumed after a long pause still faces
    // handle's idle check and can expire at once.
    session.touch(stored->lastActivity);
    session.setStoredActivity(stored->lastActivity);
    qCInfo(lcServerRequests).noquote() << op->name << "continues the session on" << session.peer();
}

void TRequestHandlers::handle(TServerSession& session, const QByteArray& frame)
{
    TWireRequest req;
    QString why;
    // Frames that are not JSON or carry no address are dropped without an answer; a BadShape frame
    // is answered with an error under its own UID and handle.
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
    // The code is tried first; only an unknown code falls back to the UID prefixes.
    auto it = m_byCode.constFind(req.exe);
    if (it != m_byCode.constEnd()) {
        entry = &it.value();
    } else {
        for (auto u = m_byUid.constBegin(); u != m_byUid.constEnd(); ++u)
            if (uid.startsWith(u.key()))
                entry = &u.value();
    }
    bool uidFits = false;
    // The request's UID, in lower case, must start with one of the entry's UIDs, so a known code
    // sent with another request's UID is refused.
    if (entry)
        for (const QString& c : entry->uids)
            uidFits |= uid.startsWith(c);
    if (!entry || !uidFits) {
        qCWarning(lcServerRequests).noquote() << "unknown request" << req.uid << "code" << req.exe
                                        << "from" << session.peer();
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
        return;
    }

    // An unreadable QRY is refused before any session or right check.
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
        // After any rebinding, the request's session text must still equal the connection's token,
        // or it is refused as an invalid credential.
        if (!session.signedIn() || !Passwords::equalTexts(req.session, session.token())) {
            session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidCredential));
            return;
        }
        const qint64 now = m_server.now();
        // With an idle limit of 30 minutes, a request 31 minutes after the last one removes the
        // stored session, signs the connection out and answers that the session expired.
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
    // The right is checked after the session, so a request without a valid session gets the
    // credential error before any rights error.
    if (entry->right != 0 && !session.hasRight(entry->right)) {
        qCWarning(lcServerRequests).noquote() << session.operatorName() << "lacks right" << entry->right
                                        << "for" << req.uid;
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
        return;
    }

    TRequestContext ctx{m_server, session, req, qry.root()};
    // A change that names its audit code goes to the operators' audit log.
    if (session.signedIn() && ctx.qry["LOG_FUNC"].exists()) {
        TEventRow audit;
        audit.kind = THistoryKind::Audit;
        audit.time = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        audit.admin = session.operatorId();
        audit.value = ctx.num("LOG_FUNC");
        m_server.database().addEvents({audit});
    }
    try {
        // A std::exception from a handler answers the general error; other exceptions are not
        // caught here.
        entry->run(ctx);
    } catch (const std::exception& e) {
        qCWarning(lcServerRequests).noquote() << "request" << req.uid << "failed:" << e.what();
        session.send(ErrorFrame(req.uid, req.hndl, kErrorInvalidOperation));
    }
}
