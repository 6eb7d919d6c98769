/*
 * Builds one temperature log row from a JSON record through a field table that all rows share, and
 * holds the process-wide list of rows.
 */
#include "model/Temperature.h"

TTemperature::TTemperature(const JsonValue& js)
{
    using F = TFieldTable<TTemperature>;
    using T = TTemperature;
    static const F table{
        F::DateTime("DATE_TIME_", &T::fDateTime, TDateMode::Try, 36526.0), // 01.01.2000
        F::Custom("TEMPERATURE",
                  [](T& t, const JsonValue& v) { t.fValue = double(ReadRules::Int64(v)) / 100.0; }),
        F::Text("CONTROLLER", &T::fControllerName),
        F::Int64("ID_CONTROLLER", &T::fID_Controller),
    };
    table.read(*this, js);
}

TOwnerList<TTemperature>& TemperatureList()
{
    static TOwnerList<TTemperature> list;
    return list;
}
