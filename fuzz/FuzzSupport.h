#pragma once
// What every fuzz target needs: a Qt application object (posted notices,
// decoders), the record readers installed and a main window that only records.
#include "link/Dispatch.h"
#include "link/LinkState.h"
#include "link/ServerQueue.h"
#include "model/MessageQueue.h"
#include "model/RecordReaders.h"
#include "platform/MainHooks.h"
#include "platform/ResultNotice.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

namespace Fuzz {

class QuietHooks : public IMainWindowHooks {
public:
    void Log(const QString&, int) override {}
    void RepaintStatus() override {}
    void SetServerVersionText(const QString&) override {}
    void OnInvalidCredential() override {}
    void OnSessionExpired() override {}
};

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
    static QuietHooks hooks;
    MainHooks::set(&hooks);
    static QuietWindow* window = new QuietWindow; // handle 1
    (void)window;
}

} // namespace Fuzz
