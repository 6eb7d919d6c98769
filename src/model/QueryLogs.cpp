/*
 * Maps audit function codes to display names through a table of 24 resource-string IDs, and reads
 * one audit-log row from a JSON object through a static field table. QueryLogsList keeps the rows
 * in one process-wide list.
 */
#include "model/QueryLogs.h"
#include "platform/ResStrings.h"

const std::array<quint32, 24> LogFunctionNameIds = {
    Rs::LogFunc00,
    Rs::LogFunc01,
    Rs::LogFunc02,
    Rs::LogFunc03,
    Rs::LogFunc04,
    Rs::LogFunc05,
    Rs::LogFunc06,
    Rs::LogFunc07,
    Rs::LogFunc08,
    Rs::LogFunc09,
    Rs::LogFunc10,
    Rs::LogFunc11,
    Rs::LogFunc12,
    Rs::LogFunc13,
    Rs::LogFunc14,
    Rs::LogFunc15,
    Rs::LogFunc16,
    Rs::LogFunc17,
    Rs::LogFunc18,
    Rs::LogFunc19,
    Rs::LogFunc20,
    Rs::LogFunc21,
    Rs::LogFunc22,
    Rs::LogFunc23,
};

QString LogFunctionName(qint64 code)
{
    // A negative code or one of 24 or more, e.g. -1 or 24, falls back to the entry of code 0.
    if (code < 0 || code >= qint64(LogFunctionNameIds.size()))
        return ResStr(LogFunctionNameIds[0]);
    return ResStr(LogFunctionNameIds[size_t(code)]);
}

TQueryLogs::TQueryLogs(const JsonValue& js)
{
    using F = TFieldTable<TQueryLogs>;
    // Built on the first row read and shared by all later rows; an unreadable DATE_TIME keeps 0.0
    // under Try.
    static const F table{
        F::DateTime("DATE_TIME", &TQueryLogs::fDate, TDateMode::Try, 0.0),
        F::Int64("ADMIN_ID", &TQueryLogs::fAdmin_ID),
        F::Int64("FUNC_ID", &TQueryLogs::fFunc_ID),
    };
    table.read(*this, js);
}

TOwnerList<TQueryLogs>& QueryLogsList()
{
    static TOwnerList<TQueryLogs> list;
    return list;
}
