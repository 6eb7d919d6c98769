/*
 * Builds the detail and common rows of the subscription report from their JSON objects, each type
 * through its own field table, and holds the two program-wide lists that readAbonamenti clears and
 * refills. Each table is static, so it is built on the first construction and reused for every
 * later row.
 */
#include "model/ReportAbonamenti.h"

TReportAbonamentiDetails::TReportAbonamentiDetails() = default;

TReportAbonamentiDetails::TReportAbonamentiDetails(const JsonValue& js)
{
    using F = TFieldTable<TReportAbonamentiDetails>;
    using D = TReportAbonamentiDetails;
    static const F table{
        F::Text("LAST_NAME", &D::LastName),
        F::Text("MANDATORY_INFO", &D::MandatoryInfo),
        F::Text("SUR_NAME", &D::SurName),
        F::Text("RFID", &D::RFID),
        F::Text("FIRST_NAME", &D::FirstName),
        F::Text("IP", &D::IP, QStringLiteral("0.0.0.0")),
        F::DateTime("DATE_TIME_", &D::date_time_, TDateMode::Try, 0.0),
        F::Text("DESCR", &D::Descr),
    };
    table.read(*this, js);
}

TReportAbonamentiCommon::TReportAbonamentiCommon(const JsonValue& js)
{
    using F = TFieldTable<TReportAbonamentiCommon>;
    using C = TReportAbonamentiCommon;
    // The common rows carry only names and the COUNT total: no RFID, IP, date or description.
    static const F table{
        F::Text("LAST_NAME", &C::LastName),
        F::Text("MANDATORY_INFO", &C::MandatoryInfo),
        F::Text("SUR_NAME", &C::SurName),
        F::Text("FIRST_NAME", &C::FirstName),
        F::Int32("COUNT", &C::Count),
    };
    table.read(*this, js);
}

TOwnerList<TReportAbonamentiDetails>& AbonamentiDetailsList()
{
    // Function-local static, created on first call: one list for the whole program, filled across
    // all report answers.
    static TOwnerList<TReportAbonamentiDetails> list;
    return list;
}

TOwnerList<TReportAbonamentiCommon>& AbonamentiCommonList()
{
    static TOwnerList<TReportAbonamentiCommon> list;
    return list;
}
