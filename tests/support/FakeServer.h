#pragma once
// A stand-in server for wire tests: a real QTcpServer on 127.0.0.1 with a free
// port. It records every request frame as the exact bytes received and answers
// by script.
//
//     FakeServer server;
//     server.on("userlist", {FakeServer::Reply::answer({R"({"ID":1})"})});
//     server.on("slow*", {FakeServer::Reply::ack()});        // prefix match
//     TClientThread link(server.address(), server.port());
//     link.AddSQLRequest("userlist", "{}", 0, 0, 0);
//     QVERIFY(server.waitForRequests(1));
//     QCOMPARE(server.request(0), expectedBytes);
//
// Matching: a rule's pattern is compared with the request's UID exactly
// (case-sensitive); a pattern ending in "*" matches every UID that begins with
// the rest. The first matching rule wins; rules added with once = true are
// used for one request only. A request no rule matches gets the default
// replies (none: the server stays silent).
//
// Answer frames built from a request echo its UID and HNDL in the header.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QTcpServer;
class QTcpSocket;

class FakeServer : public QObject {
    Q_OBJECT
public:
    // Header of an answer frame; keys are written in the order VER, UID, HNDL,
    // COUNT, ACK, ERROR, then the extra pairs (e.g. SOURCE, BROADCAST_ID).
    struct Header {
        QString uid;
        quint32 hndl = 0;
        std::optional<qint64> count; // unset: the number of body objects
        QString ver = QStringLiteral("1.0.0.0");
        bool ack = false;
        int error = 0; // 0: no ERROR key
        QList<std::pair<QString, QByteArray>> extra; // key, raw JSON value
    };

    // Builds one answer frame: [header, body objects...]. Body elements are
    // JSON texts written as they stand.
    static QByteArray frame(const Header& h, const QList<QByteArray>& body = {});
    static QByteArray answerFrame(const QString& uid, const QList<QByteArray>& body = {},
                                  quint32 hndl = 0);
    static QByteArray ackFrame(const QString& uid, quint32 hndl = 0);
    static QByteArray errorFrame(const QString& uid, int error, quint32 hndl = 0);
    // A frame pushed by the server: UID "uid_broadcast", SOURCE and BROADCAST_ID in
    // body element 0 (and the header); body follows as elements 1, 2, ...
    static QByteArray broadcastFrame(const QList<QByteArray>& body, int source = 1,
                                     qint64 broadcastId = 1);

    // One scripted reaction to a request.
    struct Reply {
        enum class Kind { Frame, Answer, Ack, Error, Drop, Pieces };
        Kind kind = Kind::Frame;
        QByteArray bytes;        // Frame, Pieces: written as they stand
        QList<QByteArray> body;  // Answer
        std::optional<qint64> count;
        int errorCode = 0;
        int pieces = 1;

        // An answer with these body objects (header from the request).
        static Reply answer(const QList<QByteArray>& body = {},
                            std::optional<qint64> count = std::nullopt);
        static Reply ack();
        static Reply error(int code);
        // Closes the connection (after anything written before it).
        static Reply drop();
        // Writes the bytes as they stand.
        static Reply raw(const QByteArray& bytes);
        // Writes the bytes in this many pieces, each flushed and sent on its
        // own turn of the event loop after a short pause.
        static Reply inPieces(const QByteArray& bytes, int pieces);
    };

    explicit FakeServer(QObject* parent = nullptr);
    ~FakeServer() override;

    QString address() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }

    // Script.
    void on(const QString& uidPattern, const QList<Reply>& replies, bool once = false);
    void setDefaultReplies(const QList<Reply>& replies) { m_default = replies; }
    void clearRules();

    // What arrived.
    int requestCount() const { return int(m_requests.size()); }
    QByteArray request(int i) const { return m_requests.value(i).bytes; }
    QList<QByteArray> requests() const;
    // The request's UID, or its whole object (parsed for convenience).
    QString requestUid(int i) const;
    QJsonObject requestObject(int i) const;
    // Index of the connection (0 = first accepted) a request came on.
    int requestConnection(int i) const { return m_requests.value(i).connection; }
    void clearRequests() { m_requests.clear(); }
    // Bytes received that do not (yet) form a complete frame.
    QByteArray pendingBytes() const { return m_pending; }

    bool waitForRequests(int n, int timeoutMs = 5000);
    bool waitForConnection(int timeoutMs = 5000); // a client is connected now
    bool waitForDisconnection(int timeoutMs = 5000); // no client is connected now
    int connectionCount() const { return m_connections; }
    bool isClientConnected() const;

    // Unasked: writes bytes to the connected client (and flushes). Writes and
    // drops keep their order: they wait behind pieces still being written.
    void send(const QByteArray& bytes);
    void sendInPieces(const QByteArray& bytes, int pieces);
    void dropConnection();
    // True while pieces are still waiting to be written.
    bool isSending() const { return !m_outgoing.isEmpty() || m_pausing; }
    // Stops accepting (connects are refused) and accepts again on the same port.
    void stopListening();
    bool resumeListening();

Q_SIGNALS:
    void requestReceived(int index);
    void clientConnected();
    void clientDisconnected();

private:
    struct Rule {
        QString pattern;
        QList<Reply> replies;
        bool once;
    };
    struct Received {
        QByteArray bytes;
        int connection;
    };
    void onNewConnection();
    void onReadyRead();
    void handleRequest(int index);
    void perform(const Reply& r, const QString& uid, quint32 hndl);
    // Output waits behind pieces still to be written, so frames never interleave.
    struct Outgoing {
        QByteArray bytes;
        bool pauseAfter = false;
        bool drop = false;
    };
    void enqueue(const QList<Outgoing>& items);
    void pump();

    QTcpServer* m_server;
    QPointer<QTcpSocket> m_client;
    quint16 m_port = 0;
    int m_connections = 0;
    QByteArray m_pending;
    QList<Received> m_requests;
    QList<Rule> m_rules;
    QList<Reply> m_default;
    QList<Outgoing> m_outgoing;
    bool m_pausing = false;
};

// Offset just past the first complete JSON value (array or object) in text
// starting at from, skipping leading white space; -1 while it is incomplete.
// Brackets inside strings (and escaped quotes) are handled.
qsizetype FindJsonValueEnd(const QByteArray& text, qsizetype from = 0);
