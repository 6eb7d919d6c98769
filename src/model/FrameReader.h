#pragma once
// What a reader of answers is given and may hand on. A reader turns the body
// of one answer frame (the elements after its header) into records in their
// holders; the dispatcher of the link decides which reader runs for a frame.
// Modules of this layer offer their readers through a TReaderRegistry, so the
// records know nothing of routing and the link knows nothing of records.
#include "model/MessageQueue.h"
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "wire/JsonValue.h"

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
    // COUNT of the header (0 when missing or unreadable); a reader may replace
    // it with the number its answer stands for, which the notice carries.
    quint32 count = 0;
    // "controlleroperation": the controller read from the answer; the
    // dispatcher hands it on in a TObjectQueue.
    std::unique_ptr<TOwnerClass> handOver;
    // The value the notice of this answer carries (see TNoticeData).
    QVariant noticeValue;
};

using TFrameReader = std::function<void(const TFrameBody& body, TDispatchContext& ctx)>;

// What a reader of pushed frames knows: the action from BROADCAST_ID and the
// header's COUNT.
struct TBroadcastInfo {
    TQueueAction action = qaNone;
    quint32 count = 0;
};
using TBroadcastReader = std::function<void(const TFrameBody& body, const TBroadcastInfo& info)>;

// The list reader: clears the holder, then takes each body element in order;
// an element that is not an object stops the frame with TFrameError (what was
// appended stays, owned by the holder); an object with at least one pair is
// handed to append, which builds the record and appends it to the holder.
struct TListHolder {
    std::function<void()> clear;
    std::function<void(const JsonValue& object)> append;
};
void ReadList(const TFrameBody& body, const TListHolder& holder);

// A list reader for record classes with a constructor from one JSON object.
template <class T>
TFrameReader ListReader(TOwnerList<T>& list)
{
    return [&list](const TFrameBody& body, TDispatchContext&) {
        ReadList(body, TListHolder{[&list] { list.clear(); },
                                   [&list](const JsonValue& o) {
                                       list.append(std::make_unique<T>(o));
                                   }});
    };
}

// A reader of long answers in two halves. The preparer runs on a worker
// thread with the parsed body: it builds the records and touches no holder and
// nothing a window reads. What it returns runs afterwards on the dispatcher's
// thread, in the answer's place among the other frames, and only puts the
// finished records in place (and signals, as a reader would). A short answer
// runs both halves at once on the dispatcher's thread.
using TFrameCommit = std::function<void(TDispatchContext& ctx)>;
using TFramePreparer = std::function<TFrameCommit(const TFrameBody& body)>;

// Where readers are offered: by the UID constant of their routing row, and by
// the SOURCE of the pushed frames they read.
class TReaderRegistry {
public:
    virtual ~TReaderRegistry() = default;
    // Returns false for a constant that has no routing row.
    virtual bool reader(std::string_view uidConstant, TFrameReader reader) = 0;
    // A reader in two halves (see TFramePreparer). A registry that cannot run
    // the first half elsewhere runs both at once.
    virtual bool preparedReader(std::string_view uidConstant, TFramePreparer prepare)
    {
        return reader(uidConstant, [p = std::move(prepare)](const TFrameBody& body, TDispatchContext& ctx) {
            if (TFrameCommit commit = p(body))
                commit(ctx);
        });
    }
    virtual void broadcastReader(int source, TBroadcastReader reader) = 0;
    template <class T>
    bool list(std::string_view uidConstant, TOwnerList<T>& holder)
    {
        return reader(uidConstant, ListReader<T>(holder));
    }
};
