#pragma once
// One camera snapshot of a card event.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QImage>
#include <QString>
#include <memory>

class TSnapShot {
public:
    // PICTURE, PICTUREPREV and PICTURENEXT are tested in that order; each one
    // present sets Ind (0, -1, 1), and a non-empty one replaces the picture. A
    // picture that does not decode is dropped; the other fields stay.
    explicit TSnapShot(const JsonValue& js);
    quint32 ID_User() const { return fID_User; }
    TDateTime EventDateTime() const { return fEventDateTime; }
    const QString& FileName() const { return fFileName; }
    const QImage& Picture() const { return fPicture; }
    // Frames in the snapshot, 1 to 65535 (1 when missing, not a number or
    // below 1): kept wider than a byte so that a long snapshot cannot wrap.
    quint16 Count() const { return fCount; }
    qint32 Ind() const { return fInd; } // -1 previous, 0 current, 1 next

private:
    quint32 fID_User = 0;
    TDateTime fEventDateTime = 0;
    QString fFileName;
    QImage fPicture;
    quint16 fCount = 1;
    qint32 fInd = 0;
};

TOwnerList<TSnapShot>& SnapShotList();
std::unique_ptr<TSnapShot>& SnapShotPrevious();
std::unique_ptr<TSnapShot>& SnapShotCurrent();
std::unique_ptr<TSnapShot>& SnapShotNext();
