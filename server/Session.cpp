/*
 * Owns one client socket and cuts its incoming bytes into whole request frames, which are handed
 * on one at a time through frameReceived. Answers go out through send. Pushed events go through
 * push, which skips them while the client's unsent backlog is too large. Sign-in state is plain
 * fields: signIn sets them, signOut clears them, and hasRight answers from them. Once the socket
 * disconnects or close is called, m_closing stops further sends and further frame emission.
 */
#include "Session.h"

#include "wire/Protocol.h"

#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcServerSession, "quorvel.server.session")

TServerSession::TServerSession(QTcpSocket* socket, int number, QObject* parent)
    : QObject(parent), m_socket(socket), m_number(number)
{
    // Reparented so that the socket is destroyed together with its session.
    m_socket->setParent(this);
    m_peer = QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    connect(m_socket, &QTcpSocket::readyRead, this, &TServerSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // Set before closed is emitted, so code reacting to closed already finds send refusing.
        m_closing = true;
        emit closed();
    });
}

TServerSession::~TServerSession() = default;

bool TServerSession::hasRight(int right) const
{
    return signedIn() && AccessGrants(m_access, m_operatorId, right);
}

void TServerSession::signIn(const QString& token, qint64 id, const QString& name,
                            const QString& access)
{
    m_token = token;
    m_operatorId = id;
    m_operatorName = name;
    m_access = access;
}

void TServerSession::signOut()
{
    m_token.clear();
    m_operatorId = 0;
    m_operatorName.clear();
    m_access.clear();
}

bool TServerSession::send(const QByteArray& frame)
{
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A short write counts as failure, the same as a lost connection.
    return m_socket->write(frame) == frame.size();
}

bool TServerSession::push(const QByteArray& frame)
{
    if (m_socket->bytesToWrite() > kMaxBacklogBytes) {
        // Warns on the first skipped push and again on every 10,000th after it, so a stalled
        // client does not flood the log.
        if (m_skipped++ % 10000 == 0)
            qCWarning(lcServerSession).noquote()
                << "client" << m_peer << "is not reading; pushed events skipped:" << m_skipped;
        return false;
    }
    return send(frame);
}

void TServerSession::close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_socket->disconnectFromHost();
}

void TServerSession::onReadyRead()
{
    m_buffer += m_socket->readAll();
    m_frames.clear();
    m_scanner.scan(m_buffer.constData(), m_buffer.size(), m_frames);
    // Frames are copied out before the buffer is trimmed, because the scanner's ranges are offsets
    // into the current buffer.
    QList<QByteArray> frames;
    frames.reserve(qsizetype(m_frames.size()));
    for (const auto& [offset, length] : m_frames)
        frames << m_buffer.mid(offset, length);
    // Everything before an open frame's start is dropped, or all of it when no frame is open; the
    // scanner is told the same count so its offsets stay aligned.
    const qsizetype open = m_scanner.frameStart();
    const qsizetype consumed = open >= 0 ? open : m_buffer.size();
    m_buffer.remove(0, consumed);
    m_scanner.discard(consumed);
    if (m_scanner.openLength() > kMaxFrameBytes) {
        qCWarning(lcServerSession).noquote() << "client" << m_peer << "sent a request over"
                                       << kMaxFrameBytes << "bytes; connection closed";
        m_buffer.clear();
        m_scanner.reset();
        close();
        return;
    }
    for (const QByteArray& f : frames) {
        // A handler may close the session part way through a batch; the remaining frames are then
        // not emitted.
        if (m_closing)
            break;
        emit frameReceived(f);
    }
}
