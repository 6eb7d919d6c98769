/*
 * Reads the pass pairs of the chronological and leave-reason reports from answer elements. One
 * template builds the twelve shared field entries for either record type, and the leave-reason
 * table appends three more. Each constructor keeps its table in a static built once. The RFID
 * readers use the HAND values, so the table lists those first. Two separate shared lists hold the
 * records.
 */
#include "model/QueryChronological.h"

namespace {

// The twelve pass-pair fields. The HAND keys come before the RFID keys in the
// table, so the reader texts see them whatever the order of the object.
template <class R>
std::vector<typename TFieldTable<R>::Field> passPairFields()
{
    using F = TFieldTable<R>;
    // This is the value DATE_TIME_OUT and DATE_TIME_IN take when their key is missing.
    const QString dash = QStringLiteral("-");
    return {
        F::Text("UNAME", &R::fNAME),
        F::Int32("HAND_LOG_OUT", &R::fHand_LOG_OUT),
        F::Int32("HAND_LOG_IN", &R::fHand_LOG_IN),
        F::Custom("RFID_OUT",
                  [](R& r, const JsonValue& v) {
                      // HAND_LOG_OUT has already been read at this point. For example, 0 keeps the
                      // received reader text, while 1 or 2 gives the hand-exit text. A missing key
                      // leaves the field empty.
                      if (v.exists())
                          r.fRFID_OUT = r.fHand_LOG_OUT < 1 ? v.text() : HandExitText();
                  }),
        F::Text("DATE_TIME_OUT", &R::fDateTime_OUT, dash),
        F::Text("CONTROLLER_OUT", &R::fController_OUT),
        F::Custom("RFID_IN",
                  [](R& r, const JsonValue& v) {
                      // The entry side follows the same rule, using HAND_LOG_IN.
                      if (v.exists())
                          r.fRFID_IN = r.fHand_LOG_IN < 1 ? v.text() : HandEntryText();
                  }),
        F::Text("DATE_TIME_IN", &R::fDateTime_IN, dash),
        F::Text("CONTROLLER_IN", &R::fController_IN),
        F::Text("HOUR_MINS", &R::fHour_Mins),
        F::Int64("ID_CARD", &R::fID_Card),
        F::Int64("TOTAL_TIME_MINS", &R::fTotalTimeMins),
    };
}

} // namespace

TQueryChronological::TQueryChronological(const JsonValue& js)
{
    // The template runs only once, on the first record, because the table is static.
    static const TFieldTable<TQueryChronological> table(passPairFields<TQueryChronological>());
    table.read(*this, js);
}

TQueryLeaveReasons::TQueryLeaveReasons(const JsonValue& js)
{
    using F = TFieldTable<TQueryLeaveReasons>;
    // This is an immediately invoked lambda, so the extended list is assembled once, when the
    // static is first initialised.
    static const F table = [] {
        auto fields = passPairFields<TQueryLeaveReasons>();
        fields.push_back(F::Text("REASON", &TQueryLeaveReasons::fReason));
        fields.push_back(F::Bool("IN_WORKTIME", &TQueryLeaveReasons::fInWorktime,
                                 TBoolKind::EqualsOne));
        fields.push_back(F::Int64("ID_LOG", &TQueryLeaveReasons::fId_Log));
        return F(std::move(fields));
    }();
    table.read(*this, js);
}

TOwnerList<TQueryChronological>& ChronologicalList()
{
    static TOwnerList<TQueryChronological> list;
    return list;
}

TOwnerList<TQueryLeaveReasons>& LeaveReasonsReportList()
{
    static TOwnerList<TQueryLeaveReasons> list;
    return list;
}
