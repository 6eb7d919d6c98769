#pragma once
// Process-wide values owned by the shell, read by the link and the windows.
#include <QString>
#include <QtGlobal>

inline bool VerboseLog = false;
inline QString AppVersion = QStringLiteral("-");
inline bool StartupOk = false;
inline QString ServerIP = QStringLiteral("127.0.0.1");
inline quint16 ServerPort = 6000;
inline quint16 ServerTimeout = 5000; // milliseconds, at least 5000
inline quint16 UpdaterPort = 8082;
inline bool ShowUserPicture = true;
inline bool ShowInputNotification = true;
inline qint32 InputNotificationInterval = 30;
inline bool OpenRemoteShowAll = false;

// Clamps a configured answer time-out to 5000..65535 before it is narrowed to 16 bits.
inline quint16 ClampServerTimeout(qint64 ms)
{
    if (ms < 5000)
        return 5000;
    if (ms > 65535)
        return 65535;
    return static_cast<quint16>(ms);
}
