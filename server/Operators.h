#pragma once
// Operators: sign-in with throttling, the operator list, each operator's
// rights, remote-opening permissions per controller and relay, and the users
// or departments an operator coordinates.
//
// Passwords are kept only as Argon2id hashes and never leave the server, not
// even as hashes. Every request value is checked and bound; a refused request
// is answered with error 5 and a logged line.
//
// Who may do what:
//   - anyone (no session): the list of names, IDs and rights texts (the
//     sign-in window shows it) and the sign-in itself;
//   - any signed-in operator: their own record with its relay permissions,
//     every operator's name (ID 0, for the event-log filter) and a change of
//     their own password (PASSWORD_ONLY);
//   - right 5 (manage operators): other operators' records, the name check,
//     adding, editing and deleting operators, and the coordination sets.
// Operator 1 holds every right and every relay; nobody can delete operator 1
// or their own account.
//
// Sign-in throttling: failed sign-ins are counted per operator name and per
// client address. After a few free failures the answer to each further
// failure is held back for a growing delay (a timer: other clients are served
// meanwhile); an attempt that arrives before the previous delay ended is
// refused unchecked and counted. Past a limit the name or address is locked
// for a while: every attempt is refused at once, the right password too.
#include "wire/JsonValue.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class TServerDatabase;
class TServerSession;
class TStandInServer;
struct TWireRequest;

namespace Operators {

// The request being answered.
struct TCall {
    TStandInServer& server;
    TServerSession& session;
    const TWireRequest& req;
    JsonValue qry;
};

// Creates the tables of relay permissions and coordination sets when missing.
bool CreateTables(TServerDatabase& db, QString* error);

void List(const TCall& c);        // code 80, "login"
void SignIn(const TCall& c);      // code 252, "l0g1n"
void Rights(const TCall& c);      // code 114, "software_user_rights"
void CheckExists(const TCall& c); // code 115, "check_admin_exist"
void Add(const TCall& c);         // code 94, "add_admin"
void Edit(const TCall& c);        // code 95, "edit_admin"
void Delete(const TCall& c);      // code 82, "delete_admin"
void InCharge(const TCall& c);    // code 126, "software_user_incharge"

// Whether the operator may open relay (1-4) of the controller remotely (right
// 20 and the stored permission; operator 1 may open every relay).
bool MayOpenRelay(TServerDatabase& db, qint64 operatorId, const QString& accessLevel, qint64 controller,
                  int relay);

} // namespace Operators

// Failed sign-ins per operator name and per address (see above). One per
// server; times are the server's clock in milliseconds.
class TSignInThrottle : public QObject {
    Q_OBJECT
public:
    struct TLimits {
        int freeFailures;   // failures answered without delay
        int lockAfter;      // failures (in the memory window) that lock
        qint64 firstDelayMs; // delay after the first failure past the free ones; doubles
        qint64 maxDelayMs;
        qint64 lockMs;      // how long a lock lasts
        qint64 forgetMs;    // a key without failures for this long starts afresh
    };
    static constexpr TLimits kNameLimits{3, 10, 500, 8000, 5 * 60 * 1000, 15 * 60 * 1000};
    static constexpr TLimits kAddressLimits{10, 30, 500, 8000, 5 * 60 * 1000, 15 * 60 * 1000};

    enum class Verdict {
        Check,   // check the password
        Early,   // refuse unchecked: the previous failure's delay has not ended
        Locked,  // refuse unchecked: locked
    };

    explicit TSignInThrottle(QObject* parent = nullptr) : QObject(parent) {}
    // The throttle of this server (made on first use).
    static TSignInThrottle& of(TStandInServer& server);

    Verdict admit(const QString& name, const QString& address, qint64 now);
    // A failed attempt (checked or not); returns how long to hold back its answer.
    qint64 failed(const QString& name, const QString& address, qint64 now);
    // A successful sign-in clears the name's failures (the address keeps its own).
    void succeeded(const QString& name);
    // Keys currently remembered (bounded).
    qsizetype size() const { return m_names.size() + m_addresses.size(); }

private:
    struct TEntry {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 nextAllowed = 0;
        qint64 lockedUntil = 0;
    };
    static Verdict judge(const TEntry* e, qint64 now);
    static qint64 record(TEntry& e, const TLimits& l, qint64 now);
    void prune(qint64 now);

    QHash<QString, TEntry> m_names;
    QHash<QString, TEntry> m_addresses;
};
