#pragma once
// Shell open, program restart and system sounds, behind a small interface so
// tests can record what the program asked for instead of doing it.
#include <QString>
#include <QStringList>

class IShell {
public:
    virtual ~IShell() = default;
    // Opens a file or an address with the desktop's handler.
    virtual void open(const QString& target) = 0;
    // Starts the program's own executable again and ends this instance.
    virtual void restart() = 0;
    // Plays a system sound by alias ("SystemAsterisk", "SystemExclamation", ...).
    virtual void playSound(const QString& alias) = 0;
};

namespace Shell {
IShell& instance();
// Installs another implementation (tests); nullptr restores the real one.
void setInstance(IShell* shell);
} // namespace Shell
