#pragma once
// The server's side of the wire: reading one request frame and writing answer,
// acknowledgement, error and pushed frames. Requests are one-element JSON
// arrays; answers are [header, body...] with the header keys VER, UID, HNDL,
// COUNT (then ACK or ERROR, then any extra pairs), written by the client's own
// ASCII writer so both sides use the same escapes.
#include "wire/JsonValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Version text the server reports in every header.
inline constexpr const char* kServerVersion = "2.0.0.0";

// One request as received.
struct TWireRequest {
    qint64 cmd = 0;
    QString session;
    QString uid;          // as sent, suffix included
    QByteArray qryText;   // the query JSON (UTF-8)
    int exe = -1;         // command code 0..255; -1 when missing or out of range
    QByteArray hndl = "0"; // echoed as received (a number)
    QString version;      // the client's version
    qint64 mod = 0;
    qint64 admin = 0;     // the operator the client claims; never trusted
    qint64 counter = 0;
    int language = 0;
};

enum class TRequestParse {
    Ok,
    NotJson,   // the bytes are not JSON: dropped
    NoAddress, // JSON, but no UID to answer to: dropped
    BadShape,  // has a UID, but not a usable request: answered with ERROR 5
};

// Reads one request frame. On BadShape the UID and HNDL are filled (so an
// error can be answered) and why says what was wrong.
TRequestParse ParseWireRequest(const QByteArray& frame, TWireRequest& out, QString& why);

// Writers of frames. Body elements are JSON texts written as they stand.
struct TFrameHeader {
    QString uid;
    QByteArray hndl = "0";
    std::optional<qint64> count; // unset: the number of body elements
    bool ack = false;
    int error = 0;
    QList<std::pair<const char*, qint64>> extra;
};
QByteArray BuildFrame(const TFrameHeader& h, const QList<QByteArray>& body = {});
QByteArray AnswerFrame(const TWireRequest& r, const QList<QByteArray>& body,
                       std::optional<qint64> count = std::nullopt);
QByteArray AckFrame(const TWireRequest& r);
QByteArray ErrorFrame(const QString& uid, const QByteArray& hndl, int code);
// A frame the server pushes: UID "uid_broadcast", HNDL 0, SOURCE and
// BROADCAST_ID in the header and again as body element 0 (which is where the
// client reads them), then the given elements.
QByteArray PushFrame(int source, int broadcastId, const QList<QByteArray>& elements);
