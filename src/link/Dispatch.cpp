#include "link/Dispatch.h"
#include "wire/Uids.h"

#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "model/Picture.h"
#include "model/RecordReaders.h"
#include "platform/ResultNotice.h"
#include "wire/Cp1251.h"
#include "wire/Protocol.h"

#include <QLoggingCategory>
#include <QVariantMap>
#include <array>

Q_LOGGING_CATEGORY(lcDispatch, "quorvel.link.dispatch")

namespace {

// The routing table, in test order: the first constant found inside the
// lower-cased UID decides, so a constant that contains another comes first
// ("get_absent_list_user" before "get_absent_list").
constexpr std::array<std::string_view, 75> kRoutes = {
    Uid::uid_broadcast,               // 1
    Uid::userlist,                    // 2
    Uid::getsingleuser,               // 3
    Uid::controllerlist,              // 4
    Uid::getsinglecontroller,         // 5
    Uid::getcardlist,                 // 6
    Uid::login,                       // 7
    Uid::l0g1n,                       // 8
    Uid::controlleroperation,         // 9
    Uid::getdepartmentlist,           // 10
    Uid::job_position_list,           // 11
    Uid::getdepartmentstream,         // 12
    Uid::getrestintervals,            // 13
    Uid::getschedulelist,             // 14
    Uid::dummyexecsql,                // 15
    Uid::addschedule,                 // 16
    Uid::db_getlist,                  // 17
    Uid::report_chronological,        // 18
    Uid::report_user_access,          // 19
    Uid::report_worktime_advanced,    // 20
    Uid::clientrequest_form_19_76,    // 21
    Uid::email_settings_load,         // 22
    Uid::remote_relay_open,           // 23 (also "report_remote_relay_open")
    Uid::timezone_get,                // 24
    Uid::get_snapshot_list,           // 25
    Uid::get_single_snapshot,         // 26
    Uid::controller_camera_list_get,  // 27
    Uid::check_user_exists,           // 28
    Uid::check_admin_exist,           // 29
    Uid::get_camera_preview_snapshot, // 30
    Uid::getinputcount,               // 31
    Uid::report_user_late_early,      // 32
    Uid::card_use_times,              // 33
    Uid::card_tracking,               // 34
    Uid::user_here_or_not,            // 35
    Uid::get_holiday_list,            // 36
    Uid::invalid_access,              // 37
    Uid::email_schedule_list,         // 38
    Uid::get_worktime_point,          // 39
    Uid::get_absent_list_user,        // 40
    Uid::get_absent_list,             // 41
    Uid::get_day_schedule_user,       // 42
    Uid::virtual_dayover_list,        // 43
    Uid::virtual_dayover_date,        // 44
    Uid::temperature_list,            // 45
    Uid::check_for_update,            // 46
    Uid::scan_card,                   // 47
    Uid::schedule_output_list,        // 48
    Uid::schedule_output_add,         // 49
    Uid::schedule_output_edit,        // 50
    Uid::schedule_output_delete,      // 51
    Uid::digital_inputs_list,         // 52
    Uid::zone_list,                   // 53
    Uid::report_zone,                 // 54
    Uid::software_user_rights,        // 55
    Uid::software_user_incharge,      // 56
    Uid::query_logs,                  // 57
    Uid::getlogstatus,                // 58
    Uid::getcustomclient,             // 59
    Uid::workstation_list,            // 60
    Uid::workstationuser_list,        // 61
    Uid::worktemplate_list,           // 62
    Uid::worktemplate_add,            // 63
    Uid::worktemplate_edit,           // 64
    Uid::worktemplate_delete,         // 65
    Uid::import_file,                 // 66
    Uid::download_file,               // 67
    Uid::report_abonamenti,           // 68
    Uid::department_schedule_list,    // 69
    Uid::report_leave_reasons,        // 70
    Uid::get_leave_reasons,           // 71
    Uid::get_single_user_schedule,    // 72
    Uid::template_access_list,        // 73
    Uid::template_access_controller_list, // 74
    Uid::getpicture,                  // 75
};

std::array<TFrameReader, kRoutes.size() + 1>& readers()
{
    static std::array<TFrameReader, kRoutes.size() + 1> r;
    return r;
}

// The first halves of the rows whose reader comes in two halves.
std::array<TFramePreparer, kRoutes.size() + 1>& preparers()
{
    static std::array<TFramePreparer, kRoutes.size() + 1> p;
    return p;
}

std::array<TBroadcastReader, 256>& broadcastReaders()
{
    static std::array<TBroadcastReader, 256> r;
    return r;
}

int rowOf(std::string_view uidConstant)
{
    for (size_t i = 0; i < kRoutes.size(); ++i)
        if (kRoutes[i] == uidConstant)
            return int(i) + 1;
    return 0;
}

TLinkCall g_acknowledged;
TLinkCall g_responded;

void callAcknowledged(const QString& uid)
{
    if (g_acknowledged)
        g_acknowledged(uid);
    else if (ClientThread)
        ClientThread->SetAcknowledged(uid);
}

void callResponded(const QString& uid)
{
    if (g_responded)
        g_responded(uid);
    else if (ClientThread)
        ClientThread->SetResponded(uid);
}

// --- Readers of their own that need no record class ------------------------

// "l0g1n": the session of the sign-in, or the server's reason for refusing it.
void readLogin(const TFrameBody& body, TDispatchContext&)
{
    if (body.size() != 1) {
        LinkStatus().setSession(QString());
        LinkStatus().setLoginError(QStringLiteral("Invalid response"));
        return;
    }
    const JsonValue e = body.at(0);
    if (e.contains("SESSION")) {
        LinkStatus().setSession(e["SESSION"].text());
        LinkStatus().setLoginError(QString());
    } else if (e.contains("Error")) {
        LinkStatus().setLoginError(e["Error"].text());
        LinkStatus().setSession(QString());
    }
}

void readDummyExecSql(const TFrameBody& body, TDispatchContext&)
{
    if (body.size() == 1 && body.at(0).contains("ID"))
        LastInsertID = body.at(0)["ID"].toInt64(-1, -1);
}

void readAddSchedule(const TFrameBody& body, TDispatchContext& ctx)
{
    for (qsizetype i = 0; i < body.size(); ++i) {
        const JsonValue e = body.at(i);
        if (e.isObject() && e.contains("ID"))
            ctx.count = e["ID"].toLow32(0, 0);
    }
}

void readExistsCheck(const TFrameBody& body, TDispatchContext&)
{
    ExistsCheckResult = 5;
    const JsonValue r = body.at(0)["RESULT"];
    if (r.exists())
        ExistsCheckResult = quint8(r.toInt(0, 0) & 0xFF);
}

void readCheckForUpdate(const TFrameBody& body, TDispatchContext& ctx)
{
    if (body.size() != 1)
        return;
    const JsonValue e = body.at(0);
    AvailableVersion = e["VERSION"].text();
    ctx.noticeValue = AvailableVersion;
    // A port outside 1..65535 cannot be connected to; keep the default then.
    const qint32 port = e["PORT"].toInt(8082, 8082);
    AvailableUpdaterPort = (port >= 1 && port <= 65535) ? quint16(port) : quint16(8082);
}

void readScanCard(const TFrameBody& body, TDispatchContext&)
{
    ScannedCard = 0;
    const JsonValue c = body.at(0)["CARD"];
    if (c.exists())
        ScannedCard = c.toLow32(0, 0);
}

void readScheduleOutputId(const TFrameBody& body, TDispatchContext&)
{
    if (body.size() == 1 && body.at(0).contains("ID"))
        ScheduleOutputNewID = body.at(0)["ID"].toInt(0, 0);
}

void readWorkTemplateId(const TFrameBody& body, TDispatchContext&)
{
    if (body.size() == 1 && body.at(0).contains("ID_TEMPLATE"))
        WorkTemplateNewID = body.at(0)["ID_TEMPLATE"].toInt(-1, -1);
}

void readImportFile(const TFrameBody& body, TDispatchContext& ctx)
{
    ImportStatus = body.at(0)["STATUS"].toInt(-1, -1);
    ImportRefusals.clear();
    for (qsizetype i = 1; i < body.size(); ++i)
        if (body.at(i).contains("LINE"))
            ImportRefusals.append({body.at(i)["LINE"].toInt(0, 0), body.at(i)["STATUS"].toInt(-1, -1)});
    ctx.noticeValue = ImportStatus;
}

void readLogStatus(const TFrameBody& body, TDispatchContext& ctx)
{
    LogStatus = body.at(0)["STATUS"].toInt(0, 0);
    ctx.noticeValue = LogStatus;
}

void readCustomClient(const TFrameBody& body, TDispatchContext& ctx)
{
    ClientVariant = body.at(0)["CLIENT_ID"].toInt(0, 0);
    ctx.noticeValue = ClientVariant;
}

// "clientrequest_form_19_76": a workbook sent as text, at most SIZE bytes of it.
// The server sends the file's bytes as characters of its 8-bit Cyrillic code
// page; each becomes its byte again. Text that cannot have come from that
// code page leaves no file (a broken workbook is never handed on). The notice
// carries the bytes too (empty when there is no file), so the window saves
// this answer's file whatever answer replaced FileStream in the meantime.
void readForm1976(const TFrameBody& body, TDispatchContext& ctx)
{
    FileStream.clear();
    ctx.noticeValue = QByteArray();
    const JsonValue e = body.at(0);
    if (!e.contains("XLS") || !e.contains("SIZE"))
        return;
    const qint64 size = e["SIZE"].toInt64(0, 0);
    if (size == 0)
        return;
    qsizetype at = -1;
    const auto bytes = Cp1251::toBytes(e["XLS"].text(), &at);
    if (!bytes) {
        qCWarning(lcDispatch) << "clientrequest_form_19_76: XLS has a character outside the code page at" << at
                              << "; answer ignored";
        return;
    }
    FileStream = bytes->left(qsizetype(qBound<qint64>(0, size, bytes->size())));
    ctx.noticeValue = FileStream;
}

// "download_file": Base64 DATA into FileStream, its name kept as a bare file name.
// The notice carries the file itself (FILENAME as sent, DATA decoded, SIZE as
// sent): several downloads in a row each reach their window with their own file,
// whatever answer replaced the holders in the meantime.
void readDownloadFile(const TFrameBody& body, TDispatchContext& ctx)
{
    FileStream.clear();
    DownloadFileName.clear();
    const JsonValue e = body.at(0);
    if (!e.contains("FILENAME") || !e.contains("DATA") || !e.contains("SIZE"))
        return;
    if (e["SIZE"].toInt64(0, 0) == 0)
        return;
    QByteArray b64 = e["DATA"].text().toLatin1();
    b64.removeIf([](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
    auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qCWarning(lcDispatch) << "download_file: DATA is not Base64; answer ignored";
        return;
    }
    FileStream = *decoded;
    DownloadFileName = SanitizeFileName(e["FILENAME"].text());
    ctx.noticeValue = QVariantMap{{QStringLiteral("FILENAME"), e["FILENAME"].text()},
                                  {QStringLiteral("DATA"), FileStream},
                                  {QStringLiteral("SIZE"), e["SIZE"].toInt64(0, 0)}};
}

void readPicture(const TFrameBody& body, TDispatchContext&)
{
    UserPicture = QImage();
    const JsonValue p = body.at(0)["PICTURE"];
    if (p.exists()) {
        const std::string_view b64 = p.utf8();
        UserPicture = Base64ToBitmap(QByteArrayView(b64.data(), qsizetype(b64.size())));
    }
}

void readBroadcastRow(const TFrameBody& body, TDispatchContext& ctx)
{
    ReadBroadcast(body, ctx.count);
}

void installBuiltInReaders()
{
    auto& r = readers();
    r.fill(TFrameReader());
    preparers().fill(TFramePreparer());
    r[rowOf(Uid::uid_broadcast)] = readBroadcastRow;
    r[rowOf(Uid::l0g1n)] = readLogin;
    r[rowOf(Uid::dummyexecsql)] = readDummyExecSql;
    r[rowOf(Uid::addschedule)] = readAddSchedule;
    r[rowOf(Uid::clientrequest_form_19_76)] = readForm1976;
    r[rowOf(Uid::check_user_exists)] = readExistsCheck;
    r[rowOf(Uid::check_admin_exist)] = readExistsCheck;
    r[rowOf(Uid::check_for_update)] = readCheckForUpdate;
    r[rowOf(Uid::scan_card)] = readScanCard;
    r[rowOf(Uid::schedule_output_add)] = readScheduleOutputId;
    r[rowOf(Uid::schedule_output_edit)] = readScheduleOutputId;
    r[rowOf(Uid::getlogstatus)] = readLogStatus;
    r[rowOf(Uid::getcustomclient)] = readCustomClient;
    r[rowOf(Uid::worktemplate_add)] = readWorkTemplateId;
    r[rowOf(Uid::worktemplate_edit)] = readWorkTemplateId;
    r[rowOf(Uid::worktemplate_delete)] = readWorkTemplateId;
    r[rowOf(Uid::import_file)] = readImportFile;
    r[rowOf(Uid::download_file)] = readDownloadFile;
    r[rowOf(Uid::getpicture)] = readPicture;
}

struct BuiltInsInstaller {
    BuiltInsInstaller() { installBuiltInReaders(); }
};

void ensureReaders()
{
    static BuiltInsInstaller once;
}

} // namespace

// --- Routing ------------------------------------------------------------------

int RouteRowCount()
{
    return int(kRoutes.size());
}

QString RouteConstant(int row)
{
    if (row < 1 || row > int(kRoutes.size()))
        return QString();
    const auto c = kRoutes[size_t(row - 1)];
    return QString::fromLatin1(c.data(), qsizetype(c.size()));
}

int RouteRow(const QString& lowerUid)
{
    const QByteArray uid = lowerUid.toUtf8();
    const std::string_view u(uid.constData(), size_t(uid.size()));
    for (size_t i = 0; i < kRoutes.size(); ++i)
        if (u.find(kRoutes[i]) != std::string_view::npos)
            return int(i) + 1;
    return 0;
}

bool RegisterReader(std::string_view uidConstant, TFrameReader reader)
{
    ensureReaders();
    const int row = rowOf(uidConstant);
    if (row == 0)
        return false;
    readers()[size_t(row)] = std::move(reader);
    preparers()[size_t(row)] = TFramePreparer();
    return true;
}

bool RegisterPreparedReader(std::string_view uidConstant, TFramePreparer prepare)
{
    ensureReaders();
    const int row = rowOf(uidConstant);
    if (row == 0)
        return false;
    if (!prepare) {
        readers()[size_t(row)] = TFrameReader();
        preparers()[size_t(row)] = TFramePreparer();
        return true;
    }
    readers()[size_t(row)] = [prepare](const TFrameBody& body, TDispatchContext& ctx) {
        if (TFrameCommit commit = prepare(body))
            commit(ctx);
    };
    preparers()[size_t(row)] = std::move(prepare);
    return true;
}

void ResetReaders()
{
    ensureReaders();
    installBuiltInReaders();
    broadcastReaders().fill(TBroadcastReader());
}

bool RegisterListReader(std::string_view uidConstant, TListHolder holder)
{
    return RegisterReader(uidConstant, [h = std::move(holder)](const TFrameBody& body,
                                                               TDispatchContext&) {
        ReadList(body, h);
    });
}

// --- Pushed frames ------------------------------------------------------------

void RegisterBroadcastReader(int source, TBroadcastReader reader)
{
    if (source < 0 || source > 255)
        return;
    broadcastReaders()[size_t(source)] = std::move(reader);
}

void ReadBroadcast(const TFrameBody& body, quint32 count)
{
    // Notices are carried by value, so there are no names of earlier
    // all-window notices to retire here.
    if (!LinkStatus().broadcastsEnabled() || body.size() < 3)
        return;
    const JsonValue head = body.at(0);
    if (!head.isObject() || !head.contains("SOURCE"))
        return;
    // Numbers inside pushed objects are read from their text with a default of 0.
    const quint8 source = quint8(head["SOURCE"].toInt64(0, 0) & 0xFF);
    const TQueueAction action = QueueActionFromBroadcastId(head["BROADCAST_ID"].toInt64(0, 0));

    switch (source) {
    case 4:
        BinResult = body.at(1)["BIN_RES"].toLow32(0, 0);
        return;
    default:
        if (const auto& reader = broadcastReaders()[source])
            reader(body, TBroadcastInfo{action, count});
        return;
    }
}

// --- Dispatch -----------------------------------------------------------------

void SetDispatchLinkCalls(TLinkCall acknowledged, TLinkCall responded)
{
    g_acknowledged = std::move(acknowledged);
    g_responded = std::move(responded);
}

namespace {
bool checkParsed(const JsonDocument& doc, qsizetype bytes);
} // namespace

bool DispatchFrame(const QByteArray& frame)
{
    const JsonDocument doc = JsonDocument::parse(frame);
    if (!checkParsed(doc, frame.size()))
        return false;
    DispatchResponse(doc.root());
    return true;
}

namespace {

// What the header (element 0) of a frame says.
struct THeader {
    bool valid = false; // an array with a header of at least two pairs
    QString version;
    quint32 count = 0;
    QString uid;
    qint32 hndl = 0;
    bool ack = false;
    int error = 0;
    // Blank version or UID: the frame is dropped.
    bool blank() const { return version.trimmed().isEmpty() || uid.trimmed().isEmpty(); }
};

THeader readHeader(const JsonValue& frame)
{
    THeader h;
    // 1. An array with at least a header.
    if (!frame.isArray() || frame.isEmpty())
        return h;
    // 2. The header needs at least two pairs.
    const JsonValue header = frame.at(0);
    if (!header.isObject() || header.size() < 2)
        return h;
    h.valid = true;

    // 3. Walk the header; keys ignoring case, every value read as text.
    auto is = [](std::string_view key, std::string_view name) {
        if (key.size() != name.size())
            return false;
        for (size_t i = 0; i < key.size(); ++i) {
            char c = key[i];
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
            if (c != name[i])
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < header.size(); ++i) {
        const std::string_view key = header.keyAt(i);
        const JsonValue v = header.at(i);
        if (is(key, "VER")) {
            h.version = v.text();
        } else if (is(key, "UID")) {
            h.uid = v.text();
        } else if (is(key, "HNDL")) {
            h.hndl = v.toInt(0, 0);
        } else if (is(key, "COUNT")) {
            qint32 c = 0;
            h.count = JsonValue::parseInt32(v.utf8(), c) ? quint32(c) : 0;
        } else if (is(key, "ACK")) {
            h.ack = true;
        } else if (is(key, "ERROR")) {
            qint64 e = 0;
            if (JsonValue::parseInt64(v.utf8(), e))
                // Codes are 0..255; a code out of that range is still an error.
                h.error = (e >= 0 && e <= 255) ? int(e) : 255;
            else
                h.error = 0;
        }
        // CMD_HEADER and unknown keys: accepted, not used.
    }
    return h;
}

void dispatchResponse(const JsonValue& frame, const TFrameCommit* prepared)
{
    ensureReaders();
    const THeader h = readHeader(frame);
    if (!h.valid)
        return;
    const QString& version = h.version;
    const QString& uid = h.uid;
    const qint32 hndl = h.hndl;
    const quint32 count = h.count;
    const bool ack = h.ack;
    const int error = h.error;

    // 5. Blank version or UID: dropped.
    if (version.trimmed().isEmpty() || uid.trimmed().isEmpty())
        return;

    // 6. An acknowledgement carries no result, also when it names an error.
    if (ack) {
        callAcknowledged(uid);
        return;
    }

    // 7. Error answers go to every window under the UID as received.
    if (error != 0) {
        // The request is settled and the windows told before the session end
        // is reported: that shows a modal message whose event loop keeps the
        // link stepping, and must not find the answered request still waiting.
        PostResultToAll(uid, error);
        callResponded(uid);
        if (error == ResultCode::InvalidCredential)
            LinkStatus().reportInvalidCredential();
        else if (error == ResultCode::SessionExpired)
            LinkStatus().reportSessionExpired();
        return;
    }

    // 8. The server's version in the status bar.
    if (version != QLatin1String("0"))
        LinkStatus().setServerVersion(version);

    // 9, 10. Route by the lower-cased UID and run the row's reader.
    const QString name = uid.toLower();
    // The answer to the request that confirms the session after a reconnect.
    if (!LinkStatus().sessionConfirmed() && name.startsWith(QLatin1String(Uid::check_for_update)))
        LinkStatus().setSessionConfirmed(true);
    TDispatchContext ctx;
    ctx.uid = name;
    ctx.hndl = hndl;
    ctx.count = count;
    const int row = RouteRow(name);
    if (prepared && *prepared) {
        (*prepared)(ctx);
    } else if (row > 0) {
        if (const TFrameReader& reader = readers()[size_t(row)])
            reader(TFrameBody(frame), ctx);
    }

    // 11. Notify the window that asked, or every window.
    if (ctx.handOver)
        ObjectQueueList().append(std::make_unique<TObjectQueue>(std::move(ctx.handOver), name, name));
    const TNoticeData data{ctx.count, ctx.noticeValue};
    if (hndl != 0)
        PostResult(quint32(hndl), name, 0, data);
    else
        PostResultToAll(name, 0, data);
    callResponded(uid);
}

bool checkParsed(const JsonDocument& doc, qsizetype bytes)
{
    if (!doc.ok()) {
        qCWarning(lcDispatch).noquote() << "answer dropped, not valid JSON:" << doc.errorText()
                                        << "(" << bytes << "bytes )";
        return false;
    }
    if (!doc.root().isArray()) {
        qCWarning(lcDispatch) << "answer dropped, not a JSON array (" << bytes << "bytes )";
        return false;
    }
    return true;
}

} // namespace

void DispatchResponse(const JsonValue& frame)
{
    dispatchResponse(frame, nullptr);
}

TPreparedFrame PrepareFrame(const QByteArray& frame)
{
    TPreparedFrame p;
    p.bytes = frame.size();
    p.doc = JsonDocument::parse(frame);
    if (!p.doc.ok() || !p.doc.root().isArray())
        return p;
    const THeader h = readHeader(p.doc.root());
    if (!h.valid || h.ack || h.error != 0 || h.blank())
        return p;
    const int row = RouteRow(h.uid.toLower());
    if (row <= 0)
        return p;
    // Registered at start-up, before any answer arrives.
    const TFramePreparer& prepare = preparers()[size_t(row)];
    if (!prepare)
        return p;
    try {
        p.commit = prepare(TFrameBody(p.doc.root()));
    } catch (const std::exception& e) {
        p.failure = e.what();
    } catch (...) {
        p.failure = "unknown error";
    }
    return p;
}

bool DispatchPrepared(TPreparedFrame& frame)
{
    if (!checkParsed(frame.doc, frame.bytes))
        return false;
    if (!frame.failure.empty())
        throw TFrameError(frame.failure);
    dispatchResponse(frame.doc.root(), &frame.commit);
    return true;
}

// --- Record readers -------------------------------------------------------------

namespace {
class TDispatchRegistry final : public TReaderRegistry {
public:
    bool reader(std::string_view uidConstant, TFrameReader r) override
    {
        return RegisterReader(uidConstant, std::move(r));
    }
    bool preparedReader(std::string_view uidConstant, TFramePreparer p) override
    {
        return RegisterPreparedReader(uidConstant, std::move(p));
    }
    void broadcastReader(int source, TBroadcastReader r) override
    {
        RegisterBroadcastReader(source, std::move(r));
    }
};
} // namespace

void RegisterRecordReaders()
{
    TDispatchRegistry registry;
    RegisterRecordReaders(registry);
}
