/*
 * Keeps one process-wide lookup function; DepartmentNameOf asks it when one is set and gives the
 * fallback when none is set or it returns nothing.
 */
#include "model/DepartmentLookup.h"

namespace {
TDepartmentNameLookup& lookup()
{
    static TDepartmentNameLookup l;
    return l;
}
} // namespace

QString DepartmentNameOf(quint64 id, const QString& fallback)
{
    if (const auto& l = lookup()) {
        if (auto name = l(id))
            return *name;
    }
    return fallback;
}

void SetDepartmentNameLookup(TDepartmentNameLookup l)
{
    lookup() = std::move(l);
}
