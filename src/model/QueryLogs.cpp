#include "model/QueryLogs.h"

const std::array<QString, 24> LogFunctionNames = {
    QStringLiteral("Непозната ф-ия"),
    QStringLiteral("Логин"),
    QStringLiteral("Добавяне на потребител"),
    QStringLiteral("Редактиране на потребител"),
    QStringLiteral("Изтриване на потребител"),
    QStringLiteral("Смени на потребителите"),
    QStringLiteral("Точки за работно време"),
    QStringLiteral("Отсъствия на служители"),
    QStringLiteral("Добавяне на администратори"),
    QStringLiteral("Редактиране на администратори"),
    QStringLiteral("Изтриване на администратори"),
    QStringLiteral("Добавяне на контролери"),
    QStringLiteral("Редактиране на контролери"),
    QStringLiteral("Изтриване на контролери"),
    QStringLiteral("Промяна в справка за достъп"),
    QStringLiteral("Групови права"),
    QStringLiteral("Видео верификация"),
    QStringLiteral("Активиран график добавяне"),
    QStringLiteral("Активиран график редактиране"),
    QStringLiteral("Активиран график изтриване"),
    QStringLiteral("Работно време добаване"),
    QStringLiteral("Работно време изтриване"),
    QStringLiteral("Работно време потвърждаване"),
    QStringLiteral("Въвеждане на отдел"),
};

QString LogFunctionName(qint64 code)
{
    if (code < 0 || code >= qint64(LogFunctionNames.size()))
        return LogFunctionNames[0];
    return LogFunctionNames[size_t(code)];
}

TQueryLogs::TQueryLogs(const JsonValue& js)
{
    using F = TFieldTable<TQueryLogs>;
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
