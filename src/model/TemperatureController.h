/*
 * Declares a per-controller record of two thermometers. Each has a reading, an OK flag, a relay
 * number and a flag for whether a thermometer is attached at all. The controller ID is fixed at
 * construction, and everything else is overwritten as a whole by Update. Instances are kept in one
 * process-wide list.
 */
#pragma once
// The latest thermometer state of one controller, kept by the main window.
#include "model/OwnerList.h"

#include <QtGlobal>

class TTemperatureController {
public:
    TTemperatureController(quint32 ID_Controller_, bool T1_Attached, double T1, bool T1_OK,
                           quint8 T1_Relay, bool T2_Attached, double T2, bool T2_OK,
                           quint8 T2_Relay);
    // Takes the same eight values as the constructor, in the same order: first thermometer 1, then
    // thermometer 2.
    void Update(bool T1_Attached, double T1, bool T1_OK, quint8 T1_Relay, bool T2_Attached,
                double T2, bool T2_OK, quint8 T2_Relay);

    quint32 ID_Controller() const { return fID_Controller; }
    double Temperature_1() const { return fTemperature_1; }
    double Temperature_2() const { return fTemperature_2; }
    bool Thermometer_1_OK() const { return fThermometer_1_OK; }
    bool Thermometer_2_OK() const { return fThermometer_2_OK; }
    quint8 Thermometer_1_Relay() const { return fThermometer_1_Relay; }
    quint8 Thermometer_2_Relay() const { return fThermometer_2_Relay; }
    bool Temperature_1_IsThermometer() const { return fTemperature_1_IsThermometer; }
    bool Temperature_2_IsThermometer() const { return fTemperature_2_IsThermometer; }

private:
    double fTemperature_2 = 0;
    bool fThermometer_2_OK = false;
    double fTemperature_1 = 0;
    quint8 fThermometer_2_Relay = 0;
    bool fThermometer_1_OK = false;
    quint8 fThermometer_1_Relay = 0;
    // Set only by the constructor; Update leaves it alone.
    quint32 fID_Controller = 0;
    bool fTemperature_2_IsThermometer = false;
    bool fTemperature_1_IsThermometer = false;
};

TOwnerList<TTemperatureController>& TemperatureControllerList();
