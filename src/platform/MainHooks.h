#pragma once
// What the link and the dispatcher ask of the main window. The main window
// installs itself while it exists; when none is installed ("no main window")
// these calls are skipped, as the original's checks for a main window did.
#include <QString>

class IMainWindowHooks {
public:
    virtual ~IMainWindowHooks() = default;
    // The event log: level 0 plain, 1 known cards, 2 invalid cards, 3 errors, 4 synchronisation.
    virtual void Log(const QString& text, int level) = 0;
    // Link state changed (connection or receive indicator): repaint the status bar.
    virtual void RepaintStatus() = 0;
    // Status-bar panel 2.
    virtual void SetServerVersionText(const QString& text) = 0;
    virtual void OnInvalidCredential() = 0;
    virtual void OnSessionExpired() = 0;
};

namespace MainHooks {
IMainWindowHooks* get();
void set(IMainWindowHooks* hooks);
} // namespace MainHooks
