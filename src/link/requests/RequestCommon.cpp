/*
 * Finishes request queries and queues them, and refuses requests whose values fail a format check
 * before anything is sent. Send closes a query made by Query() and passes its text to SendText,
 * which queues it on the link. The Check functions test one value and, on failure, go through
 * Refuse, which returns false so a caller can return it directly.
 */
#include "link/requests/RequestCommon.h"

#include "link/LinkStatus.h"
#include "platform/ResultNotice.h"
#include "wire/Protocol.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRequests, "quorvel.link.requests")

namespace {
constexpr int kInvalidOperation = ResultCode::InvalidOperation;
}

namespace Requests {

bool Send(TClientThread& link, const char* uid, TJsonWriter& w, quint8 code, quint32 hndl,
          const SendOptions& o)
{
    // LOG_FUNC is written before endObject so it is the last key. The link's code is reset right
    // after, so it applies to this one request only.
    if (o.logFunc) {
        w.field("LOG_FUNC", link.LogFunction());
        link.setLogFunction(0);
    }
    w.endObject();
    return SendText(link, uid, w.takeString(), code, hndl, o);
}

bool SendText(TClientThread& link, const char* uid, const QString& qry, quint8 code,
              quint32 hndl, const SendOptions& o)
{
    link.AddSQLRequest(QString::fromLatin1(uid), qry, code, hndl, o.mod, o.suffix, o.forced);
    return true;
}

bool Refuse(const char* uid, quint32 hndl, const QString& why)
{
    const QString line = QStringLiteral("Request %1 refused: %2").arg(QLatin1String(uid), why);
    qCWarning(lcRequests).noquote() << line;
    LinkStatus().log(line, 3);
    PostResult(hndl, QString::fromLatin1(uid), kInvalidOperation);
    return false;
}

bool CheckIdList(const char* uid, quint32 hndl, const char* key, const QString& text)
{
    if (RequestFormat::IsIdList(text))
        return true;
    return Refuse(uid, hndl,
                  QStringLiteral("%1 must hold only numeric IDs separated by commas")
                      .arg(QLatin1String(key)));
}

bool CheckFileName(const char* uid, quint32 hndl, const QString& name)
{
    if (RequestFormat::IsBareFileName(name))
        return true;
    return Refuse(uid, hndl, QStringLiteral("FILENAME must be a bare file name, not \"%1\"").arg(name));
}

} // namespace Requests
