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
// Longest answer frame the link keeps while it waits for the frame's end: the
// JSON reader takes at most 4 GiB - 2 bytes (32-bit offsets), so an answer
// longer than that can never be read. A frame growing past it makes the link
// drop the connection and start afresh. Tests lower it.
inline qint64 MaxFrameBytes = qint64(0xFFFFFFFFu) - 1;
