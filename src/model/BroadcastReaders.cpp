// Pushed frames that carry records: controller state with its log event
// (SOURCE 1), a changed user (2), a changed controller (3), thermometers (6)
// and digital inputs (9). Numbers are read from their text, 0 when not one.
#include "model/FrameReader.h"
#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/MessageQueue.h"
#include "model/RecordReaders.h"
#include "model/User.h"

namespace {

// Element 1 of a controller state frame: the controller of ControllerList it
// names (by ID as a 64-bit number) and its RESULT; -1 when the element lacks a
// key or no controller matches.
qsizetype stateController(const JsonValue& e, quint8& result)
{
    if (!e.isObject() || !e.contains("ID") || !e.contains("IP") || !e.contains("PORT") ||
        !e.contains("RESULT"))
        return -1;
    result = quint8(ReadRules::Int32(e["RESULT"]));
    return FindControllerIndex(ReadRules::Int64(e["ID"]));
}

void readControllerState(const TFrameBody& body, const TBroadcastInfo& info)
{
    quint8 result = 0;
    const qsizetype at = stateController(body.at(1), result);
    if (at < 0)
        return;
    TController* entry = ControllerList().at(at);
    entry->setOnline(result);
    auto clone = entry->Clone();
    clone->setOnline(result);
    const JsonValue logs = body.at(2)["LOGS"];
    if (logs.exists())
        clone->setLogsLately(ReadRules::Int32(logs));
    if (MessageQueueList().logEventsWanted())
        QueueMessage(std::move(clone), qmLogEvent, info.action);

    const JsonValue users = body.at(3);
    if (!users.isArray() || info.count == 0)
        return;
    for (qsizetype i = 0; i < qMin<qsizetype>(2, users.size()); ++i) {
        const JsonValue u = users.at(i);
        if (!u.isObject())
            continue;
        auto user = std::make_unique<TUser>(u);
        // A card-0 entry is no card read: only the controller event counts.
        if (user->CARD() != 0)
            QueueMessage(std::move(user), qmLogUser, info.action);
    }
}

// SOURCE 2 and 3: the record is built only when the header's COUNT is not 0;
// without a record nothing is queued.
void readUserChanged(const TFrameBody& body, const TBroadcastInfo& info)
{
    const JsonValue e = body.at(2);
    if (info.count == 0 || !e.isObject())
        return;
    QueueMessage(std::make_unique<TUser>(e), qmUserEvent, info.action);
}

void readControllerChanged(const TFrameBody& body, const TBroadcastInfo& info)
{
    const JsonValue e = body.at(2);
    if (info.count == 0 || !e.isObject())
        return;
    QueueMessage(std::make_unique<TController>(e), qmControllerEvent, info.action);
}

void readTemperature(const TFrameBody& body, const TBroadcastInfo& info)
{
    quint8 result = 0;
    const qsizetype at = stateController(body.at(1), result);
    if (at < 0)
        return;
    auto clone = ControllerList().at(at)->Clone();
    clone->setOnline(result);
    const JsonValue t = body.at(2);
    static const char* const kOk[] = {"TEMPERATURE_1_OK", "TEMPERATURE_2_OK"};
    static const char* const kValue[] = {"TEMPERATURE_1_TEMPERATURE", "TEMPERATURE_2_TEMPERATURE"};
    static const char* const kRelay[] = {"TEMPERATURE_1_RELAY", "TEMPERATURE_2_RELAY"};
    for (int n = 1; n <= 2; ++n) {
        const JsonValue ok = t[kOk[n - 1]];
        if (ok.exists())
            clone->setThermometerState(n, ReadRules::Int32(ok));
        const JsonValue value = t[kValue[n - 1]];
        if (value.exists()) {
            // Hundredths of a degree; a value that is not a number is no reading.
            const auto h = ReadRules::ParseInt32(value.utf8());
            clone->setTemperature_Input_Temperature(n, h ? double(*h) / 100.0 : 255.0);
        }
        const JsonValue relay = t[kRelay[n - 1]];
        if (relay.exists())
            clone->setTemperature_Input_RelayOpened(n, quint8(ReadRules::Int32(relay)));
    }
    QueueMessage(std::move(clone), qmTemperatureEvent, info.action);
}

// SOURCE 9: the entry of DigitalInputList with the same ID is replaced, or
// the inputs are appended; the window gets a copy.
void readDigitalInputs(const TFrameBody& body, const TBroadcastInfo& info)
{
    const JsonValue e = body.at(1);
    if (!e.isObject())
        return;
    auto inputs = std::make_unique<TControllerDigitalInputs>(e);
    auto copy = inputs->Clone();
    auto& list = DigitalInputList();
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i)->ID == inputs->ID) {
            at = i;
            break;
        }
    }
    if (at >= 0)
        list.replace(at, std::move(inputs));
    else
        list.append(std::move(inputs));
    QueueMessage(std::move(copy), gmDigitalInputEvent, info.action);
}

} // namespace

void RegisterBroadcastRecordReaders(TReaderRegistry& r)
{
    r.broadcastReader(1, readControllerState);
    r.broadcastReader(2, readUserChanged);
    r.broadcastReader(3, readControllerChanged);
    r.broadcastReader(6, readTemperature);
    r.broadcastReader(9, readDigitalInputs);
}
