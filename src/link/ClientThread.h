#pragma once
// The client link: the TCP connection to the server, the queue of requests,
// sending, acknowledgements, time-outs and reconnection. Event-driven: a
// connected link with nothing to send or to time out does no work at all.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

class QTcpSocket;

enum TSocketState { ssDisconnected = 0, ssConnecting = 1, ssConnected = 2 };

// True for a dotted IPv4 address whose parts are 0..255 without leading zeros.
bool IsIPv4Address(const QString& text);

// Moves RequestCounter on by one after a request was built: it wraps like a
// signed 32-bit number, and an exact 0 becomes 1.
void IncreaseRequestCounter();

class TClientMessage {
public:
    TClientMessage(quint8 qryType, const QString& uid, const QString& msg, quint32 hndl,
                   quint32 idTag, QObject* obj = nullptr);

    QString Response() const { return fResponse; }
    void setResponse(const QString& r) { fResponse = r; }
    QString UID() const { return fUID; }
    QString Request() const { return fmsg; }
    bool Checked() const { return fChecked; }
    void setChecked(bool v) { fChecked = v; }
    quint8 queryType() const { return fqryType; }
    quint32 hndlReceiver() const { return fhndl; }
    quint32 TimeSent() const { return fTimeSent; }
    void setTimeSent(quint32 t) { fTimeSent = t; }
    bool Responded() const { return fResponded; }
    void setResponded(bool v) { fResponded = v; }
    bool Acknowledged() const { return fAcknowledged; }
    void setAcknowledged(bool v) { fAcknowledged = v; }
    quint32 ID_MOD() const { return fID_MOD; }
    QObject* Obj() const { return fObj; }
    void setObj(QObject* o) { fObj = o; }
    bool TimeOut() const { return fTimeOut; }

private:
    QString fResponse;
    QString fUID;
    QString fmsg;
    bool fChecked = false;
    quint8 fqryType = 0;
    quint32 fhndl = 0;
    quint32 fTimeSent = 0;
    bool fResponded = false;
    bool fAcknowledged = false;
    quint32 fID_MOD = 0;
    QObject* fObj = nullptr;
    bool fTimeOut = false;
};

class TClientThread : public QObject {
    Q_OBJECT
public:
    TClientThread(const QString& srvIP, quint16 srvPort, QObject* parent = nullptr);
    ~TClientThread() override;

    void ChangeParams(const QString& srvIP, quint16 srvPort);
    // Queues one request; see the duplicate rule. suffix is appended to UID.
    void AddSQLRequest(const QString& UID, const QString& qry, quint8 exec_open, quint32 hndl,
                       quint32 ID_Module, const QString& suffix = QString(), bool forced = false);
    void SetAcknowledged(const QString& UID);
    void SetResponded(const QString& UID);
    void StopALL();
    void PingServer() {}

    qint32 LogFunction() const { return FLogFunction; }
    void setLogFunction(qint32 f) { FLogFunction = f; }

    TSocketState socketState() const { return SocketState; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool hostIsNumeric() const { return m_hostNumeric; }
    const std::vector<std::unique_ptr<TClientMessage>>& queue() const { return ServerResponseQueue; }

    // One step of the link: reconnect when due, cut received bytes into frames,
    // time out or send at most one request. Runs by itself whenever there is
    // work; public so tests can step it after moving a fake clock.
    void tmrCheckTimer();

    // Builds the bytes of one wire request (a one-element JSON array) for m.
    static QByteArray BuildWireRequest(const TClientMessage& m, qint32 counter);

    // True while a step is scheduled or a deadline (reconnect, time-out) is
    // armed; a connected link with nothing to do has neither.
    bool timerArmed() const;

private:
    // Socket events.
    void CSConnecting();
    void CSConnect();
    void CSDisconnect();
    void CSError();
    void CSRead();

    // Sends or retires at most one entry; returns true when it did either.
    bool SendNextRequest();
    // Discards every queued request; windows still waiting get "timeout" (6).
    void ClearQueue();
    void ShowReceiving();
    void HideReceiving();
    void setAddress(const QString& srvIP, quint16 srvPort);
    void connectSocket();
    bool socketOpen() const;

    // Event-driven scheduling: a coalesced zero-timer for work that is due
    // now, and one single-shot timer for the nearest deadline.
    void scheduleStep();
    void rearm();
    // Milliseconds until the nearest deadline; -1 when there is none.
    qint64 nextDeadline(bool* workNow) const;

    QTcpSocket* CS = nullptr;
    QByteArray receiveBuf;
    quint32 gtc = 0;         // tick of the last data arrival, 0 once processed
    quint32 gtc_offline = 0; // tick of the last disconnection or failed connect
    std::vector<std::unique_ptr<TClientMessage>> ServerResponseQueue;
    QByteArray buf_snd;
    TSocketState SocketState = ssDisconnected;
    QTimer m_stepTimer;
    QTimer m_deadlineTimer;
    bool m_stopped = false;
    bool m_sendBlocked = false; // the socket refused a write; wait for its events
    QString m_host;
    quint16 m_port = 0;
    bool m_hostNumeric = false;
    qint32 FLogFunction = 0;
};

// The one client link of the process (null before start-up and during shutdown).
inline TClientThread* ClientThread = nullptr;
