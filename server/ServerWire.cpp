/*
 * Turns one received frame into a TWireRequest and builds every outgoing frame through the single
 * BuildFrame writer. ParseWireRequest checks a frame in stages and fills UID and HNDL before the
 * shape checks, so a BadShape result can still be answered with an error that reaches the right
 * caller. AnswerFrame, AckFrame, ErrorFrame and PushFrame only fill a TFrameHeader. They differ in
 * COUNT, ACK, ERROR and the extra header pairs.
 */
#include "ServerWire.h"
#include "wire/Uids.h"

#include "wire/JsonWriter.h"

#include <algorithm>

namespace {

// True only when the key is present and its text parses as a 64-bit integer; an absent key leaves
// out untouched, so callers' defaults stand.
bool readInt(const JsonValue& v, qint64& out)
{
    return v.exists() && JsonValue::parseInt64(v.utf8(), out);
}

} // namespace

TRequestParse ParseWireRequest(const QByteArray& frame, TWireRequest& out, QString& why)
{
    // Reset first so that no field of an earlier request survives into one that is rejected part
    // way.
    out = TWireRequest();
    const JsonDocument doc = JsonDocument::parse(frame);
    if (!doc.ok()) {
        why = doc.errorText();
        return TRequestParse::NotJson;
    }
    const JsonValue root = doc.root();
    // Only an array root is looked at, and its first element must be the request object; a bare
    // object root ends in NoAddress.
    const JsonValue o = root.isArray() ? root.at(0) : JsonValue();
    if (!o.isObject() || !o["UID"].isString() || o["UID"].text().trimmed().isEmpty()) {
        why = QStringLiteral("no request object with a UID");
        return TRequestParse::NoAddress;
    }
    out.uid = o["UID"].text();
    // HNDL is read before the shape checks so an ERROR answer can echo it; a value outside
    // 0..0xFFFFFFFF keeps the default "0".
    qint64 n = 0;
    if (readInt(o["HNDL"], n) && n >= 0 && n <= 0xFFFFFFFFLL)
        out.hndl = QByteArray::number(n);
    // Checked only once the UID is known, so an array of two objects is answered with an error
    // rather than dropped.
    if (root.size() != 1) {
        why = QStringLiteral("a request array holds exactly one object");
        return TRequestParse::BadShape;
    }
    if (!readInt(o["EXE"], n) || n < 0 || n > 255) {
        why = QStringLiteral("EXE missing or not a command code");
        return TRequestParse::BadShape;
    }
    out.exe = int(n);
    if (!o["QRY"].isString()) {
        why = QStringLiteral("QRY missing or not a string");
        return TRequestParse::BadShape;
    }
    out.qryText = o["QRY"].text().toUtf8();
    out.session = o["SESSION"].text();
    out.version = o["VER"].text();
    readInt(o["CMD"], out.cmd);
    readInt(o["MOD"], out.mod);
    readInt(o["ADMIN"], out.admin);
    readInt(o["COUNTER"], out.counter);
    qint64 lang = 0;
    // LANGUAGE is clamped rather than refused: 300 becomes 255 and -1 becomes 0.
    if (readInt(o["LANGUAGE"], lang))
        out.language = int(std::clamp<qint64>(lang, 0, 255));
    return TRequestParse::Ok;
}

QByteArray BuildFrame(const TFrameHeader& h, const QList<QByteArray>& body)
{
    // Capacity estimate: room for the fixed header keys and the UID, then each body element plus
    // its separating comma.
    qsizetype size = 96 + h.uid.size();
    for (const QByteArray& b : body)
        size += b.size() + 1;
    TJsonWriter w(size);
    w.beginArray().beginObject();
    w.field("VER", kServerVersion).field("UID", h.uid);
    // Written raw so HNDL appears as a bare number, not a quoted string; an empty value becomes 0.
    w.key("HNDL").raw(h.hndl.isEmpty() ? QByteArray("0") : h.hndl);
    // COUNT defaults to the number of body elements; AckFrame and ErrorFrame set it to 0
    // explicitly.
    w.field("COUNT", h.count.value_or(body.size()));
    if (h.ack)
        w.field("ACK", 1);
    if (h.error != 0)
        w.field("ERROR", h.error);
    for (const auto& [k, v] : h.extra)
        w.field(k, v);
    w.endObject();
    for (const QByteArray& b : body)
        w.raw(b);
    w.endArray();
    return w.take();
}

QByteArray AnswerFrame(const TWireRequest& r, const QList<QByteArray>& body,
                       std::optional<qint64> count)
{
    TFrameHeader h;
    h.uid = r.uid;
    h.hndl = r.hndl;
    h.count = count;
    return BuildFrame(h, body);
}

QByteArray AckFrame(const TWireRequest& r)
{
    TFrameHeader h;
    h.uid = r.uid;
    h.hndl = r.hndl;
    h.count = 0;
    h.ack = true;
    return BuildFrame(h);
}

QByteArray ErrorFrame(const QString& uid, const QByteArray& hndl, int code)
{
    TFrameHeader h;
    h.uid = uid;
    h.hndl = hndl;
    h.count = 0;
    h.error = code;
    return BuildFrame(h);
}

// With elements {a, b} the frame is [header, {SOURCE, BROADCAST_ID}, a, b], and COUNT is 3 because
// the repeated pair counts as a body element.
QByteArray PushFrame(int source, int broadcastId, const QList<QByteArray>& elements)
{
    TFrameHeader h;
    h.uid = QLatin1String(Uid::uid_broadcast);
    h.extra = {{"SOURCE", source}, {"BROADCAST_ID", broadcastId}};
    TJsonWriter head;
    head.beginObject().field("SOURCE", source).field("BROADCAST_ID", broadcastId).endObject();
    QList<QByteArray> body;
    body.reserve(elements.size() + 1);
    body.append(head.take());
    body.append(elements);
    return BuildFrame(h, body);
}
