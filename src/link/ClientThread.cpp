#include "link/ClientThread.h"

#include "platform/ResStrings.h"
#include "wire/Uids.h"

#include "wire/JsonWriter.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ResultNotice.h"
#include "wire/Protocol.h"

#include <QHostAddress>
#include <algorithm>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcLink, "quorvel.link.client")

namespace {
// Time offline before the link tries to connect again: strictly more than this.
constexpr quint32 kReconnectDelayMs = 1000;

const QString kTimeoutName = QStringLiteral("timeout");
constexpr int kTimeoutCode = ResultCode::Timeout;
constexpr int kDuplicateCode = ResultCode::Duplicate;
} // namespace

bool IsIPv4Address(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
        "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$"));
    return re.match(text).hasMatch();
}

qint32 NextRequestCounter(qint32 counter)
{
    const qint32 next = static_cast<qint32>(static_cast<quint32>(counter) + 1u);
    return next == 0 ? 1 : next;
}

// ---------------------------------------------------------------------------

TClientMessage::TClientMessage(quint8 qryType, const QString& uid, const QString& msg,
                               quint32 hndl, quint32 idTag, QObject* obj)
    : fUID(uid), fmsg(msg), fqryType(qryType), fhndl(hndl), fID_MOD(idTag), fObj(obj)
{
}

// ---------------------------------------------------------------------------

TClientThread::TClientThread(const QString& srvIP, quint16 srvPort, QObject* parent)
    : QObject(parent)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &TClientThread::tmrCheckTimer);
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &TClientThread::tmrCheckTimer);

    SocketState = ssDisconnected;
    CS = new QTcpSocket(this);
    // The socket holds at most a slice for us: the rest of a long answer waits
    // in the system's buffer, and the socket's own buffer stays small and is
    // reused instead of growing by megabytes of fresh memory at once.
    CS->setReadBufferSize(kReadSliceBytes);
    connect(CS, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState)
            CSConnecting();
    });
    connect(CS, &QAbstractSocket::connected, this, &TClientThread::CSConnect);
    connect(CS, &QAbstractSocket::disconnected, this, &TClientThread::CSDisconnect);
    connect(CS, &QAbstractSocket::errorOccurred, this, &TClientThread::CSError);
    connect(CS, &QIODevice::readyRead, this, &TClientThread::CSRead);
    setAddress(srvIP, srvPort);
    // gtc_offline is 0, so the first step connects.
    scheduleStep();
}

TClientThread::~TClientThread()
{
    if (ClientThread == this)
        ClientThread = nullptr; // answers still queued must not reach a freed link
    m_stepTimer.stop();
    m_deadlineTimer.stop();
    ServerResponseQueue.clear();
    if (CS) {
        CS->disconnect(this);
        CS->abort();
    }
}

void TClientThread::setAddress(const QString& srvIP, quint16 srvPort)
{
    m_host = srvIP;
    m_hostNumeric = IsIPv4Address(srvIP);
    m_port = srvPort;
}

void TClientThread::closeSocket()
{
    if (!socketOpen())
        return;
    const bool wasConnected = CS->state() == QAbstractSocket::ConnectedState;
    CS->abort(); // a connected socket reports its disconnection from here
    if (!wasConnected || SocketState != ssDisconnected)
        CSDisconnect();
}

void TClientThread::ChangeParams(const QString& srvIP, quint16 srvPort)
{
    closeSocket();
    setAddress(srvIP, srvPort);
    rearm();
}

void TClientThread::StopALL()
{
    m_stopped = true;
    m_stepTimer.stop();
    m_deadlineTimer.stop();
    if (CS)
        CS->abort();
}

bool TClientThread::socketOpen() const
{
    return CS && CS->state() != QAbstractSocket::UnconnectedState;
}

void TClientThread::connectSocket()
{
    m_sendBlocked = false;
    if (m_hostNumeric)
        CS->connectToHost(QHostAddress(m_host), m_port);
    else
        CS->connectToHost(m_host, m_port);
}

// ---------------------------------------------------------------------------
// Queue

void TClientThread::AddSQLRequest(const QString& UID, const QString& qry, quint8 exec_open,
                                  quint32 hndl, quint32 ID_Module, const QString& suffix,
                                  bool forced)
{
    const QString fullUid = UID + suffix;
    if (!forced) {
        // Only the same request of the same window is a repeat: the answer goes
        // to the window that asked, so another window's request must go out too.
        for (auto it = ServerResponseQueue.begin(); it != ServerResponseQueue.end(); ++it) {
            TClientMessage& m = **it;
            if (m.UID() != fullUid || m.Request() != qry || m.hndlReceiver() != hndl)
                continue;
            if (m.Responded()) {
                LinkStatus().log(QStringLiteral("Request already exists: ") + m.Request(), 0);
                PostResult(m.hndlReceiver(), QStringLiteral("action_already_exists"),
                           kDuplicateCode);
                ServerResponseQueue.erase(it);
                break;
            }
            if (m.UID() != QLatin1String(Uid::check_for_update))
                LinkStatus().log(ResStr(Rs::RequestAlreadySent), 0);
            return;
        }
    }
    ServerResponseQueue.push_back(
        std::make_unique<TClientMessage>(exec_open, fullUid, qry, hndl, ID_Module, nullptr));
    reportQueueLength();
    scheduleStep();
}

void TClientThread::SetAcknowledged(const QString& UID)
{
    // The first request of this UID that is still waiting: with two of them in
    // flight, the second acknowledgement belongs to the second request.
    for (auto& p : ServerResponseQueue) {
        TClientMessage& m = *p;
        if (!m.Checked() || m.Acknowledged() || m.Responded() || m.UID() != UID)
            continue;
        m.setAcknowledged(true);
        if (m.UID().startsWith(QLatin1String(Uid::uid_broadcast)))
            m.setResponded(true);
        rearm();
        return;
    }
}

void TClientThread::SetResponded(const QString& UID)
{
    for (auto& p : ServerResponseQueue) {
        TClientMessage& m = *p;
        if (!m.Checked() || m.Responded() || m.UID().compare(UID, Qt::CaseInsensitive) != 0)
            continue;
        m.setResponded(true);
        scheduleStep(); // the next step retires it
        return;
    }
}

void TClientThread::ClearQueue()
{
    // Take the queue first: a notice must never see a half-cleared queue.
    auto discarded = std::move(ServerResponseQueue);
    ServerResponseQueue.clear();
    for (auto& p : discarded) {
        if (!p->Responded())
            PostResult(p->hndlReceiver(), kTimeoutName, kTimeoutCode);
    }
    reportQueueLength();
}

// ---------------------------------------------------------------------------
// The step

void TClientThread::tmrCheckTimer()
{
    if (m_stopped)
        return;

    // 1. Reconnect once the link has been offline for more than a second.
    if (!socketOpen() && SocketState == ssDisconnected &&
        static_cast<quint32>(Clock::tickCount() - gtc_offline) > kReconnectDelayMs)
        connectSocket();

    // 2. Cut the received bytes into frames: only the bytes read since the
    // last step are scanned, and what is left in receiveBuf is the frame still
    // arriving.
    const bool moreToRead = socketOpen() && CS->bytesAvailable() > 0 && readSlice();
    if (!receiveBuf.isEmpty()) {
        HideReceiving();
        TakeFrames(receiveBuf);
        // What is left is the one frame still open. Past the longest answer
        // that can be read it never will be: keeping it only grows memory.
        if (receiveBuf.size() > m_maxFrameBytes) {
            qCWarning(lcLink) << "answer frame of over" << m_maxFrameBytes
                              << "bytes still open; connection closed";
            closeSocket(); // the disconnection discards the frame
        }
    }

    // 3. Send, retire or time out at most one request.
    SendNextRequest();

    reportQueueLength();
    rearm();
    // The socket still holds bytes no readyRead will announce again: the next
    // slice is read on the next step.
    if (moreToRead)
        scheduleStep();
}

bool TClientThread::SendNextRequest()
{
    if (ServerResponseQueue.empty() || SocketState != ssConnected)
        return false;
    const quint32 now = Clock::tickCount();
    for (auto it = ServerResponseQueue.begin(); it != ServerResponseQueue.end(); ++it) {
        TClientMessage& m = **it;
        if (m.Checked()) {
            if (m.Responded()) {
                ServerResponseQueue.erase(it);
                return true;
            }
            if (static_cast<quint32>(now - m.TimeSent()) <= m_stamp.timeoutMs)
                continue;
            if (m.Acknowledged())
                continue; // an acknowledged request never times out
            const quint32 window = m.hndlReceiver();
            ServerResponseQueue.erase(it);
            PostResult(window, kTimeoutName, kTimeoutCode);
            return true;
        }

        buf_snd = BuildWireRequest(m, m_counter, m_stamp, LinkStatus().session());
        m_counter = NextRequestCounter(m_counter);
        if (!socketOpen())
            return true;
        // QTcpSocket buffers what the kernel does not take at once and writes
        // it from the event loop, so a write it accepts counts as sent.
        const qint64 n = CS->write(buf_snd);
        buf_snd.clear();
        if (n < 0) {
            // The socket refused the bytes: the entry stays unsent and the
            // error or disconnect event that follows settles it.
            m_sendBlocked = true;
            return false;
        }
        m.setTimeSent(Clock::tickCount());
        m.setChecked(true);
        // A write the socket fails at once (the server reset the connection)
        // is reported from inside flush(): the error handling clears the
        // queue there, so m must not be touched after this line.
        CS->flush();
        return true;
    }
    return false;
}

QByteArray TClientThread::BuildWireRequest(const TClientMessage& m, qint32 counter,
                                           const TLinkStamp& stamp, const QString& session)
{
    const quint8 code = m.queryType();
    TJsonWriter w(200 + m.UID().size() + m.Request().size() * 5 / 4 + session.size());
    w.beginArray().beginObject();
    w.field("CMD", code == 0 ? 2 : int(code));
    w.field("SESSION", session);
    w.field("UID", m.UID());
    w.field("QRY", m.Request());
    w.field("EXE", code);
    w.field("HNDL", m.hndlReceiver());
    w.field("VER", stamp.version);
    w.field("MOD", m.ID_MOD());
    w.field("ADMIN", stamp.operatorId);
    w.field("COUNTER", counter);
    w.field("BROADCAST", 1);
    w.field("LANGUAGE", stamp.language);
    w.field("CLIENT", 1);
    w.endObject().endArray();
    return w.take();
}

// ---------------------------------------------------------------------------
// Scheduling

void TClientThread::scheduleStep()
{
    if (!m_stopped && !m_stepTimer.isActive())
        m_stepTimer.start();
}

qint64 TClientThread::nextDeadline(bool* workNow) const
{
    *workNow = false;
    qint64 best = -1;
    auto consider = [&best](qint64 ms) {
        if (best < 0 || ms < best)
            best = ms;
    };
    const quint32 now = Clock::tickCount();
    if (!socketOpen() && SocketState == ssDisconnected) {
        const quint32 offline = now - gtc_offline;
        if (offline > kReconnectDelayMs)
            *workNow = true;
        else
            consider(qint64(kReconnectDelayMs) + 1 - offline);
    }
    if (SocketState == ssConnected) {
        for (const auto& p : ServerResponseQueue) {
            const TClientMessage& m = *p;
            if (!m.Checked()) {
                if (!m_sendBlocked)
                    *workNow = true;
                continue;
            }
            if (m.Responded()) {
                *workNow = true;
                continue;
            }
            if (m.Acknowledged())
                continue;
            const quint32 waited = now - m.TimeSent();
            if (waited > m_stamp.timeoutMs)
                *workNow = true;
            else
                consider(qint64(m_stamp.timeoutMs) + 1 - waited);
        }
    }
    return best;
}

void TClientThread::rearm()
{
    if (m_stopped) {
        m_stepTimer.stop();
        m_deadlineTimer.stop();
        return;
    }
    bool workNow = false;
    const qint64 ms = nextDeadline(&workNow);
    if (workNow) {
        m_deadlineTimer.stop();
        scheduleStep();
    } else if (ms >= 0) {
        m_deadlineTimer.start(int(ms));
    } else {
        m_deadlineTimer.stop();
    }
}

bool TClientThread::timerArmed() const
{
    return m_stepTimer.isActive() || m_deadlineTimer.isActive();
}

// ---------------------------------------------------------------------------
// Socket events

void TClientThread::CSConnecting()
{
    if (SocketState == ssConnecting)
        return;
    SocketState = ssConnecting;
}

void TClientThread::CSConnect()
{
    SocketState = ssConnected;
    m_sendBlocked = false;
    PingServer();
    LinkStatus().setConnected(true);
    // Signed in: the server may have kept the session (its pushes resume once
    // this connection carries it) or lost it (it answers ERROR 9 or 10). One
    // cheap request, before anything else, tells which at once.
    if (!LinkStatus().session().isEmpty()) {
        LinkStatus().setSessionConfirmed(false);
        const size_t before = ServerResponseQueue.size();
        CheckForUpdate(0);
        if (ServerResponseQueue.size() == before + 1)
            std::rotate(ServerResponseQueue.begin(), ServerResponseQueue.end() - 1, ServerResponseQueue.end());
    }
    scheduleStep();
}

void TClientThread::CSDisconnect()
{
    // Frames that arrived whole before the close are still read; an unfinished
    // one never will be, and must not swallow the next connection's frames.
    while (readSlice()) {
    }
    if (!receiveBuf.isEmpty()) {
        QByteArray rest;
        SplitFrames(receiveBuf, rest);
        receiveBuf.clear();
    }
    QByteArray none;
    SplitFrames(QByteArray(), none); // the frame scanner starts afresh
    ClearQueue();
    gtc_offline = Clock::tickCount();
    SocketState = ssDisconnected;
    LinkStatus().setConnected(false);
    rearm();
}

void TClientThread::CSError()
{
    CloseProgressNotice();
    ClearQueue();
    // A failed connect never reports a disconnection, so the time of going
    // offline is taken here as well: the next attempt waits its second.
    gtc_offline = Clock::tickCount();
    if (socketOpen())
        CS->abort();
    SocketState = ssDisconnected;
    LinkStatus().log(ResStr(Rs::CannotConnect), 3);
    LinkStatus().setConnected(false);
    rearm();
}

void TClientThread::CSRead()
{
    ShowReceiving();
    readSlice();
    scheduleStep();
}

bool TClientThread::readSlice()
{
    // Read straight onto the end of the buffer: no temporary per read, and the
    // buffer grows geometrically, so a large answer is copied once. A slice at
    // a time: the step that follows scans only what was read, so a socket
    // holding megabytes never holds the event loop for all of them at once.
    const qint64 available = CS ? CS->bytesAvailable() : 0;
    if (available <= 0)
        return false;
    const qint64 take = qMin(available, kReadSliceBytes);
    const qsizetype had = receiveBuf.size();
    receiveBuf.resize(had + qsizetype(take));
    const qint64 got = CS->read(receiveBuf.data() + had, take);
    receiveBuf.resize(had + qsizetype(qMax<qint64>(got, 0)));
    return got > 0 && CS->bytesAvailable() > 0;
}

// The indicator is repainted only when it changes: a large answer comes in
// hundreds of reads.
void TClientThread::ShowReceiving()
{
    LinkStatus().setReceiving(true);
}

void TClientThread::HideReceiving()
{
    LinkStatus().setReceiving(false);
}

void TClientThread::reportQueueLength()
{
    const int n = int(ServerResponseQueue.size());
    if (n == m_shownQueueLength)
        return;
    m_shownQueueLength = n;
    Q_EMIT queueLengthChanged(n);
}
