/*
 * Reads access templates and the controller rows of a template from JSON records. Each kind uses a
 * static field table that is built on its first construction and reused for every later one. Two
 * process-wide lists hold the results.
 */
#include "model/TemplateAccess.h"

TTemplateAccess::TTemplateAccess(const JsonValue& js)
{
    using F = TFieldTable<TTemplateAccess>;
    static const F table{
        F::Int64("ID", &TTemplateAccess::FID),
        F::Text("NAME", &TTemplateAccess::FName),
    };
    table.read(*this, js);
}

TTemplateAccessController::TTemplateAccessController(const JsonValue& js)
{
    using F = TFieldTable<TTemplateAccessController>;
    using T = TTemplateAccessController;
    static const F table{
        F::Int64("ID_CONTROLLER", &T::FID_Controller),
        F::Text("IP", &T::FIP),
        F::Int64("PORT", &T::FPort),
        F::Text("DESCRIPTION", &T::FDescription),
        F::Text("RFID_1_DESCRIPTION", &T::FRFID_1_Description),
        F::Text("RFID_2_DESCRIPTION", &T::FRFID_2_Description),
        F::Bool("RFID_1", &T::FRFID1, TBoolKind::Positive),
        F::Bool("RFID_2", &T::FRFID2, TBoolKind::Positive),
        F::Custom("READER_CHECK",
                  [](T& t, const JsonValue& v) {
                      // Only bits 0 and 1 count: 3 sets both WT1 and WT2, 2 sets only WT2, and
                      // higher bits are ignored.
                      const qint32 bits = ReadRules::Int32(v);
                      t.FWT1 = (bits & 1) != 0;
                      t.FWT2 = (bits & 2) != 0;
                  }),
        F::Int64("TIMEZONE", &T::FTimeZone, 1, 1),
    };
    table.read(*this, js);
}

TOwnerList<TTemplateAccess>& TemplateAccessList()
{
    static TOwnerList<TTemplateAccess> list;
    return list;
}

TOwnerList<TTemplateAccessController>& TemplateControllerList()
{
    static TOwnerList<TTemplateAccessController> list;
    return list;
}
