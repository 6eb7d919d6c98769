/*
 * Reads a camera binding from JSON through a static field table, builds one from explicit values,
 * and keeps the process-wide camera list. The default and JSON constructors both go through
 * fields(). The explicit constructor sets every member straight from its arguments, without the
 * table. Each argument already has its member's type, so nothing is narrowed there. The table is
 * built once on the first call and shared by all cameras.
 */
#include "model/ControllerCamera.h"

const TFieldTable<TControllerCamera>& TControllerCamera::fields()
{
    using F = TFieldTable<TControllerCamera>;
    using C = TControllerCamera;
    // SECONDARY_INTERVAL and SECONDARY_COUNT carry two extra numbers: 900 and 1, which match the
    // member initializers, then 0. RFID_READER fills fID_Reader.
    static const F table{
        F::Int64("ID_CONTROLLER", &C::fID_Controller),
        F::Int32("CAMERA_TYPE", &C::fCameraType),
        F::Int32("CAMERA_NUM", &C::fCameraNum),
        F::Int32("PORT", &C::fPort),
        F::Text("PASS", &C::fPass),
        F::Text("USER", &C::fUser),
        F::Text("IP", &C::fIP),
        F::Int32("RFID_READER", &C::fID_Reader),
        F::Int32("SECONDARY_INTERVAL", &C::fSecondaryInterval, 900, 0),
        F::Int32("SECONDARY_ENABLED", &C::fSecondaryEnabled),
        F::Int32("SECONDARY_COUNT", &C::fSecondaryCount, 1, 0),
    };
    return table;
}

TControllerCamera::TControllerCamera()
{
    fields().setDefaults(*this);
}

TControllerCamera::TControllerCamera(const JsonValue& js)
{
    fields().read(*this, js);
}

// Arguments are assigned in declaration order, with no defaults applied. Their order differs from
// the member order: ID_READER comes third, after the camera type and controller.
TControllerCamera::TControllerCamera(quint8 CameraType, quint32 ID_CONTROLLER, quint8 ID_READER,
                                     const QString& IP, quint16 Port, const QString& User,
                                     const QString& Pass, quint16 CameraNum,
                                     quint8 SecondaryEnabled, quint16 SecondaryInterval,
                                     quint8 SecondaryCount)
    : fID_Controller(ID_CONTROLLER), fCameraType(CameraType), fCameraNum(CameraNum), fPort(Port),
      fPass(Pass), fUser(User), fIP(IP), fID_Reader(ID_READER),
      fSecondaryInterval(SecondaryInterval), fSecondaryEnabled(SecondaryEnabled),
      fSecondaryCount(SecondaryCount)
{
}

TOwnerList<TControllerCamera>& ControllerCameraList()
{
    static TOwnerList<TControllerCamera> list;
    return list;
}
