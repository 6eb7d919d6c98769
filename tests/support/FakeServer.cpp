#include "support/FakeServer.h"

#include "wire/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// Returns the index just past the JSON array or object that starts at `from`, after any leading
// white space, or -1 while that value is still incomplete. Brackets inside strings are ignored,
// and a backslash skips the character after it. For example, `  [{"a":"]"}]x` returns the index of
// `x`. Only a closing bracket that brings the depth back to zero ends a value, so a bare top-level
// scalar is never reported as finished.
qsizetype FindJsonValueEnd(const QByteArray& text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n' ||
                               text[i] == '\t'))
        ++i;
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // skip the escaped character
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0)
                return i + 1;
        }
    }
    // An unfinished frame stays in the buffer until more bytes arrive.
    return -1;
}

// ---------------------------------------------------------------------------
// Frames

QByteArray FakeServer::frame(const Header& h, const QList<QByteArray>& body)
{
    // Each frame is one JSON array: element 0 is the header object, and the body elements follow
    // it unchanged as raw JSON.
    TJsonWriter w;
    w.beginArray().beginObject();
    w.field("VER", h.ver).field("UID", h.uid).field("HNDL", h.hndl);
    // COUNT is the body size unless the header sets a count, so an answer can claim a different
    // count than it carries.
    w.field("COUNT", h.count.value_or(body.size()));
    // ACK and ERROR are written only when set or non-zero, so an ordinary answer has neither
    // field.
    if (h.ack)
        w.field("ACK", 1);
    if (h.error != 0)
        w.field("ERROR", h.error);
    // Extra header values are raw JSON, so a text value must already carry its quotes.
    for (const auto& [k, v] : h.extra)
        w.key(k).raw(v);
    w.endObject();
    for (const QByteArray& b : body)
        w.raw(b);
    w.endArray();
    return w.take();
}

QByteArray FakeServer::answerFrame(const QString& uid, const QList<QByteArray>& body,
                                   quint32 hndl)
{
    Header h;
    h.uid = uid;
    h.hndl = hndl;
    return frame(h, body);
}

QByteArray FakeServer::ackFrame(const QString& uid, quint32 hndl)
{
    Header h;
    h.uid = uid;
    h.hndl = hndl;
    h.ack = true;
    return frame(h);
}

QByteArray FakeServer::errorFrame(const QString& uid, int error, quint32 hndl)
{
    Header h;
    h.uid = uid;
    h.hndl = hndl;
    h.error = error;
    return frame(h);
}

QByteArray FakeServer::broadcastFrame(const QList<QByteArray>& body, int source,
                                      qint64 broadcastId)
{
    Header h;
    h.uid = QStringLiteral("uid_broadcast");
    h.extra = {{QStringLiteral("SOURCE"), QByteArray::number(source)},
               {QStringLiteral("BROADCAST_ID"), QByteArray::number(broadcastId)}};
    // The reader of pushed frames takes SOURCE and BROADCAST_ID from body
    // element 0; the header carries them too, as the server writes them.
    QList<QByteArray> all{"{\"SOURCE\":" + QByteArray::number(source) + ",\"BROADCAST_ID\":" +
                          QByteArray::number(broadcastId) + "}"};
    // COUNT counts the SOURCE/BROADCAST_ID element too, so it is the caller's body size plus one.
    all += body;
    return frame(h, all);
}

// ---------------------------------------------------------------------------
// Replies

FakeServer::Reply FakeServer::Reply::answer(const QList<QByteArray>& body,
                                            std::optional<qint64> count)
{
    Reply r;
    r.kind = Kind::Answer;
    r.body = body;
    r.count = count;
    return r;
}

FakeServer::Reply FakeServer::Reply::ack()
{
    Reply r;
    r.kind = Kind::Ack;
    return r;
}

FakeServer::Reply FakeServer::Reply::error(int code)
{
    Reply r;
    r.kind = Kind::Error;
    r.errorCode = code;
    return r;
}

FakeServer::Reply FakeServer::Reply::drop()
{
    Reply r;
    r.kind = Kind::Drop;
    return r;
}

FakeServer::Reply FakeServer::Reply::raw(const QByteArray& bytes)
{
    Reply r;
    r.kind = Kind::Frame;
    r.bytes = bytes;
    return r;
}

FakeServer::Reply FakeServer::Reply::inPieces(const QByteArray& bytes, int pieces)
{
    Reply r;
    r.kind = Kind::Pieces;
    r.bytes = bytes;
    r.pieces = pieces;
    return r;
}

// ---------------------------------------------------------------------------
// Server

FakeServer::FakeServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Only one listener is ever created; stopListening and resumeListening close it and reopen it
    // on the same port.
    connect(m_server, &QTcpServer::newConnection, this, &FakeServer::onNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeServer: cannot listen on 127.0.0.1: %s",
               qPrintable(m_server->errorString()));
    // Keeps the port the system chose, so resumeListening can bind to that same port again.
    m_port = m_server->serverPort();
}

FakeServer::~FakeServer()
{
    // Aborts rather than waiting for a graceful close, so no further bytes are written after the
    // test is done.
    if (m_client)
        m_client->abort();
}

void FakeServer::on(const QString& uidPattern, const QList<Reply>& replies, bool once)
{
    // Rules are kept in the order they were added, and handleRequest uses the first one that
    // matches.
    m_rules.append({uidPattern, replies, once});
}

void FakeServer::clearRules()
{
    m_rules.clear();
    // Clears the default replies as well, so afterwards an unmatched request gets no answer at
    // all.
    m_default.clear();
}

QList<QByteArray> FakeServer::requests() const
{
    QList<QByteArray> out;
    for (const Received& r : m_requests)
        out.append(r.bytes);
    return out;
}

QJsonObject FakeServer::requestObject(int i) const
{
    // Each recorded request is parsed again on every call; the header is element 0 of the frame
    // array.
    const QJsonDocument doc = QJsonDocument::fromJson(request(i));
    return doc.array().at(0).toObject();
}

QString FakeServer::requestUid(int i) const
{
    return requestObject(i).value(QStringLiteral("UID")).toString();
}

bool FakeServer::isClientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

bool FakeServer::waitForRequests(int n, int timeoutMs)
{
    return QTest::qWaitFor([&] { return requestCount() >= n; }, timeoutMs);
}

bool FakeServer::waitForConnection(int timeoutMs)
{
    return QTest::qWaitFor([&] { return isClientConnected(); }, timeoutMs);
}

bool FakeServer::waitForDisconnection(int timeoutMs)
{
    return QTest::qWaitFor([&] { return !isClientConnected(); }, timeoutMs);
}

void FakeServer::onNewConnection()
{
    // Drains every pending connection; the last one accepted becomes m_client and replaces any
    // earlier client.
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        ++m_connections;
        m_client = s;
        // The earlier client's unfinished bytes are discarded too, so a new connection starts
        // frame splitting from scratch.
        m_pending.clear();
        m_outgoing.clear(); // output meant for an earlier connection is dropped
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // The `s == m_client` guards make the signals of replaced sockets harmless: they send
            // no reads and no disconnect notice.
            if (s == m_client)
                onReadyRead();
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            s->deleteLater();
            if (s == m_client)
                Q_EMIT clientDisconnected();
        });
        Q_EMIT clientConnected();
    }
}

void FakeServer::onReadyRead()
{
    // Bytes can arrive split at any point or several frames at once, so the loop removes complete
    // frames until only a partial one is left.
    m_pending.append(m_client->readAll());
    for (;;) {
        const qsizetype end = FindJsonValueEnd(m_pending);
        if (end < 0)
            break;
        qsizetype start = 0;
        while (start < end && QByteArrayView(" \r\n\t").contains(m_pending[start]))
            ++start; // white space between frames is not part of either
        // The connection number recorded is zero-based, so requests on the first connection carry
        // 0 and requests after one reconnect carry 1.
        m_requests.append({m_pending.mid(start, end - start), m_connections - 1});
        // Removes up to `end`, which includes the leading white space that was left out of the
        // recorded frame.
        m_pending.remove(0, end);
        const int index = int(m_requests.size()) - 1;
        // requestReceived is emitted before the reply is made, so a slot on it sees the request
        // before any answer is queued.
        Q_EMIT requestReceived(index);
        handleRequest(index);
        // Stops once there is no client any more, so the frames still in the buffer are not
        // answered.
        if (!m_client)
            break;
    }
}

void FakeServer::handleRequest(int index)
{
    const QJsonObject req = requestObject(index);
    const QString uid = req.value(QStringLiteral("UID")).toString();
    // HNDL is read as a JSON number, which arrives as a double, and is cast back so that replies
    // echo the same handle.
    const auto hndl = static_cast<quint32>(req.value(QStringLiteral("HNDL")).toDouble());
    QList<Reply> replies = m_default;
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const Rule& rule = m_rules[i];
        // A pattern ending in `*` is a prefix match, so `get*` matches `getschedulelist`; any
        // other pattern must equal the UID exactly.
        const bool match = rule.pattern.endsWith(u'*')
                               ? uid.startsWith(rule.pattern.chopped(1))
                               : uid == rule.pattern;
        if (!match)
            continue;
        replies = rule.replies;
        // A once-rule is removed when it is used, so the next matching request goes on to a later
        // rule or to the defaults.
        if (rule.once)
            m_rules.removeAt(i);
        break;
    }
    // Several replies to one request are performed in order, so an answer can be followed by a
    // drop.
    for (const Reply& r : replies)
        perform(r, uid, hndl);
}

void FakeServer::perform(const Reply& r, const QString& uid, quint32 hndl)
{
    switch (r.kind) {
    case Reply::Kind::Frame:
        send(r.bytes);
        break;
    case Reply::Kind::Answer: {
        Header h;
        h.uid = uid;
        h.hndl = hndl;
        h.count = r.count;
        send(frame(h, r.body));
        break;
    }
    case Reply::Kind::Ack:
        send(ackFrame(uid, hndl));
        break;
    case Reply::Kind::Error:
        send(errorFrame(uid, r.errorCode, hndl));
        break;
    case Reply::Kind::Drop:
        dropConnection();
        break;
    case Reply::Kind::Pieces:
        sendInPieces(r.bytes, r.pieces);
        break;
    }
}

void FakeServer::send(const QByteArray& bytes)
{
    enqueue({{bytes, false, false}});
}

void FakeServer::sendInPieces(const QByteArray& bytes, int pieces)
{
    // Clamps the number of pieces to between 1 and the byte count, with at least 1 even for empty
    // bytes.
    pieces = qBound(1, pieces, int(qMax<qsizetype>(1, bytes.size())));
    QList<Outgoing> parts;
    // The last piece takes the remainder: 10 bytes in 3 pieces gives 0–3, 3–6 and 6–10.
    const qsizetype step = bytes.size() / pieces;
    for (int i = 0; i < pieces; ++i) {
        const qsizetype from = i * step;
        const bool last = i == pieces - 1;
        // A short pause after each piece lets it travel on its own; the client
        // must cope either way, so no test depends on the pieces arriving apart.
        parts.append({last ? bytes.mid(from) : bytes.mid(from, step), !last, false});
    }
    enqueue(parts);
}

void FakeServer::dropConnection()
{
    // A drop goes through the queue, so it takes effect only after every item queued before it has
    // been written.
    enqueue({{QByteArray(), false, true}});
}

void FakeServer::enqueue(const QList<Outgoing>& items)
{
    m_outgoing.append(items);
    // While a pause is running, new items only join the queue, so they cannot overtake the pieces
    // that are still waiting.
    if (!m_pausing)
        pump();
}

void FakeServer::pump()
{
    while (!m_outgoing.isEmpty()) {
        const Outgoing item = m_outgoing.takeFirst();
        // Items queued when there is no client are thrown away, not kept for a later connection.
        if (!m_client)
            continue;
        if (item.drop) {
            // Uses disconnectFromHost rather than abort, so the bytes already written are
            // delivered before the close.
            m_client->disconnectFromHost();
            continue;
        }
        m_client->write(item.bytes);
        m_client->flush();
        if (item.pauseAfter) {
            m_pausing = true;
            // Resumes after 10 ms from the event loop, so the test must keep the loop running, for
            // example through the waitFor helpers.
            QTimer::singleShot(10, this, [this] {
                m_pausing = false;
                pump();
            });
            return;
        }
    }
}

void FakeServer::stopListening()
{
    m_server->close();
}

bool FakeServer::resumeListening()
{
    // Reopens on the port that was chosen first, so a client that reconnects to the old address
    // finds the server again.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, m_port);
}
