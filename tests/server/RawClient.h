#pragma once
// A bare client for server tests: writes wire requests (same keys and order as
// the client link) with its own session, and collects every frame the server
// writes back, answers and pushed frames alike.
#include "wire/FrameScanner.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <memory>
#include <deque>
#include <vector>

class RawClient {
public:
    // One received frame, parsed.
    struct Frame {
        QByteArray bytes;
        std::shared_ptr<JsonDocument> doc;
        // The root array holds the header first and the body objects after it, so body(i) is root
        // element i + 1 and bodySize leaves the header out.
        JsonValue header() const { return doc->root().at(0); }
        JsonValue body(qsizetype i) const { return doc->root().at(i + 1); }
        qsizetype bodySize() const { return doc->root().size() - 1; }
        QString uid() const { return header()["UID"].text(); }
        int error() const { return header()["ERROR"].toInt(0, 0); }
        bool isAck() const { return header()["ACK"].exists(); }
        // Pushed frames are told apart from answers only by this UID.
        bool isPush() const { return uid() == QLatin1String("uid_broadcast"); }
        int source() const { return body(0)["SOURCE"].toInt(-1, -1); }
        int action() const { return body(0)["BROADCAST_ID"].toInt(-1, -1); }
    };

    explicit RawClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        // The connect result is not checked here; tests call connected() to see whether it worked.
        m_socket.waitForConnected(5000);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    static QByteArray request(const QString& uid, int exe, const QByteArray& qry,
                              const QString& session, quint32 hndl = 7)
    {
        TJsonWriter w;
        w.beginArray().beginObject();
        // CMD repeats EXE except when EXE is 0, which sends CMD 2. For example, signIn's EXE 252
        // also goes as CMD 252.
        w.field("CMD", exe == 0 ? 2 : exe).field("SESSION", session).field("UID", uid);
        w.field("QRY", QString::fromUtf8(qry)).field("EXE", exe).field("HNDL", hndl);
        w.field("VER", "1.0.0.1").field("MOD", 0).field("ADMIN", 0).field("COUNTER", 1);
        w.field("BROADCAST", 1).field("LANGUAGE", 0).field("CLIENT", 1);
        w.endObject().endArray();
        return w.take();
    }
    void send(const QString& uid, int exe, const QByteArray& qry = "{}")
    {
        // Before signIn succeeds, session is empty and is sent as such.
        sendRaw(request(uid, exe, qry, session));
    }
    // Sends a request and waits for the answer (or error) whose UID is uid.
    const Frame* ask(const QString& uid, int exe, const QByteArray& qry = "{}")
    {
        // Counting first keeps an older answer with the same UID, from an earlier ask, from
        // matching this one.
        const qsizetype from = qsizetype(frames.size());
        send(uid, exe, qry);
        return waitFor([&](const Frame& f) { return f.uid() == uid; }, from);
    }
    bool signIn(const QString& name, const QString& password)
    {
        TJsonWriter q;
        q.beginObject().field("USERNAME", name).field("PASSWORD", password).endObject();
        const Frame* f = ask(QStringLiteral("l0g1n"), 252, q.take());
        // A time-out clears the session, so signIn also returns false when no answer came.
        session = f ? f->body(0)["SESSION"].text() : QString();
        return !session.isEmpty();
    }
    // The first frame from index `from` on that matches; null after the time-out.
    const Frame* waitFor(const std::function<bool(const Frame&)>& match, qsizetype from = 0,
                         int timeoutMs = 10000)
    {
        // The pointer points into frames and stays usable after later frames are added.
        const Frame* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // The frame list is searched again on each poll, so a match is found as soon as
                // read() has stored it.
                for (size_t i = size_t(from); i < frames.size(); ++i)
                    if (match(frames[i])) {
                        found = &frames[i];
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    qsizetype pushCount() const { return pushes; }

    QString session;
    std::deque<Frame> frames; // references stay valid while frames arrive
    bool keepFrames = true;   // false: only count (for floods of pushed frames)
    int badFrames = 0;
    qsizetype pushes = 0;
    qsizetype cardReads = 0;  // pushed card reads (SOURCE 1 with a card event)

private:
    void read()
    {
        m_buffer += m_socket.readAll();
        std::vector<TFrameScanner::Range> ranges;
        m_scanner.scan(m_buffer.constData(), m_buffer.size(), ranges);
        for (const auto& [offset, length] : ranges) {
            Frame f;
            f.bytes = m_buffer.mid(offset, length);
            f.doc = std::make_shared<JsonDocument>(JsonDocument::parse(f.bytes));
            // A frame counts as bad, and is dropped, unless it parses to an array with at least
            // one element.
            if (!f.doc->ok() || !f.doc->root().isArray() || f.doc->root().size() < 1) {
                ++badFrames;
                continue;
            }
            if (f.isPush()) {
                ++pushes;
                // A push counts as a card read only from SOURCE 1 when its fourth body element is
                // an array; the bool adds 0 or 1.
                cardReads += f.source() == 1 && f.body(3).isArray();
            }
            // Counts are kept even when keepFrames is false.
            if (keepFrames)
                frames.push_back(f);
        }
        // A negative frameStart means no partial frame is waiting, so the whole buffer goes.
        // Otherwise only the bytes before the partial frame go, and the scanner drops the same
        // count so its positions stay in step with m_buffer.
        const qsizetype keep = m_scanner.frameStart() < 0 ? m_buffer.size() : m_scanner.frameStart();
        m_buffer.remove(0, keep);
        m_scanner.discard(keep);
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    TFrameScanner m_scanner;
};
