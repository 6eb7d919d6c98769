// Readers of report, query and administration answers.
#include "model/FrameReader.h"
#include "wire/Uids.h"
#include "model/CardTracking.h"
#include "model/Coordinator.h"
#include "model/DBFileName.h"
#include "model/EmailSettings.h"
#include "model/Holders.h"
#include "model/QueryChronological.h"
#include "model/QueryLogs.h"
#include "model/QueryUserAccess.h"
#include "model/RecordArrays.h"
#include "model/RecordReaders.h"
#include "model/ReportAbonamenti.h"
#include "model/TemplateAccess.h"

namespace {

// "db_getlist": the copies, and their names as the only ones a restore may send.
void readBackupList(const TFrameBody& body, TDispatchContext&)
{
    // Cleared unconditionally, unlike the record list, which is emptied only through the holder's
    // clear callback.
    BackupFileNames.clear();
    auto& list = BackupFileList();
    ReadList(body, TListHolder{[&list] { list.clear(); },
                               [&list](const JsonValue& o) {
                                   auto f = std::make_unique<TDB_FileName>(o);
                                   // The name is taken before the move; after std::move(f) the
                                   // pointer is null.
                                   BackupFileNames.append(f->FullName);
                                   list.append(std::move(f));
                               }});
}

void readEmailSettings(const TFrameBody& body, TDispatchContext&)
{
    // Earlier settings are dropped first, so an answer without a non-empty object in element 0
    // leaves no settings at all.
    EmailSettings().reset();
    const JsonValue e = body.at(0);
    if (e.isObject() && e.size() > 0)
        EmailSettings() = std::make_unique<TEmailSettings>(e);
}

// "report_abonamenti": every object of the body may carry both arrays.
void readAbonamenti(const TFrameBody& body, TDispatchContext&)
{
    // Both lists are emptied once per answer, then appended to across all body objects, so arrays
    // spread over several objects end up concatenated in body order.
    AbonamentiDetailsList().clear();
    AbonamentiCommonList().clear();
    for (qsizetype i = 0; i < body.size(); ++i) {
        const JsonValue e = body.at(i);
        if (!e.isObject())
            continue;
        for (qsizetype p = 0; p < e.size(); ++p) {
            // Keys are compared exactly; any key other than DETAILS or COMMON is ignored.
            const std::string_view key = e.keyAt(p);
            if (key == "DETAILS")
                AppendRecords(e.at(p), AbonamentiDetailsList());
            else if (key == "COMMON")
                AppendRecords(e.at(p), AbonamentiCommonList());
        }
    }
}

void readLeaveReasonTexts(const TFrameBody& body, TDispatchContext&)
{
    // Each body element adds one entry, cut to 30 characters, so the list has one text per element
    // even when REASON is absent.
    LeaveReasonTexts.clear();
    for (qsizetype i = 0; i < body.size(); ++i)
        LeaveReasonTexts.append(body.at(i)["REASON"].text().left(30));
}

// The template lists: an empty body is an empty list; an answer whose first
// element carries CMD only echoes a change command and leaves the list as it
// was (and not valid); anything else is the new list.
template <class T>
TFrameReader templateListReader(TOwnerList<T>& (*list)(), bool* valid)
{
    // The list is reached through a function pointer on each call, so the reader always works on
    // the current static list, not a copy.
    return [list, valid](const TFrameBody& body, TDispatchContext&) {
        if (body.isEmpty()) {
            list().clear();
            *valid = true;
            return;
        }
        *valid = false;
        if (body.at(0).contains("CMD"))
            return;
        ReadList(body, TListHolder{[list] { list().clear(); },
                                   [list](const JsonValue& o) {
                                       list().append(std::make_unique<T>(o));
                                   }});
        *valid = true;
    };
}

} // namespace

void RegisterReportReaders(TReaderRegistry& r)
{
    // Each Uid is paired once: reader() for answers with their own handling above, list<T> for
    // answers read into a list of T records.
    r.reader(Uid::db_getlist, readBackupList);
    r.list<TQueryChronological>(Uid::report_chronological, ChronologicalList());
    r.list<TQueryUserAccess>(Uid::report_user_access, UserAccessList());
    r.reader(Uid::email_settings_load, readEmailSettings);
    r.list<TCardTracking>(Uid::card_tracking, CardTrackingList());
    r.list<TInvalidAccess>(Uid::invalid_access, InvalidAccessList());
    r.list<TemailItem>(Uid::email_schedule_list, EmailItemList());
    r.list<TCoordinator>(Uid::software_user_incharge, CoordinatorList());
    r.list<TQueryLogs>(Uid::query_logs, QueryLogsList());
    r.reader(Uid::report_abonamenti, readAbonamenti);
    r.list<TQueryLeaveReasons>(Uid::report_leave_reasons, LeaveReasonsReportList());
    r.reader(Uid::get_leave_reasons, readLeaveReasonTexts);
    // The two template lists share the reader code but each gets its own list accessor and
    // validity flag.
    r.reader(Uid::template_access_list,
                   templateListReader<TTemplateAccess>(&TemplateAccessList,
                                                       &TemplateAccessListValid));
    r.reader(Uid::template_access_controller_list,
                   templateListReader<TTemplateAccessController>(&TemplateControllerList,
                                                                 &TemplateListValid));
}
