#pragma once
// The stand-in server: listens for clients, keeps one TServerSession per
// connection, hands every request frame to the request handlers, relays the
// changes one client announces to the others, and pushes the simulator's
// events to every signed-in client.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QTcpServer;
class TServerDatabase;
class TServerSession;
class TRequestHandlers;
class TEventSimulator;

struct TServerConfig {
    QString dataDir;                            // holds the database file
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 6000;                        // 0: any free port
    double eventRate = 0;                       // simulated events per second; 0: none
    QString adminPassword;                      // set (or reset) the administrator's password
    qint64 sessionIdleMs = 30 * 60 * 1000;      // a session idle this long has expired
    int demoUsers = 300;                        // card holders made at first start
    int demoHistoryDays = 0;                    // days of history made at first start
    int clientVariant = 0;                      // CLIENT_ID of the customer-variant answer
};

class TStandInServer : public QObject {
    Q_OBJECT
public:
    explicit TStandInServer(TServerConfig config, QObject* parent = nullptr);
    ~TStandInServer() override;

    // Opens the database (creating it with demo data at first start), applies
    // the administrator password of the configuration and starts listening.
    bool start(QString* error);
    void stop();
    quint16 port() const;
    const TServerConfig& config() const { return m_config; }

    // Operator names and passwords made at this start (first start only); the
    // caller shows them once. Nothing else keeps them.
    const QList<std::pair<QString, QString>>& newPasswords() const { return m_newPasswords; }

    TServerDatabase& database() { return *m_db; }
    TEventSimulator& simulator() { return *m_simulator; }

    // On-line state of the controllers (ID -> 0 no link, 2 on-line); absent = on-line.
    QHash<qint64, int>& controllerOnline() { return m_online; }
    // The four digital inputs of each controller as bits (bit 0 input 1; 1 active); absent = all off.
    QHash<qint64, int>& digitalInputs() { return m_inputs; }

    QList<TServerSession*> sessions() const { return m_sessions; }
    // Writes a pushed frame to every signed-in client except one; returns how many got it.
    int pushToSignedIn(const QByteArray& frame, const TServerSession* except = nullptr);
    int signedInCount() const;

    // The record of a user or controller deleted in this run, kept so that the
    // deletion can still be announced with the names (empty when unknown).
    void rememberDeleted(int source, qint64 id, const QByteArray& record);
    QByteArray deletedRecord(int source, qint64 id) const;

    // Milliseconds on a monotonic clock; tests may replace the source.
    qint64 now() const;
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

signals:
    // A client changed the card holders or controllers.
    void usersChanged();
    void controllersChanged();

private:
    void onNewConnection();
    bool applyAdminPassword(QString* error);

    TServerConfig m_config;
    std::unique_ptr<TServerDatabase> m_db;
    std::unique_ptr<TRequestHandlers> m_handlers;
    std::unique_ptr<TEventSimulator> m_simulator;
    QTcpServer* m_listener = nullptr;
    QList<TServerSession*> m_sessions;
    QHash<qint64, int> m_online;
    QHash<qint64, int> m_inputs;
    QHash<qint64, QByteArray> m_deleted[2];
    QList<std::pair<QString, QString>> m_newPasswords;
    std::function<qint64()> m_clock;
    int m_connections = 0;
};
