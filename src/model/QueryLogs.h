#pragma once
// One entry of the operators' audit log ("query_logs") and the names of the
// audit function codes.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <array>

// Names of the audit codes 0 to 23, as the log shows them.
extern const std::array<quint32, 24> LogFunctionNameIds; // texts of ResStr
// The name of a code; codes outside the table are shown as unknown (code 0).
QString LogFunctionName(qint64 code);

class TQueryLogs {
public:
    explicit TQueryLogs(const JsonValue& js);
    TDateTime Date() const { return fDate; }
    qint64 Admin_ID() const { return fAdmin_ID; }
    qint64 Func_ID() const { return fFunc_ID; }
    QString FuncName() const { return LogFunctionName(fFunc_ID); }

private:
    TDateTime fDate = 0;
    qint64 fAdmin_ID = 0;
    qint64 fFunc_ID = 0;
};

TOwnerList<TQueryLogs>& QueryLogsList();
