#include "Server.h"

#include "Database.h"
#include "DemoData.h"
#include "Handlers.h"
#include "History.h"
#include "WorkTimeDemo.h"
#include "Passwords.h"
#include "Session.h"
#include "Simulator.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcServer, "quorvel.server")

namespace {
// Wall-clock milliseconds: session activity is stored and must mean the same
// after a restart.
qint64 wallClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

TStandInServer::TStandInServer(TServerConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
}

TStandInServer::~TStandInServer()
{
    stop();
}

qint64 TStandInServer::now() const
{
    // A set m_clock replaces the wall clock, so time-dependent code can be driven by another
    // clock.
    return m_clock ? m_clock() : wallClockMs();
}

bool TStandInServer::start(QString* error)
{
    if (!Passwords::init()) {
        *error = QStringLiteral("the password library cannot be initialised");
        return false;
    }
    // An empty password means the stored one is kept.
    if (!m_config.adminPassword.isEmpty() && m_config.adminPassword.size() > 20) {
        // The sign-in window takes at most 20 characters.
        *error = QStringLiteral("the administrator password may have at most 20 characters");
        return false;
    }
    m_db = std::make_unique<TServerDatabase>(m_config.dataDir);
    if (!m_db->open(error))
        return false;
    m_newPasswords.clear();
    if (m_db->isNew()) {
        // The new passwords returned by fill are kept; an empty result counts as failure.
        m_newPasswords = DemoData::fill(*m_db, m_config.adminPassword, m_config.demoUsers);
        if (m_newPasswords.isEmpty() ||
            !History::MakeDemo(*m_db, m_config.demoHistoryDays, QDateTime::currentDateTime()) ||
            !WorkTimeDemo::Fill(*m_db, QDateTime::currentDateTime())) {
            *error = QStringLiteral("the demo data could not be written");
            return false;
        }
    } else if (!m_config.adminPassword.isEmpty() && !applyAdminPassword(error)) {
        return false;
    }

    // Sessions idle for too long while the server was down have expired.
    m_db->removeSessionsIdleSince(now() - m_config.sessionIdleMs);

    // Made after the database is open and before listening, so the first connection already finds
    // handlers and simulator.
    m_handlers = std::make_unique<TRequestHandlers>(*this);
    m_simulator = std::make_unique<TEventSimulator>(*this);
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &TStandInServer::onNewConnection);
    if (!m_listener->listen(m_config.address, m_config.port)) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(m_config.address.toString())
                     .arg(m_config.port)
                     .arg(m_listener->errorString());
        return false;
    }
    // The simulator starts producing events only after listening succeeded.
    m_simulator->setRate(m_config.eventRate);
    qCInfo(lcServer).noquote() << "listening on" << m_config.address.toString() << "port"
                               << port() << "with" << m_db->filePath();
    return true;
}

bool TStandInServer::applyAdminPassword(QString* error)
{
    const QByteArray hash = Passwords::hash(m_config.adminPassword);
    if (hash.isEmpty() || !m_db->setOperatorHash(1, hash)) {
        *error = QStringLiteral("the administrator password could not be set");
        return false;
    }
    qCInfo(lcServer) << "administrator password set";
    return true;
}

void TStandInServer::stop()
{
    if (m_simulator)
        m_simulator->setRate(0);
    if (m_listener)
        m_listener->close();
    // Iterates a copy after clearing the list and disconnects each session from this server before
    // closing it, so a closed signal raised by close() cannot reach the lambda that would remove
    // the session and schedule deletion of an object deleted here.
    const auto sessions = m_sessions;
    m_sessions.clear();
    for (TServerSession* s : sessions) {
        s->disconnect(this);
        s->close();
        delete s;
    }
}

quint16 TStandInServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void TStandInServer::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        // Sessions are numbered from 1 upward for as long as the server object lives.
        auto* session = new TServerSession(socket, ++m_connections, this);
        m_sessions << session;
        qCInfo(lcServer).noquote() << "client" << session->peer() << "connected";
        connect(session, &TServerSession::frameReceived, this,
                [this, session](const QByteArray& frame) { m_handlers->handle(*session, frame); });
        connect(session, &TServerSession::closed, this, [this, session] {
            qCInfo(lcServer).noquote() << "client" << session->peer() << "disconnected";
            m_sessions.removeOne(session);
            // deleteLater, because this runs inside the session's own closed signal.
            session->deleteLater();
        });
    }
}

int TStandInServer::pushToSignedIn(const QByteArray& frame, const TServerSession* except)
{
    int n = 0;
    // Counts only pushes that succeeded, skips the excepted session and sessions not signed in.
    for (TServerSession* s : std::as_const(m_sessions))
        if (s != except && s->signedIn() && s->push(frame))
            ++n;
    return n;
}

int TStandInServer::signedInCount() const
{
    int n = 0;
    for (const TServerSession* s : m_sessions)
        n += s->signedIn();
    return n;
}

void TStandInServer::rememberDeleted(int source, qint64 id, const QByteArray& record)
{
    // Empty records are not remembered; source 2 has one table and every other source shares the
    // second, so equal IDs from source 2 and another source stay apart.
    if (!record.isEmpty())
        m_deleted[source == 2 ? 0 : 1].insert(id, record);
}

QByteArray TStandInServer::deletedRecord(int source, qint64 id) const
{
    // Gives an empty array when nothing was remembered for that source and ID.
    return m_deleted[source == 2 ? 0 : 1].value(id);
}
