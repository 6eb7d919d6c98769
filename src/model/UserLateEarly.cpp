/*
 * Builds one late-arrival or early-leave record from a JSON object through a field table, and
 * keeps one process-wide owning list of such records for the report.
 */
#include "model/UserLateEarly.h"

TUserLateEarly::TUserLateEarly(const JsonValue& js)
{
    using F = TFieldTable<TUserLateEarly>;
    const QString dash = QStringLiteral("-");
    // Static, so the table is built on the first construction only and reused by every later one;
    // only the three name fields are given the dash as a third argument.
    static const F table{
        F::Text("FIRST_NAME", &TUserLateEarly::fFirstName, dash),
        F::Text("SUR_NAME", &TUserLateEarly::fSurName, dash),
        F::Text("LAST_NAME", &TUserLateEarly::fLastName, dash),
        F::Text("MANDATORY_INFO", &TUserLateEarly::fMandatoryInfo),
        F::Text("DATE_TIME", &TUserLateEarly::fDateTime),
        F::Text("DEPT_NAME", &TUserLateEarly::fDepartment),
        F::Int64("ID_CONTROLLER", &TUserLateEarly::fID_Controller),
        F::Int64("RFID_READER", &TUserLateEarly::fRFID_Reader),
        F::Int64("RFID_DIRECTION", &TUserLateEarly::fRFID_Direction),
    };
    table.read(*this, js);
}

TOwnerList<TUserLateEarly>& UserLateEarlyList()
{
    // Created on the first call; every caller gets the same list.
    static TOwnerList<TUserLateEarly> list;
    return list;
}
