#include "model/Workstation.h"

TWorkstation::TWorkstation(const JsonValue& js)
{
    using F = TFieldTable<TWorkstation>;
    static const F table{
        F::Text("NAME", &TWorkstation::Name),
        F::Int64("ID", &TWorkstation::ID),
        F::Text("DESCRIPTION", &TWorkstation::Description),
        F::Text("IP", &TWorkstation::IP, QStringLiteral("0.0.0.0")),
    };
    table.read(*this, js);
}

TOwnerList<TWorkstation>& WorkstationList()
{
    static TOwnerList<TWorkstation> list;
    return list;
}
