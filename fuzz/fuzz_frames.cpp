// Bytes from the server: cut into frames the way the link does (the input
// arrives in reads of a size chosen by the first byte) and every frame
// dispatched. Pushed frames are enabled, the controller, user and digital
// input holders are filled first, and a main window and a registered window
// take the notices, so every row of the routing table and every SOURCE of a
// pushed frame can be reached.
#include "FuzzSupport.h"

#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/UserList.h"

#include <algorithm>

namespace {

const QByteArray kFill[] = {
    R"([{"VER":"3.2.1","UID":"controllerlist","HNDL":0,"COUNT":3},)"
    R"({"ID":1,"IP":"10.0.0.1","PORT":9999,"NAME":"Вход"},)"
    R"({"ID":2,"IP":"10.0.0.2","PORT":9999,"TEMPERATURE_1_TEMPERATURE":1800},)"
    R"({"ID":3,"IP":"10.0.0.3","PORT":9999}])",
    R"([{"VER":"3.2.1","UID":"userlist","HNDL":0,"COUNT":2},)"
    R"({"ID":10,"FIRST_NAME":"Иван","LAST_NAME":"Петров","CARD":123456},)"
    R"({"ID":11,"FIRST_NAME":"Мария","CARD":654321}])",
    R"([{"VER":"3.2.1","UID":"digital_inputs_list","HNDL":0,"COUNT":1},)"
    R"({"ID":1,"IP":"10.0.0.1","VALUES":"1010"}])",
};

void fillHolders()
{
    for (const QByteArray& f : kFill)
        DispatchFrame(f);
    LinkStatus().setBroadcastsEnabled(true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initDispatch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fillHolders();

    // Byte 0: read size (0 = everything in one read).
    const qsizetype step = data[0] == 0 ? qsizetype(size) : qsizetype(data[0]);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);

    QByteArray buffer;
    for (qsizetype at = 0; at < n; at += step) {
        buffer.append(bytes + at, std::min(step, n - at));
        QByteArray rest;
        SplitFrames(buffer, rest);
        buffer = rest;
        // Frames are dispatched between reads, as the response queue does.
        while (ServerQueue().count() > 0)
            ServerQueue().ProcessPending(1000);
    }
    Fuzz::forgetConnection();
    return 0;
}
