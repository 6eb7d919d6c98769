#pragma once
// Dispatch of answer frames. A frame is one JSON array: element 0 is the
// header (VER, UID, HNDL, COUNT, CMD_HEADER, ACK, ERROR; keys compared
// ignoring case, values read as text), the elements after it are the body.
// An acknowledgement only marks the request; an error is posted to every
// window with its code; otherwise the reader of the first routing row whose
// UID constant occurs inside the lower-cased UID fills its holder, and the
// window that asked (HNDL, or every window for HNDL 0) gets a notice.
//
// Readers of records are offered by the model (RegisterRecordReaders); a row
// with nothing registered runs no reader and its answer is a notification only.
#include "model/FrameReader.h"
#include "model/MessageQueue.h"
#include "model/OwnerList.h"
#include "wire/JsonValue.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

// --- Routing --------------------------------------------------------------

// Number of rows in the routing table.
int RouteRowCount();
// The UID constant of a row (1-based); empty for a row number out of range.
QString RouteConstant(int row);
// The row whose UID constant occurs first in the table inside lowerUid; 0 when none.
int RouteRow(const QString& lowerUid);

// Installs the reader of the row of uidConstant (an exact constant of the
// table), replacing what was there; an empty reader leaves the row without one.
// Returns false for a constant that is not in the table.
bool RegisterReader(std::string_view uidConstant, TFrameReader reader);
// Puts back the readers built into the dispatcher and removes all others.
void ResetReaders();

bool RegisterListReader(std::string_view uidConstant, TListHolder holder);
template <class T>
bool RegisterListReader(std::string_view uidConstant, TOwnerList<T>& list)
{
    return RegisterReader(uidConstant, ListReader<T>(list));
}

// Installs the readers of the record modules (model/RecordReaders.h). Call it
// once at start-up, and again after ResetReaders() (tests).
void RegisterRecordReaders();

// --- Pushed frames --------------------------------------------------------

// Reader of pushed frames ("uid_broadcast"). Runs only when broadcasts are enabled
// and the body has at least three elements; element 0 must carry SOURCE.
void ReadBroadcast(const TFrameBody& body, quint32 count);
// A SOURCE whose frames build records (1, 2, 3, 6, 9) is read by the reader
// registered here; action comes from BROADCAST_ID. An empty reader removes it.
void RegisterBroadcastReader(int source, TBroadcastReader reader);

// --- Dispatch -------------------------------------------------------------

// Parses one frame and dispatches it. Returns false when the bytes are not a
// JSON array (the frame is dropped with a logged line).
bool DispatchFrame(const QByteArray& frame);
// Dispatches a parsed frame (a JSON array). Readers may throw TFrameError.
void DispatchResponse(const JsonValue& frame);

// Installs a reader in two halves (TFramePreparer) for the row of uidConstant.
// DispatchFrame runs both halves at once; PrepareFrame runs the first.
bool RegisterPreparedReader(std::string_view uidConstant, TFramePreparer prepare);

// A frame read ahead of its dispatch, on any thread: parsed and, when its
// routing row has a reader in two halves and the header asks for a reader at
// all (no ACK, no ERROR, VER and UID given), its records built. Nothing any
// window reads is changed.
struct TPreparedFrame {
    JsonDocument doc;
    TFrameCommit commit; // the row's second half; empty: the row's reader runs
    std::string failure; // the first half failed: the frame is dropped
    qsizetype bytes = 0;
};
TPreparedFrame PrepareFrame(const QByteArray& frame);
// Dispatches a prepared frame on the dispatcher's thread, exactly as
// DispatchFrame would have (the prepared records are put in place instead of
// reading them now). False when the bytes were not a JSON array; throws what
// the reader would have thrown.
bool DispatchPrepared(TPreparedFrame& frame);

// The link calls made by the dispatcher. By default they go to ClientThread
// (when there is one); tests may observe them instead. Empty functions put
// the defaults back.
using TLinkCall = std::function<void(const QString& uid)>;
void SetDispatchLinkCalls(TLinkCall acknowledged, TLinkCall responded);
