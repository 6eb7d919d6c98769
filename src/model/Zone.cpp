/*
 * Builds a zone from JSON: it reads the zone's ID and name and makes an owned controller or user
 * from each element of its two arrays. Zones are kept in two separate shared lists, one returned
 * by ZoneList and one by ZoneReportList.
 */
#include "model/Zone.h"

TZone::TZone(const JsonValue& js)
{
    using F = TFieldTable<TZone>;
    static const F table{
        F::Int64("ID_ZONE", &TZone::fID),
        F::Text("ID_ZONE_NAME", &TZone::fDescription),
        F::Custom("CONTROLLERS",
                  [](TZone& z, const JsonValue& v) {
                      // Clearing before appending means the list holds only the elements of the
                      // array just read.
                      z.fControllers.clear();
                      for (const JsonValue e : v)
                          z.fControllers.append(std::make_unique<TController>(e));
                  }),
        F::Custom("USERS",
                  [](TZone& z, const JsonValue& v) {
                      z.fUsers.clear();
                      for (const JsonValue e : v)
                          z.fUsers.append(std::make_unique<TUser>(e));
                  }),
    };
    table.read(*this, js);
}

TOwnerList<TZone>& ZoneList()
{
    static TOwnerList<TZone> list;
    return list;
}

TOwnerList<TZone>& ZoneReportList()
{
    static TOwnerList<TZone> list;
    return list;
}
