#pragma once
// The requests the server answers, chosen by command code (EXE), with the
// request's UID checked against the kinds that code may carry. Each entry says
// whether it needs a signed-in session and which operator right.
//
// Error answers: 5 for a request the server does not know or cannot read (and
// for an operator without the right), 9 for a request without a valid session
// of this connection, 10 for a session that has been idle too long.
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <functional>

class TStandInServer;
class TServerSession;
struct TRequestContext;

inline constexpr int kErrorInvalidOperation = 5;
inline constexpr int kErrorInvalidCredential = 9;
inline constexpr int kErrorSessionExpired = 10;

class TRequestHandlers {
public:
    explicit TRequestHandlers(TStandInServer& server);
    // Reads one request frame of this session and answers it (or drops it).
    void handle(TServerSession& session, const QByteArray& frame);

private:
    struct Entry {
        QStringList uids;     // UID constants this code may carry (the UID may add a suffix)
        bool needsSession = true;
        int right = 0;        // operator right needed (1-based); 0 none
        std::function<void(TRequestContext&)> run;
    };
    void add(int code, QStringList uids, bool needsSession, int right,
             std::function<void(TRequestContext&)> run);
    // Signs session in with a stored session of that token, when there is one.
    void bindStoredSession(TServerSession& session, const QString& token);
    void installAll();

    TStandInServer& m_server;
    QHash<int, Entry> m_byCode;
    // Kinds the client asks for without a command code of their own.
    QHash<QString, Entry> m_byUid;
};
