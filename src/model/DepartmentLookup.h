#pragma once
// The department name a user record falls back on when its answer carries
// none. The department records register where their list lives; until then
// (and for an unknown ID) the fallback is given.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// Name of the first department of DepartmentList with that ID, fallback when
// none matches or there is no list.
QString DepartmentNameOf(quint64 id, const QString& fallback);

using TDepartmentNameLookup = std::function<std::optional<QString>(quint64 id)>;
// Installs the lookup over DepartmentList; an empty function removes it.
void SetDepartmentNameLookup(TDepartmentNameLookup lookup);
