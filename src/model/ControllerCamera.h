/*
 * Declares a camera record tied to one reader of one controller. It is built from JSON, from
 * defaults or from explicit values, and read through const accessors only. The cameras are kept in
 * a process-wide owning list.
 */
#pragma once
// A camera bound to one reader of a controller.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

// Has no setters, so a changed camera is built again rather than edited in place.
class TControllerCamera {
public:
    TControllerCamera();
    explicit TControllerCamera(const JsonValue& js);
    // The parameters run type, controller, reader, address and credentials, camera number, then
    // the secondary settings; this does not follow the field order.
    TControllerCamera(quint8 CameraType, quint32 ID_CONTROLLER, quint8 ID_READER, const QString& IP,
                      quint16 Port, const QString& User, const QString& Pass, quint16 CameraNum,
                      quint8 SecondaryEnabled, quint16 SecondaryInterval, quint8 SecondaryCount);

    quint32 ID_Controller() const { return fID_Controller; }
    quint8 CameraType() const { return fCameraType; }
    quint16 CameraNum() const { return fCameraNum; }
    quint16 Port() const { return fPort; }
    const QString& Pass() const { return fPass; }
    const QString& User() const { return fUser; }
    const QString& IP() const { return fIP; }
    quint8 ID_Reader() const { return fID_Reader; }
    quint16 SecondaryInterval() const { return fSecondaryInterval; }
    quint8 SecondaryEnabled() const { return fSecondaryEnabled; }
    quint8 SecondaryCount() const { return fSecondaryCount; }

private:
    // Shared by the default and JSON constructors.
    static const TFieldTable<TControllerCamera>& fields();
    quint32 fID_Controller = 0;
    quint8 fCameraType = 0;
    quint16 fCameraNum = 0;
    quint16 fPort = 0;
    QString fPass;
    QString fUser;
    QString fIP;
    quint8 fID_Reader = 0;
    // These initial values match the first extra number given to the field table for the same
    // keys.
    quint16 fSecondaryInterval = 900;
    quint8 fSecondaryEnabled = 0;
    quint8 fSecondaryCount = 1;
};

TOwnerList<TControllerCamera>& ControllerCameraList();
