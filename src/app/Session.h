#pragma once
// The end of a session: signing out, and the forced restart when the server
// reports an invalid credential or an expired session. Only the first of any
// number of such reports acts: one message, one restart.
#include <QString>
#include <functional>

class TSessionEnd {
public:
    // Called before the message of an invalid credential (the main window stops its ping timer).
    std::function<void()> onStopPing;

    void OnInvalidCredential();
    void OnSessionExpired();
    // Asks the operator; true when the program restarts.
    bool SignOut();
    bool restarting() const { return m_restart; }

private:
    void forcedEnd(const QString& text, bool stopPing);
    bool m_restart = false;
};
