/*
 * Builds e-mail report settings and schedule entries from JSON objects through static field tables
 * that map keys to members. It also keeps one global settings pointer and one global list of
 * entries. Each constructor reads its table row by row, so a later Step or Custom row sees what
 * earlier rows stored.
 */
#include "model/EmailSettings.h"
#include "platform/ResStrings.h"

TEmailSettings::TEmailSettings(const JsonValue& js)
{
    using F = TFieldTable<TEmailSettings>;
    using E = TEmailSettings;
    // The table is built once, on the first construction, and shared by every later one. The final
    // Step runs after all keys are read, so it splits the StartDateTime that the DateTime row has
    // just stored.
    static const F table{
        F::Int32("SMTP_PORT", &E::fsmtpPort),
        F::DateTime("START_DATE_TIME_", &E::fStartDateTime, TDateMode::Try, TDateDefault::Now()),
        F::Int32("SMTP_SSL", &E::fsmtpSSL),
        F::Text("SENDER_ADDRESS", &E::fsendersAddress),
        F::Text("SUBJECT", &E::fSubject),
        F::Int64("ID", &E::fID),
        F::Int32("REOCCURANCE", &E::fReoccurance),
        F::Text("SMTP_SERVER", &E::fsmtpServer),
        F::Text("ID_DEPARTMENT", &E::fID_Department),
        F::Text("PASSWORD_", &E::fPassword),
        F::Int32("PERIOD_NUM", &E::fPeriodNum),
        F::Text("RECEPIENTS", &E::fRecepients),
        F::Text("USERNAME_", &E::fUserName),
        F::Int32("REPORT_NUM", &E::fReportNum),
        F::Int64("MONDAY", &E::Monday),
        F::Int64("TUESDAY", &E::Tuesday),
        F::Int64("WEDNESDAY", &E::Wednesday),
        F::Int64("THURSDAY", &E::Thursday),
        F::Int64("FRIDAY", &E::Friday),
        F::Int64("SATURDAY", &E::Saturday),
        F::Int64("SUNDAY", &E::Sunday),
        F::Int64("LANGUAGE", &E::Language),
        F::Step([](E& e) {
            e.fStartDate = ReadRules::DatePart(e.fStartDateTime);
            e.fStartTime = ReadRules::TimePart(e.fStartDateTime);
        }),
    };
    table.read(*this, js);
}

const std::array<quint32, 7> kEmailWeekdayShort = {
    Rs::DayMon, Rs::DayTue, Rs::DayWed, Rs::DayThu, Rs::DayFri, Rs::DaySat, Rs::DaySun,
};

TemailItem::TemailItem(const JsonValue& js)
{
    using F = TFieldTable<TemailItem>;
    // Gives one reader per weekday that stores the value read as an integer in fDays at index i, 0
    // for Monday to 6 for Sunday.
    auto day = [](int i) {
        return [i](TemailItem& e, const JsonValue& v) {
            e.fDays[size_t(i)] = qint32(ReadRules::Int64(v));
        };
    };
    // The defaults given here are "-" for SUBJECT_, 2000-01-01 for START_DATE_ and 0 for
    // START_TIME_.
    static const F table{
        F::Int64("ID", &TemailItem::fID),
        F::Text("SUBJECT_", &TemailItem::fstrReports, QStringLiteral("-")),
        F::Date("START_DATE_", &TemailItem::fDate_Start, TDateKind::DateTime, TDateMode::Try,
                ReadRules::EncodeDate(2000, 1, 1)),
        F::Date("START_TIME_", &TemailItem::fTime_Start, TDateKind::Time, TDateMode::Try, 0.0),
        F::Custom("MONDAY", day(0)),
        F::Custom("TUESDAY", day(1)),
        F::Custom("WEDNESDAY", day(2)),
        F::Custom("THURSDAY", day(3)),
        F::Custom("FRIDAY", day(4)),
        F::Custom("SATURDAY", day(5)),
        F::Custom("SUNDAY", day(6)),
        F::Int64("LANGUAGE", &TemailItem::fLanguage),
        // After the weekdays, which the text of repetition 3 lists.
        F::Custom("REOCCURANCE",
                  [](TemailItem& e, const JsonValue& v) {
                      // Cleared first, so a missing key or a value outside 0..3 leaves the text
                      // empty.
                      e.fstrReoccurance.clear();
                      if (v.isMissing())
                          return;
                      switch (ReadRules::Int32(v, 0, -1)) {
                      case 0: e.fstrReoccurance = ResStr(Rs::EveryDay); break;
                      case 1: e.fstrReoccurance = ResStr(Rs::EveryWeek); break;
                      case 2: e.fstrReoccurance = ResStr(Rs::EveryMonth); break;
                      case 3: {
                          QStringList days;
                          // Only a weekday stored as exactly 1 is listed. For example, MONDAY 1
                          // and WEDNESDAY 1 with the others 0 gives the Monday and Wednesday short
                          // names joined by ", ". With no day set, the text is empty.
                          for (size_t i = 0; i < 7; ++i)
                              if (e.fDays[i] == 1)
                                  days << ResStr(kEmailWeekdayShort[i]);
                          e.fstrReoccurance = days.join(QStringLiteral(", "));
                          break;
                      }
                      default: break;
                      }
                  }),
    };
    table.read(*this, js);
}

// A function-local static, created on the first call and shared by all callers for the rest of the
// program.
std::unique_ptr<TEmailSettings>& EmailSettings()
{
    static std::unique_ptr<TEmailSettings> settings;
    return settings;
}

// The schedule entries, owned by the list; whoever fills it replaces them.
TOwnerList<TemailItem>& EmailItemList()
{
    static TOwnerList<TemailItem> list;
    return list;
}
