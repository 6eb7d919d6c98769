#pragma once
// One client connection: its socket, the scanner that cuts its bytes into
// request frames, and the sign-in it carries. A session belongs to the
// connection it was made on; it ends with the connection, with a new sign-in,
// or when it has been idle for longer than the server allows.
#include "wire/FrameScanner.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

class QTcpSocket;

class TServerSession : public QObject {
    Q_OBJECT
public:
    // A request frame still open after this many bytes closes the connection.
    static constexpr qsizetype kMaxFrameBytes = 32 * 1024 * 1024;
    // Pushed frames are skipped for a client that has this much unsent.
    static constexpr qint64 kMaxBacklogBytes = 64 * 1024 * 1024;

    TServerSession(QTcpSocket* socket, int number, QObject* parent = nullptr);
    ~TServerSession() override;

    int number() const { return m_number; }
    QString peer() const { return m_peer; }

    // Sign-in state.
    bool signedIn() const { return !m_token.isEmpty(); }
    const QString& token() const { return m_token; }
    qint64 operatorId() const { return m_operatorId; }
    const QString& operatorName() const { return m_operatorName; }
    const QString& accessLevel() const { return m_access; }
    // True when right (1-based) is granted; operator 1 holds every right.
    bool hasRight(int right) const;
    void signIn(const QString& token, qint64 id, const QString& name, const QString& access);
    void signOut();
    qint64 lastActivity() const { return m_lastActivity; }
    void touch(qint64 now) { m_lastActivity = now; }
    // The activity last written to the session store.
    qint64 storedActivity() const { return m_storedActivity; }
    void setStoredActivity(qint64 t) { m_storedActivity = t; }

    // Writes bytes to the client; false when the connection is gone.
    bool send(const QByteArray& frame);
    // Writes a pushed frame unless the client is far behind; false when skipped.
    bool push(const QByteArray& frame);
    qint64 skippedPushes() const { return m_skipped; }
    void close();

signals:
    void frameReceived(const QByteArray& frame);
    void closed();

private:
    void onReadyRead();

    QTcpSocket* m_socket;
    int m_number;
    QString m_peer;
    QByteArray m_buffer;
    TFrameScanner m_scanner{true}; // strict: a broken request cannot swallow the next
    std::vector<TFrameScanner::Range> m_frames;
    QString m_token;
    qint64 m_operatorId = 0;
    QString m_operatorName;
    QString m_access;
    qint64 m_lastActivity = 0;
    qint64 m_storedActivity = 0;
    qint64 m_skipped = 0;
    bool m_closing = false;
};
