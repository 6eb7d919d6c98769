#pragma once
// Small helpers for the record tests: parse one object, dispatch one answer.
#include "link/Dispatch.h"
#include "wire/JsonValue.h"
#include "model/ReadRules.h"

#include <QCoreApplication>
#include <QByteArray>
#include <memory>

// Keeps the parsed document alive beside the value taken from it.
struct Parsed {
    explicit Parsed(const QByteArray& json) : doc(JsonDocument::parse(json)) {}
    JsonValue root() const { return doc.root(); }
    JsonDocument doc;
};

template <class T>
std::unique_ptr<T> recordOf(const QByteArray& json)
{
    Parsed p(json);
    return std::make_unique<T>(p.root());
}

// One answer frame: header with the UID and COUNT, then the body elements.
inline QByteArray answer(const QByteArray& uid, const QByteArray& body, int count = 1,
                         const QByteArray& extraHeader = QByteArray())
{
    QByteArray f = R"([{"VER":"3.2.1","UID":")" + uid + R"(","HNDL":0,"COUNT":)" +
                   QByteArray::number(count) + extraHeader + "}";
    if (!body.isEmpty())
        f += "," + body;
    return f + "]";
}

// Dispatches like the response queue does: an error inside a reader drops the frame.
inline bool dispatchAnswer(const QByteArray& frame)
{
    bool ok = true;
    try {
        DispatchFrame(frame);
    } catch (const std::exception&) {
        ok = false;
    }
    QCoreApplication::sendPostedEvents();
    return ok;
}

// A fixed "now" for the readers, 15.06.2024 10:30:00, for the test's lifetime.
struct FixedNow {
    FixedNow() { ReadRules::SetNowSource([] { return value(); }); }
    ~FixedNow() { ReadRules::SetNowSource({}); }
    static TDateTime value()
    {
        return ReadRules::EncodeDate(2024, 6, 15) + ReadRules::EncodeTime(10, 30);
    }
};
