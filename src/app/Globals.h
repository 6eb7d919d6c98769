#pragma once
// The values the program runs with: the configuration read from Quorvel.config
// (TDM::ReadOptions) and the command line. The data module owns them
// (DM->Options); Options() reaches them from anywhere above the data module.
#include <QString>
#include <QtGlobal>

struct TRunOptions {
    bool VerboseLog = false; // the command line's "verbose": extra progress lines
    QString ServerIP = QStringLiteral("127.0.0.1");
    quint16 ServerPort = 6000;
    quint16 ServerTimeout = 5000; // milliseconds, at least 5000
    quint16 UpdaterPort = 8082;
    bool ShowUserPicture = true;
    bool ShowInputNotification = true;
    qint32 InputNotificationInterval = 30;
    bool OpenRemoteShowAll = false;
};

// The data module's options; without a data module (tests of single parts) a
// set of defaults.
TRunOptions& Options();

// Clamps a configured answer time-out to 5000..65535 before it is narrowed to 16 bits.
inline quint16 ClampServerTimeout(qint64 ms)
{
    if (ms < 5000)
        return 5000;
    if (ms > 65535)
        return 65535;
    return static_cast<quint16>(ms);
}
