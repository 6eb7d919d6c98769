#pragma once
// What every fuzz target needs: a Qt application object (posted notices,
// decoders), the record readers installed and the pushed events queued as for a main window.
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "model/MessageQueue.h"
#include "platform/ResultNotice.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// A window that takes every notice and does nothing with it.
class QuietWindow : public TResultObject {
public:
    void onResult(const QString&, int) override {}
};

inline void initApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    // Dropped frames log a line each; the fuzzer drops millions.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

inline void initDispatch()
{
    initApplication();
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    ResetReaders();
    RegisterRecordReaders();
    // As with a main window: controller states and card reads are queued.
    MessageQueueList().setLogEventsWanted(true);
    static QuietWindow* window = new QuietWindow; // handle 1
    (void)window;
}

// The end of one input of a frame target: the unfinished frame forgotten and
// the queues emptied, as a new connection starts.
inline void forgetConnection()
{
    QByteArray rest;
    SplitFrames(QByteArray(), rest);
    ServerQueue().clear();
    QCoreApplication::sendPostedEvents();
    MessageQueueList().clear();
    ObjectQueueList().clear();
}

} // namespace Fuzz
