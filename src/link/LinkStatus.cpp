/*
 * Setters that emit their signal only on a real change, a reset to start-up values, and the
 * accessor of the single instance.
 */
#include "link/LinkStatus.h"

void TLinkStatus::setConnected(bool on)
{
    // Same value: returns without a signal, so listeners see each change once.
    if (m_connected == on)
        return;
    m_connected = on;
    Q_EMIT connectionChanged(on);
}

void TLinkStatus::setReceiving(bool on)
{
    if (m_receiving == on)
        return;
    m_receiving = on;
    Q_EMIT receivingChanged(on);
}

void TLinkStatus::setServerVersion(const QString& v)
{
    if (m_serverVersion == v)
        return;
    m_serverVersion = v;
    Q_EMIT serverVersionChanged(v);
}

void TLinkStatus::setSessionConfirmed(bool on)
{
    if (m_confirmed == on)
        return;
    m_confirmed = on;
    Q_EMIT sessionConfirmedChanged(on);
}

// Writes the fields directly: no signal is emitted.
void TLinkStatus::reset()
{
    m_session.clear();
    m_loginError.clear();
    m_serverVersion.clear();
    m_connected = false;
    m_receiving = false;
    m_broadcasts = false;
    m_confirmed = true;
}

TLinkStatus& LinkStatus()
{
    static TLinkStatus status;
    return status;
}
