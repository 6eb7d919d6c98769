/*
 * Builds holidays either from a get_holiday_list element, through one field table, or directly
 * from values. It keeps them in a single process-wide owning list.
 */
#include "model/Holiday.h"

THoliday::THoliday(const JsonValue& js)
{
    using F = TFieldTable<THoliday>;
    // The table is static, so it is built on the first construction and shared by every later
    // holiday. Each entry ties an answer key to the member it fills.
    static const F table{
        F::Int64("ID_HOLIDAY", &THoliday::fID_Holiday),
        F::Int64("DATE_DAY", &THoliday::fDateDay),
        F::Int64("DATE_MONTH", &THoliday::fDateMonth),
        F::Int64("DATE_YEAR", &THoliday::fDateYear),
        F::Text("DESCRIPTION", &THoliday::fDescription),
        F::Int32("IS_CHECKED", &THoliday::fIsChecked),
        F::Real("E_HOLIDAY", &THoliday::fE_Holiday),
        F::DateTime("WORK_DATE", &THoliday::fWorkDate, TDateMode::Try, 0.0),
    };
    table.read(*this, js);
}

// Fills every member straight from the caller's values, with no answer to read.
THoliday::THoliday(quint32 ID, quint32 DD, quint32 DM, quint32 YY, const QString& Desc,
                   qint32 checked, double e_hol, TDateTime wd)
    : fID_Holiday(ID),
      fDateDay(DD),
      fDateMonth(DM),
      fDateYear(YY),
      fDescription(Desc),
      fIsChecked(checked),
      fE_Holiday(e_hol),
      fWorkDate(wd)
{
}

// A function-local static: it is created on first use and lives until the process ends, so every
// caller gets the same list.
TOwnerList<THoliday>& HolidayList()
{
    static TOwnerList<THoliday> list;
    return list;
}
