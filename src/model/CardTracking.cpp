/*
 * Reads card-trail records and refused-access records from JSON, each class through its own static
 * field table, and keeps one process-wide list of each. Each table is built on the first
 * construction and reused for every later record.
 */
#include "model/CardTracking.h"

TCardTracking::TCardTracking(const JsonValue& js)
{
    using F = TFieldTable<TCardTracking>;
    // Passed as the fallback text for DATE_TIME and CONTROLLER_NAME. It is only read while the
    // static table is being built on the first call.
    const QString dash = QStringLiteral("-");
    static const F table{
        F::Int64("RFID_CARD", &TCardTracking::fRfidCard),
        F::Int64("ID_USER", &TCardTracking::fID_USER),
        F::Text("RFID", &TCardTracking::fRFID),
        F::Text("DATE_TIME", &TCardTracking::fDateTime, dash),
        F::Text("CONTROLLER_NAME", &TCardTracking::fController, dash),
        F::Int64("ALLOWED", &TCardTracking::fAllowed),
    };
    table.read(*this, js);
}

TInvalidAccess::TInvalidAccess(const JsonValue& js)
{
    using F = TFieldTable<TInvalidAccess>;
    // Besides the try conversion of DATE_TIME, RFID_DESCRIPTION has its own fallback text "RFID".
    // The two IDs are read as 64-bit values into 32-bit members.
    static const F table{
        F::DateTime("DATE_TIME", &TInvalidAccess::fDate_Time, TDateMode::Try,
                    TDateDefault::Now()),
        F::Text("RFID_DESCRIPTION", &TInvalidAccess::fRFID_Description, QStringLiteral("RFID")),
        F::Int64("ID_CONTROLLER", &TInvalidAccess::fID_Controller),
        F::Int64("RFID_CARD", &TInvalidAccess::fRFID_Card),
        F::Text("CONTROLLER_DESCRIPTION", &TInvalidAccess::fController_Description),
    };
    table.read(*this, js);
}

TOwnerList<TCardTracking>& CardTrackingList()
{
    static TOwnerList<TCardTracking> list;
    return list;
}

TOwnerList<TInvalidAccess>& InvalidAccessList()
{
    static TOwnerList<TInvalidAccess> list;
    return list;
}
