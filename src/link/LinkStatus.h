#pragma once
// What the link knows about its server and tells the windows: the session of
// the sign-in, the connection and receive indicators, the server's version and
// the lines it writes to the event log. Every change is a signal; the status
// bar, the event log and the session end connect to them. One per process,
// reached through LinkStatus(); reset() puts it back as at start (tests).
#include <QObject>
#include <QString>
#include <QtGlobal>

class TLinkStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Session text of the last sign-in answer, sent as SESSION; empty before.
    QString session() const { return m_session; }
    void setSession(const QString& s) { m_session = s; }
    // Error text of the last refused sign-in.
    QString loginError() const { return m_loginError; }
    void setLoginError(const QString& e) { m_loginError = e; }

    bool connected() const { return m_connected; }
    void setConnected(bool on);
    // True while received bytes wait to be read into frames.
    bool receiving() const { return m_receiving; }
    void setReceiving(bool on);
    // VER of the last answer that named one other than "0".
    QString serverVersion() const { return m_serverVersion; }
    void setServerVersion(const QString& v);

    // False from a reconnect while signed in until the server answered the
    // request that confirms the session on the new connection (its pushed
    // events resume then).
    bool sessionConfirmed() const { return m_confirmed; }
    void setSessionConfirmed(bool on);

    // Pushed frames are read only while enabled (the main window enables them
    // once its start-up data is there).
    bool broadcastsEnabled() const { return m_broadcasts; }
    void setBroadcastsEnabled(bool on) { m_broadcasts = on; }

    // A line for the event log: level 0 plain, 1 known cards, 2 invalid cards,
    // 3 errors, 4 synchronisation.
    void log(const QString& text, int level) { Q_EMIT logLine(text, level); }
    // The server ended the session (error 9 or 10).
    void reportInvalidCredential() { Q_EMIT invalidCredential(); }
    void reportSessionExpired() { Q_EMIT sessionExpired(); }

    void reset();

Q_SIGNALS:
    void connectionChanged(bool connected);
    void receivingChanged(bool receiving);
    void serverVersionChanged(const QString& version);
    void sessionConfirmedChanged(bool confirmed);
    void logLine(const QString& text, int level);
    void invalidCredential();
    void sessionExpired();

private:
    QString m_session;
    QString m_loginError;
    QString m_serverVersion;
    bool m_connected = false;
    bool m_receiving = false;
    bool m_broadcasts = false;
    bool m_confirmed = true;
};

TLinkStatus& LinkStatus();
