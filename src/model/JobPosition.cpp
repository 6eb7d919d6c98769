/*
 * Reads a job position from an answer element with a static field table and keeps the positions in
 * one shared owning list.
 */
#include "model/JobPosition.h"

TJobPosition::TJobPosition(const JsonValue& js)
{
    using F = TFieldTable<TJobPosition>;
    static const F table{
        F::Int64("ID_JOB_POSITION", &TJobPosition::fID),
        F::Int32("ORDER_ID", &TJobPosition::FOrder_ID),
        F::Text("DESCRIPTION", &TJobPosition::fDescription),
    };
    table.read(*this, js);
}

TOwnerList<TJobPosition>& PositionList()
{
    static TOwnerList<TJobPosition> list;
    return list;
}
