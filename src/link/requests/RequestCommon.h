#pragma once
// The shared tail of every request operation: close the query object (with
// the audit code as its last key where the request carries one) and queue it.
#include "link/ClientThread.h"
#include "wire/JsonWriter.h"
#include "link/requests/RequestFormats.h"

#include <QString>

namespace Requests {

struct SendOptions {
    quint32 mod = 0;        // sent as MOD
    QString suffix = {};    // appended to the UID
    bool forced = false;    // queued even when an identical request waits
    bool logFunc = false;   // LOG_FUNC as the last key
};

// A writer with the query object opened.
inline TJsonWriter Query()
{
    TJsonWriter w(256);
    w.beginObject();
    return w;
}

// Closes the object opened by Query() and queues it. With logFunc the audit
// code is added as the last key and the link's LogFunction goes back to 0, so
// a later request that nobody set a code for is not logged under this one.
bool Send(TClientThread& link, const char* uid, TJsonWriter& w, quint8 code, quint32 hndl,
          const SendOptions& o = {});
// Queues a query that is not built here (a text made elsewhere).
bool SendText(TClientThread& link, const char* uid, const QString& qry, quint8 code,
              quint32 hndl, const SendOptions& o = {});

// Refuses a request before it is sent: logs why, tells the asking window
// "invalid operation" (5) under the request's name so it stops waiting, and
// returns false.
bool Refuse(const char* uid, quint32 hndl, const QString& why);
// Refuses unless text is an ID list (RequestFormat::IsIdList); key names the
// query key in the logged line.
bool CheckIdList(const char* uid, quint32 hndl, const char* key, const QString& text);
// Refuses unless name is a bare file name (RequestFormat::IsBareFileName): the
// server joins it to a folder of its own and must not be led out of it.
bool CheckFileName(const char* uid, quint32 hndl, const QString& name);

} // namespace Requests
