#pragma once
// Records from an array nested inside an answer (element 1 of a two-part
// body, the "COMMON" array of a report ...): each object with at least one
// pair becomes one record, in order; other elements are skipped.
#include "wire/JsonValue.h"
#include "model/OwnerList.h"

#include <memory>

template <class T>
void AppendRecords(const JsonValue& array, TOwnerList<T>& list)
{
    if (!array.isArray())
        return;
    for (const JsonValue e : array)
        if (e.isObject() && e.size() > 0)
            list.append(std::make_unique<T>(e));
}
