/*
 * Keeps the latest readings of a controller's two thermometers. The constructor and Update share
 * one assignment path. The list of these records lives for the whole process.
 */
#include "model/TemperatureController.h"

TTemperatureController::TTemperatureController(quint32 ID_Controller_, bool T1_Attached, double T1,
                                               bool T1_OK, quint8 T1_Relay, bool T2_Attached,
                                               double T2, bool T2_OK, quint8 T2_Relay)
    : fID_Controller(ID_Controller_)
{
    // Going through Update makes construction and later refreshes set exactly the same fields.
    Update(T1_Attached, T1, T1_OK, T1_Relay, T2_Attached, T2, T2_OK, T2_Relay);
}

void TTemperatureController::Update(bool T1_Attached, double T1, bool T1_OK, quint8 T1_Relay,
                                    bool T2_Attached, double T2, bool T2_OK, quint8 T2_Relay)
{
    // Every value is replaced, so a caller passes both thermometers even when only one of them
    // changed.
    fTemperature_1_IsThermometer = T1_Attached;
    fTemperature_1 = T1;
    fThermometer_1_OK = T1_OK;
    fThermometer_1_Relay = T1_Relay;
    fTemperature_2_IsThermometer = T2_Attached;
    fTemperature_2 = T2;
    fThermometer_2_OK = T2_OK;
    fThermometer_2_Relay = T2_Relay;
}

TOwnerList<TTemperatureController>& TemperatureControllerList()
{
    static TOwnerList<TTemperatureController> list;
    return list;
}
