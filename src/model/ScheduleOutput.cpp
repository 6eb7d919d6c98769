/*
 * Reads a relay output schedule from JSON and provides a constructor for a new, unsaved schedule
 * and the program-wide list of schedules. The field table is built once, from three plain fields,
 * one custom field per relay key and per weekday key, and the two strictly read times.
 */
#include "model/ScheduleOutput.h"

TScheduleOutput::TScheduleOutput(const JsonValue& js)
{
    using F = TFieldTable<TScheduleOutput>;
    using S = TScheduleOutput;
    // An immediately called lambda builds the table so that loops can generate the eleven indexed
    // fields; each inner lambda captures n by value, so RELAY_3 writes Relay[2] and SUNDAY writes
    // Days[6].
    static const F table = [] {
        static const char* const kRelay[] = {"RELAY_1", "RELAY_2", "RELAY_3", "RELAY_4"};
        static const char* const kDay[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                           "FRIDAY", "SATURDAY", "SUNDAY"};
        std::vector<F::Field> f{
            F::Int64("ID", &S::fID),
            F::Int32("ID_CONTROLLER", &S::ID_Controller),
            F::Text("DESCRIPTION", &S::Description),
        };
        for (int n = 0; n < 4; ++n)
            f.push_back(F::Custom(kRelay[n], [n](S& s, const JsonValue& v) {
                s.Relay[size_t(n)] = ReadRules::Int32(v);
            }));
        for (int n = 0; n < 7; ++n)
            f.push_back(F::Custom(kDay[n], [n](S& s, const JsonValue& v) {
                s.Days[size_t(n)] = ReadRules::Int32(v);
            }));
        // Both times fall back to 00:00; unlike shifts, a missing ENDTIME does not become the end
        // of the day.
        f.push_back(F::Date("STARTTIME", &S::StartTime, TDateKind::Time, TDateMode::Strict, 0.0));
        f.push_back(F::Date("ENDTIME", &S::EndTime, TDateKind::Time, TDateMode::Strict, 0.0));
        return F(std::move(f));
    }();
    table.read(*this, js);
}

TScheduleOutput::TScheduleOutput(const QString& desc)
    : ID_Controller(-1), Description(desc), fID(-1)
{
    // Start and end hold the same time of day, so the new schedule covers a zero-length span.
    StartTime = ReadRules::TimePart(ReadRules::Now());
    EndTime = StartTime;
}

TOwnerList<TScheduleOutput>& ScheduleOutputList()
{
    static TOwnerList<TScheduleOutput> list;
    return list;
}
