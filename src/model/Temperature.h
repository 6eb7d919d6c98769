/*
 * Declares a temperature log row that only its JSON constructor fills and that stays read-only
 * afterwards, and the accessor for the one list of such rows.
 */
#pragma once
// One row of the temperature log ("temperature_list").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TTemperature {
public:
    explicit TTemperature(const JsonValue& js);
    TDateTime DateTime() const { return fDateTime; }
    double Value() const { return fValue; } // degrees
    const QString& ControllerName() const { return fControllerName; }
    quint32 ID_Controller() const { return fID_Controller; }

private:
    TDateTime fDateTime = 0;
    double fValue = 0;
    QString fControllerName;
    quint32 fID_Controller = 0;
};

TOwnerList<TTemperature>& TemperatureList();
