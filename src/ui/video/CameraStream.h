#pragma once
// The address of a camera's live RTSP stream, by camera type, and the rules
// that keep its credentials out of every text that is shown or logged.
#include <QString>
#include <QUrl>

// One row per camera type of the camera settings: the path and query of the
// main stream, with {channel} standing for the channel (camera number).
struct TCameraStreamPattern {
    quint8 cameraType;
    const char* name;
    const char* pathAndQuery;
};

// The table itself (types 1 to 3). Type 0 means "no camera".
const TCameraStreamPattern* CameraStreamPatterns(int* count);

// The stream URL with the credentials in its user info (percent-encoded);
// an empty QUrl when the type has no pattern or the address is empty.
QUrl CameraStreamUrl(quint8 cameraType, const QString& host, quint16 port, quint16 channel, const QString& user,
                     const QString& password);

// text with every user info of an rtsp/http URL, and the password itself
// (plain or percent-encoded), replaced by "***".
QString MaskCameraCredentials(const QString& text, const QString& password);

// True when the player's error text says the camera refused the credentials
// (RTSP 401/403); such an error must not be retried.
bool IsCameraAuthError(const QString& errorText);
