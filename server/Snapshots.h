#pragma once
// Cameras on the controllers' triggers and the snapshots taken for events.
//
// Cameras: one row per controller and trigger (1, 2 readers; 11 to 14
// inputs), with type 0 for a trigger without a camera. Snapshots: a name, the
// controller, trigger, card holder and time of the event, and its frames
// (small JPEG pictures with the time printed on them, made here since no real
// camera is reached).
//
// Every request value is checked before use and reaches SQL as a bound
// value; a request that fails a check gets error 5 (the camera's test
// picture error 8, "no frame from this camera").
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class JsonValue;
class TServerDatabase;

namespace Snapshots {

// An answer body, or the error code to answer with.
struct TAnswer {
    int error = 0;
    QList<QByteArray> body;
};

inline constexpr int kErrorNoFrame = 8;
// Snapshots kept; the oldest go first.
inline constexpr int kKeepSnapshots = 2000;

// Makes the tables (also in older databases). Called once when the database opens.
bool CreateTables(TServerDatabase& db, QString* error);

// "controller_camera_list_get" (code 24): every stored camera. Records:
// ID_CONTROLLER, RFID_READER, CAMERA_TYPE, CAMERA_NUM, PORT, USER, PASS, IP,
// SECONDARY_ENABLED, SECONDARY_INTERVAL, SECONDARY_COUNT.
TAnswer Cameras(TServerDatabase& db);
// "controller_camera_list_set" (code 25): stores the cameras of
// CONTROLLERCAMERALIST (same keys), each replacing the one of its controller
// and trigger. Cameras of controllers that no longer exist are skipped; one
// value out of range refuses the whole request.
TAnswer SaveCameras(TServerDatabase& db, const JsonValue& qry);
// "get_camera_preview_snapshot" (code 40): a test picture of the camera
// (CAMERA_TYPE 1 to 3 and an IP needed, else error 8) as PICTURE.
TAnswer TestPicture(const JsonValue& qry, const QDateTime& now);

// "get_snapshot_list" (code 36): the snapshots of controller ID_CONTROLLER
// (0 all) and trigger ID_READER (0 all) between D1 and D2. Records: ID_USER,
// EVENTDATETIME, FILENAME, COUNT, ID_CONTROLLER, ID_READER.
TAnswer List(TServerDatabase& db, const JsonValue& qry);
// "get_single_snapshot" (code 38): for FILENAME and OFFSET k (frame k + 1,
// counted from 0) up to three records: PICTUREPREV (offset k - 1), PICTURE
// (k) and PICTURENEXT (k + 1), each only for a frame that exists, each with
// the list's keys.
TAnswer Frames(TServerDatabase& db, const JsonValue& qry);
// "delete_snapshot" (code 37): removes FILENAME with its frames.
TAnswer Remove(TServerDatabase& db, const JsonValue& qry);

// A snapshot for a card read at a trigger that has a camera (type above 0):
// three frames, plus the camera's extra pictures when it takes them. Returns
// the name, empty when the trigger has no camera.
QString TakeForEvent(TServerDatabase& db, qint64 controller, int trigger, qint64 user, const QDateTime& when);
// Stores a snapshot of count frames (1 to 300); returns its name.
QString Store(TServerDatabase& db, qint64 controller, int trigger, qint64 user, const QDateTime& when, int count);

// Demo data: cameras on the first two controllers and a few snapshots of
// this month (frame counts 1, 3, 4 and 6 among them).
bool MakeDemo(TServerDatabase& db, const QDateTime& now);

// A frame: a small JPEG with the time, the frame number and the place printed on it.
QByteArray FramePicture(const QDateTime& when, int number, int count, const QString& place);

} // namespace Snapshots
