#pragma once
// Dispatch of answer frames. A frame is one JSON array: element 0 is the
// header (VER, UID, HNDL, COUNT, CMD_HEADER, ACK, ERROR; keys compared
// ignoring case, values read as text), the elements after it are the body.
// An acknowledgement only marks the request; an error is posted to every
// window with its code; otherwise the reader of the first routing row whose
// UID constant occurs inside the lower-cased UID fills its holder, and the
// window that asked (HNDL, or every window for HNDL 0) gets a notice.
//
// Readers of record lists are registered by the record code through
// RegisterListReader(); a row with nothing registered runs no reader and its
// answer is a notification only.
#include "link/JsonValue.h"
#include "model/MessageQueue.h"
#include "model/OwnerList.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

// Raised by a reader when the body does not have the shape it needs; the frame
// is dropped and the holders keep what was read so far.
class TFrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The elements of a frame after its header.
class TFrameBody {
public:
    explicit TFrameBody(JsonValue frame) : m_frame(frame) {}
    qsizetype size() const { return m_frame.size() > 0 ? m_frame.size() - 1 : 0; }
    bool isEmpty() const { return size() == 0; }
    JsonValue at(qsizetype i) const { return i < 0 ? JsonValue() : m_frame.at(i + 1); }
    JsonValue operator[](qsizetype i) const { return at(i); }

private:
    JsonValue m_frame;
};

// What a reader knows about the answer, and what it may hand on.
struct TDispatchContext {
    QString uid;    // lower-cased
    qint32 hndl = 0;
    // "controlleroperation": the controller read from the answer; the
    // dispatcher hands it on in a TObjectQueue.
    std::unique_ptr<TOwnerClass> handOver;
    // The value the notice of this answer carries (see TNoticeData).
    QVariant noticeValue;
};

using TFrameReader = std::function<void(const TFrameBody& body, TDispatchContext& ctx)>;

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

// The list reader: clears the holder, then takes each body element in order;
// an element that is not an object stops the frame with TFrameError (what was
// appended stays, owned by the holder); an object with at least one pair is
// handed to append, which builds the record and appends it to the holder.
struct TListHolder {
    std::function<void()> clear;
    std::function<void(const JsonValue& object)> append;
};
void ReadList(const TFrameBody& body, const TListHolder& holder);
bool RegisterListReader(std::string_view uidConstant, TListHolder holder);

// Convenience for record classes with a constructor from one JSON object.
template <class T>
bool RegisterListReader(std::string_view uidConstant, TOwnerList<T>& list)
{
    return RegisterListReader(uidConstant,
                              TListHolder{[&list] { list.clear(); },
                                          [&list](const JsonValue& o) {
                                              list.append(std::make_unique<T>(o));
                                          }});
}

// --- Pushed frames --------------------------------------------------------

// Reader of pushed frames ("uid_broadcast"). Runs only when BroadcastsEnabled
// and the body has at least three elements; element 0 must carry SOURCE.
void ReadBroadcast(const TFrameBody& body);
// A SOURCE whose frames build records (1, 2, 3, 6, 9) is read by the reader
// registered here; action comes from BROADCAST_ID. An empty reader removes it.
using TBroadcastReader = std::function<void(const TFrameBody& body, TQueueAction action)>;
void RegisterBroadcastReader(int source, TBroadcastReader reader);

// --- Dispatch -------------------------------------------------------------

// Parses one frame and dispatches it. Returns false when the bytes are not a
// JSON array (the frame is dropped with a logged line).
bool DispatchFrame(const QByteArray& frame);
// Dispatches a parsed frame (a JSON array). Readers may throw TFrameError.
void DispatchResponse(const JsonValue& frame);

// The link calls made by the dispatcher. By default they go to ClientThread
// (when there is one); tests may observe them instead. Empty functions put
// the defaults back.
using TLinkCall = std::function<void(const QString& uid)>;
void SetDispatchLinkCalls(TLinkCall acknowledged, TLinkCall responded);
