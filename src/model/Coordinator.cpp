/*
 * Builds one coordination entry from a JSON record and sets the shared CoordinatorKind from it.
 * The field table fills ID and ISCOORD. The name then comes either from DEPARTMENT or from the
 * user's name parts.
 */
#include "model/Coordinator.h"

TCoordinator::TCoordinator(const JsonValue& js)
{
    using F = TFieldTable<TCoordinator>;
    static const F table{
        F::Int64("ID", &TCoordinator::fID),
        F::Bool("ISCOORD", &TCoordinator::fIsCoord, TBoolKind::EqualsOne),
    };
    table.read(*this, js);
    const JsonValue dept = js["DEPARTMENT"];
    if (dept.exists()) {
        CoordinatorKind = 1;
        fName = dept.text();
        return;
    }
    CoordinatorKind = 0;
    fName = js["FIRST_NAME"].text() + QLatin1Char(' ') + js["SUR_NAME"].text() +
            QLatin1Char(' ') + js["LAST_NAME"].text() + QStringLiteral(" (") +
            js["MANDATORY_INFO"].text() + QLatin1Char(')');
    // Missing parts leave doubled blanks: "Ann", "" and "Lee" give "Ann  Lee (x)", which collapses
    // to "Ann Lee (x)".
    while (fName.contains(QLatin1String("  ")))
        fName.replace(QLatin1String("  "), QLatin1String(" "));
}

TOwnerList<TCoordinator>& CoordinatorList()
{
    static TOwnerList<TCoordinator> list;
    return list;
}
