#pragma once
// Process-wide state of the server link.
#include <QString>
#include <QtGlobal>

inline QString ServerSession;      // session text from the sign-in answer; sent as SESSION
inline QString LoginError;         // error text of the last sign-in answer
inline qint32 RequestCounter = 1;  // sent as COUNTER; wraps like a signed 32-bit number, never 0
inline bool LinkConnected = false;
inline qint32 ConnectionLed = 2;   // status-bar image: 1 connected, 2 not connected
inline qint32 ReceiveLed = 0;      // status-bar image: 1 while received bytes wait
inline QString ServerVersion;      // VER of the last answer
inline quint32 ResponseCount = 0;  // COUNT of the last answer
inline quint8 BroadcastSource = 0; // SOURCE of the last pushed frame
inline bool BroadcastsEnabled = false;
