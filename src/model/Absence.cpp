/*
 * Builds absence reasons and a user's absence entries from JSON answers, each constructor reading
 * its keys through a static field table that is built on its first call and then reused. The
 * shared reason list and the single-user result are function-local statics, so every caller
 * reaches the same objects.
 */
#include "model/Absence.h"

TAbsentReason::TAbsentReason(const JsonValue& js)
{
    using F = TFieldTable<TAbsentReason>;
    static const F table{
        F::Int32("ID", &TAbsentReason::fID),
        F::Text("STATUS_SHORT", &TAbsentReason::fName_Short),
        F::Text("STATUS_LONG", &TAbsentReason::fName_Long),
    };
    table.read(*this, js);
}

TAbsentUserField::TAbsentUserField(const JsonValue& js)
{
    using F = TFieldTable<TAbsentUserField>;
    static const F table{
        F::Text("STR_REASON", &TAbsentUserField::fStr_Reason),
        F::Int32("ID_REASON", &TAbsentUserField::fID_Reason),
        F::DateTime("DATE", &TAbsentUserField::fDate_, TDateMode::Try, TDateDefault::Now()),
    };
    table.read(*this, js);
}

TOwnerList<TAbsentReason>& AbsentReasonList()
{
    static TOwnerList<TAbsentReason> list;
    return list;
}

std::unique_ptr<TAbsentUser>& AbsentUserResult()
{
    static std::unique_ptr<TAbsentUser> result;
    return result;
}
